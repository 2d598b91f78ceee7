/*
 * Links nodes in place, without allocating, so the list holds pointers to the nodes themselves and
 * each must outlive it.
 */
#include "ui/actions/action_registration.hpp"

#include <nlohmann/json.hpp>

namespace ui {

constinit std::atomic<ActionRegistrationNode*> action_registration_list{nullptr};

void push_action_registration(std::atomic<ActionRegistrationNode*>& head, ActionRegistrationNode& node) {
    ActionRegistrationNode* seen = head.load(std::memory_order_relaxed);
    do {
        // A failed exchange loads the current head into `seen`, so `next` is set again before
        // every retry.
        node.next = seen;
    } while (!head.compare_exchange_weak(seen, &node, std::memory_order_release, std::memory_order_relaxed));
}

void push_action_registration(ActionRegistrationNode& node) {
    push_action_registration(action_registration_list, node);
}

std::optional<nlohmann::json> no_json_schema(ActionSchemaGenerator&) {
    return std::nullopt;
}

}  // namespace ui
