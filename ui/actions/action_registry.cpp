/*
 * Turns the linked list of registration nodes into a lookup table and answers queries from it.
 * `build` walks the list once, appending each registration to a vector and recording its index
 * under its name, its aliases and its type identity. Both `find` overloads go through those
 * indexes, and the other queries rest on `find`. The maps hold views, not copies, so the text of
 * names and aliases must outlive the registry.
 */
#include "ui/actions/action_registry.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "ui/core/contract.hpp"

namespace ui {

ActionRegistry ActionRegistry::from_startup_list() {
    // The acquire load pairs with the release in the push: whoever sees a node as head also sees
    // its `next` and the nodes pushed before it.
    return build(action_registration_list.load(std::memory_order_acquire));
}

ActionRegistry ActionRegistry::build(const ActionRegistrationNode* head) {
    ActionRegistry registry;
    for (const ActionRegistrationNode* node = head; node != nullptr; node = node->next) {
        expect(node->build != nullptr, "an action registration node has no build function");
        ActionRegistration registration = node->build();
        // This is the slot the registration will take once it is appended below. An index stays
        // right when the vector reallocates, which a pointer would not.
        const std::size_t index = registry.registrations_.size();
        const auto add_name = [&](std::string_view name) {
            // Names and aliases share one map, so an alias equal to another type's name, or to its
            // own registration's name, is fatal too.
            if (!registry.by_name_.emplace(name, index).second) {
                fatal("the action \"" + std::string(name) + "\" is already registered");
            }
            registry.names_.push_back(name);
        };
        // With alias "a::Old", name "a::New" and index 3, both texts map to 3 and `names_` gains
        // "a::Old", then "a::New".
        for (const std::string_view alias : registration.deprecated_aliases) {
            add_name(alias);
        }
        add_name(registration.name);
        // A failed emplace leaves the earlier entry in place, and `at` refers to it. That
        // registration is already in the vector, so its name can be read for the message.
        if (const auto [at, added] = registry.by_type_.emplace(registration.type_id, index); !added) {
            fatal("the actions \"" + std::string(registry.registrations_[at->second].name) + "\" and \"" +
                  std::string(registration.name) + "\" have the same type identity");
        }
        registry.registrations_.push_back(registration);
    }
    return registry;
}

const ActionRegistration* ActionRegistry::find(std::string_view name) const {
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : &registrations_[found->second];
}

const ActionRegistration* ActionRegistry::find(ActionTypeId type) const {
    const auto found = by_type_.find(type);
    return found == by_type_.end() ? nullptr : &registrations_[found->second];
}

std::optional<std::string_view> ActionRegistry::name_of(ActionTypeId type) const {
    const ActionRegistration* registration = find(type);
    return registration ? std::optional(registration->name) : std::nullopt;
}

std::optional<std::string_view> ActionRegistry::documentation(std::string_view name) const {
    const ActionRegistration* registration = find(name);
    return registration ? registration->documentation : std::nullopt;
}

std::optional<std::string_view> ActionRegistry::deprecation_message(std::string_view name) const {
    const ActionRegistration* registration = find(name);
    return registration ? registration->deprecation_message : std::nullopt;
}

std::optional<std::string_view> ActionRegistry::alias_target(std::string_view alias) const {
    const ActionRegistration* registration = find(alias);
    // An unknown name and a registration's own name both give nullopt; only a true alias goes on
    // to the return below.
    if (registration == nullptr || registration->name == alias) {
        return std::nullopt;
    }
    return registration->name;
}

std::expected<BoxedAction, ActionBuildError> ActionRegistry::build_action(std::string_view name,
                                                                          nlohmann::json&& value) const {
    const ActionRegistration* registration = find(name);
    if (registration == nullptr) {
        return std::unexpected(ActionBuildError{"no action is registered as \"" + std::string(name) + "\""});
    }
    // Moving into a local ties the JSON's lifetime to this call, whatever the builder does with
    // it. An unknown name has returned by now, leaving the caller's value as it was.
    nlohmann::json owned = std::move(value);
    return registration->build_from_json(std::move(owned));
}

}  // namespace ui
