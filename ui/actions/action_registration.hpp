#pragma once

// The start-up registration of action types.
//
// Every action type is made known to the registry before `main`: a static node per type is pushed
// onto one process-wide list (`action_registration_list`, newest first) by a start-up constructor,
// with a lock-free compare-and-swap. The App reads the list once, when it is created, and builds its
// ActionRegistry from it (action_registry.hpp).
//
// Declaring the registration of a unit action type, in one source file:
//
//     UI_SUBMIT_ACTION(router::GoBack)
//
// Order: start-up constructors of one source file run in the order written; across files and
// libraries the order is the linker's unless a priority fixes it. The framework's own two actions
// are pushed with priority 101, the first one a program may use (lower runs first), so they come
// before every library's: `UI_SUBMIT_ACTION_WITH_PRIORITY(T, priority)` takes 101 to 65535, and no
// priority runs after all of them.
//
// Static libraries: the linker takes an object file out of a static library only when the program
// refers to a symbol defined in it, and the start-up constructors of a file it leaves out never
// run. So submit the registrations in a source file that the program links for another reason
// (the one that defines the library's entry points, such as its binding-registration steps), or
// link the library whole (`$<LINK_LIBRARY:WHOLE_ARCHIVE,lib>`). The framework's own file is
// referred to by the App's constructor.

#include <atomic>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/actions/action.hpp"

namespace ui {

struct ActionBuildError {
    std::string message;
    bool operator==(const ActionBuildError&) const = default;
};

// What the registry hands a schema function; no action of ours has arguments to describe.
struct ActionSchemaGenerator {};

// Builds an action from its JSON arguments. The registry owns the value and releases it after the
// call; unit actions never read it.
using BuildActionFromJson = std::expected<BoxedAction, ActionBuildError> (*)(nlohmann::json&& value);
using ActionJsonSchema = std::optional<nlohmann::json> (*)(ActionSchemaGenerator& generator);

// The shared schema function: no schema, the generator untouched.
std::optional<nlohmann::json> no_json_schema(ActionSchemaGenerator& generator);

// What the registry keeps of one action type.
struct ActionRegistration {
    std::string_view name;
    BuildActionFromJson build_from_json = nullptr;
    ActionJsonSchema json_schema = nullptr;
    std::span<const std::string_view> deprecated_aliases;
    ActionTypeId type_id;
    std::optional<std::string_view> deprecation_message;
    std::optional<std::string_view> documentation;
};

// One static node per action type. `next` is empty until the node is pushed, set once, and never
// changes afterwards.
struct ActionRegistrationNode {
    ActionRegistration (*build)() = nullptr;
    void (*submit)(ActionRegistrationNode& node) = nullptr;
    ActionRegistrationNode* next = nullptr;
};

// The head of the process-wide list; empty when the program is loaded.
extern std::atomic<ActionRegistrationNode*> action_registration_list;

// Pushes `node` onto the list: lock-free, safe from several threads at once.
void push_action_registration(ActionRegistrationNode& node);
// The same push onto another list (for tests of the push itself).
void push_action_registration(std::atomic<ActionRegistrationNode*>& head, ActionRegistrationNode& node);

// --- Unit action types ----------------------------------------------------------------------------

template <UnitActionType T>
std::expected<BoxedAction, ActionBuildError> build_unit_action_from_json(nlohmann::json&&) {
    return boxed_action<T>();
}

template <UnitActionType T>
ActionRegistration build_action_registration() {
    return ActionRegistration{
        .name = T::name,
        .build_from_json = &build_unit_action_from_json<T>,
        .json_schema = &no_json_schema,
        .deprecated_aliases = {},
        .type_id = action_type_id<T>,
        .deprecation_message = std::nullopt,
        .documentation = action_documentation<T>(),
    };
}

// The node of unit action type T (constant-initialised, so it may be pushed from any start-up
// constructor).
template <UnitActionType T>
constinit inline ActionRegistrationNode action_registration_node{&build_action_registration<T>,
                                                                 &push_action_registration, nullptr};

template <UnitActionType T>
void submit_action_registration() {
    ActionRegistrationNode& node = action_registration_node<T>;
    node.submit(node);
}

namespace detail {
template <UnitActionType T>
struct ActionSubmitter {
    ActionSubmitter() { submit_action_registration<T>(); }
};
}  // namespace detail

}  // namespace ui

#define UI_ACTION_CONCAT_INNER(a, b) a##b
#define UI_ACTION_CONCAT(a, b) UI_ACTION_CONCAT_INNER(a, b)

// A start-up constructor that pushes the registration of unit action type T.
#define UI_SUBMIT_ACTION(T) \
    static const ::ui::detail::ActionSubmitter<T> UI_ACTION_CONCAT(ui_action_submitter_, __LINE__){};

// The same, run in the given start-up priority (101 to 65535; lower runs earlier).
#define UI_SUBMIT_ACTION_WITH_PRIORITY(T, priority)                                                \
    static const ::ui::detail::ActionSubmitter<T> UI_ACTION_CONCAT(ui_action_submitter_, __LINE__) \
        __attribute__((init_priority(priority))){};
