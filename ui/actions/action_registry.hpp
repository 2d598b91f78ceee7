#pragma once

// ui::ActionRegistry: every action type the process registered, by name and by identity. The App
// builds it once, when it is created, from the start-up list; it never changes afterwards.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/actions/action_registration.hpp"

namespace ui {

class ActionRegistry {
  public:
    ActionRegistry() = default;

    // Reads the list from `head` to its end, calling each node's build once. A name or alias that is
    // already registered, or an identity that two names share, stops the program naming it.
    static ActionRegistry build(const ActionRegistrationNode* head);
    // The same, from the process-wide start-up list.
    static ActionRegistry from_startup_list();

    std::size_t size() const { return registrations_.size(); }
    // Every name in the order read; a registration's aliases come before its name.
    std::span<const std::string_view> names() const { return names_; }
    // The registrations in the order read.
    std::span<const ActionRegistration> registrations() const { return registrations_; }

    // By name or alias.
    const ActionRegistration* find(std::string_view name) const;
    const ActionRegistration* find(ActionTypeId type) const;
    std::optional<std::string_view> name_of(ActionTypeId type) const;
    std::optional<std::string_view> documentation(std::string_view name) const;
    std::optional<std::string_view> deprecation_message(std::string_view name) const;
    // Whether `name` is an alias, and of which name.
    std::optional<std::string_view> alias_target(std::string_view alias) const;

    // A new action of the type registered under `name`, from its JSON arguments (released after).
    std::expected<BoxedAction, ActionBuildError> build_action(std::string_view name,
                                                              nlohmann::json&& value) const;

  private:
    std::vector<ActionRegistration> registrations_;
    std::vector<std::string_view> names_;
    std::unordered_map<std::string_view, std::size_t> by_name_;  // names and aliases
    std::unordered_map<ActionTypeId, std::size_t, ActionTypeIdHash> by_type_;
};

}  // namespace ui
