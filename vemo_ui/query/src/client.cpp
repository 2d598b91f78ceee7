#include "vemo_ui/query/src/client.hpp"

#include <algorithm>

namespace vemo_query {

std::size_t QueryClientState::add_listener(std::shared_ptr<QueryListener> listener) {
    ui::expect(listener != nullptr, "an empty query listener was added");
    auto list = listeners.borrow_mut();
    auto empty = std::find(list->slots.begin(), list->slots.end(), nullptr);
    const auto slot = static_cast<std::size_t>(empty - list->slots.begin());
    if (empty == list->slots.end()) {
        list->slots.push_back(std::move(listener));
    } else {
        *empty = std::move(listener);
    }
    ++list->occupied;
    return slot;
}

void QueryClientState::remove_listener(std::size_t slot) {
    std::shared_ptr<QueryListener> removed;  // released after the borrow ends
    auto list = listeners.borrow_mut();
    if (slot >= list->slots.size() || list->slots[slot] == nullptr) {
        return;
    }
    removed = std::move(list->slots[slot]);
    --list->occupied;
}

namespace {

// The listeners of the moment, as shared handles. Allocates once, for the larger of 4 and the
// number of occupied slots, when the first occupied slot turns up; nothing for an empty list.
std::vector<std::shared_ptr<QueryListener>> snapshot(const QueryClientState& client) {
    std::vector<std::shared_ptr<QueryListener>> taken;
    auto list = client.listeners.borrow();
    for (const auto& slot : list->slots) {
        if (slot == nullptr) {
            continue;
        }
        if (taken.capacity() == 0) {
            taken.reserve(std::max<std::size_t>(4, list->occupied));
        }
        taken.push_back(slot);
    }
    return taken;
}

template <class Call>
void notify(const std::shared_ptr<QueryClientState>& client, Call call) {
    const std::shared_ptr<QueryClientState> held = client;  // until the last hook has returned
    auto listeners = snapshot(*held);
    for (const auto& listener : listeners) {
        call(*listener, held);
    }
    listeners.clear();
}

}  // namespace

void notify_listeners(const std::shared_ptr<QueryClientState>& client, ui::App& app, FocusHook) {
    notify(client, [&](QueryListener& listener, const std::shared_ptr<QueryClientState>& held) {
        listener.on_window_focus(held, app);
    });
}

void notify_listeners(const std::shared_ptr<QueryClientState>& client, ui::App& app, VisibilityHook hook) {
    notify(client, [&](QueryListener& listener, const std::shared_ptr<QueryClientState>& held) {
        listener.on_visibility_change(held, hook.visible, app);
    });
}

}  // namespace vemo_query
