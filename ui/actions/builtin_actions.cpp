/*
 * Implements the action that carries another action's name, and registers both built-in actions at
 * start-up. The unit action uses the shared template node, while `Unbind` needs a node of its own
 * because its builder has to read the JSON argument. A single static object submits both.
 */
#include "ui/actions/builtin_actions.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "ui/actions/action_registration.hpp"

namespace ui {

BoxedAction Unbind::clone_boxed() const {
    return BoxedAction(std::make_unique<Unbind>(action_name_));
}

bool Unbind::equals(const Action& other) const {
    if (other.type_id() != type_id()) {
        return false;
    }
    // The cast is valid only because the identities were compared first.
    return static_cast<const Unbind&>(other).action_name_ == action_name_;
}

BoxedAction unbind_action(std::string_view action_name) {
    return BoxedAction(std::make_unique<Unbind>(std::string(action_name)));
}

namespace {

std::expected<BoxedAction, ActionBuildError> build_unbind_from_json(nlohmann::json&& value) {
    // Only a JSON string passes; null, a number or an object yields an error. Whether the named
    // action is registered is not checked here.
    if (!value.is_string()) {
        return std::unexpected(ActionBuildError{"ui::Unbind takes the name of an action"});
    }
    return unbind_action(value.get_ref<const std::string&>());
}

ActionRegistration build_unbind_registration() {
    return ActionRegistration{
        .name = Unbind::kName,
        .build_from_json = &build_unbind_from_json,
        .json_schema = &no_json_schema,
        .deprecated_aliases = {},
        .type_id = action_type_id<Unbind>,
        .deprecation_message = std::nullopt,
        .documentation = Unbind::kDocumentation,
    };
}

// Constant initialisation makes the node ready before any start-up constructor runs, including the
// submitter below.
constinit ActionRegistrationNode unbind_node{&build_unbind_registration, &push_action_registration, nullptr};

// The framework's registrations go first: priority 101 runs before every library's constructors.
struct BuiltinSubmitter {
    BuiltinSubmitter() {
        // Pushing puts the newest node in front, so a walk from the head meets `Unbind` before
        // `NoAction`.
        submit_action_registration<NoAction>();
        unbind_node.submit(unbind_node);
    }
};
const BuiltinSubmitter builtin_submitter __attribute__((init_priority(101)));

}  // namespace

void detail::link_builtin_actions() {}

}  // namespace ui
