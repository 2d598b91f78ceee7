/*
 * Keeps the overlay entries and moves them through their states. Operations that alter what is
 * drawn go through `change`, which notifies observers within the store's update; waiting for a
 * close uses a plain update, since a waiter changes nothing on screen. Closing leaves an entry
 * mounted, so it is still drawn until it is unmounted, and its waiters are taken out during the
 * update but called after it.
 */
#include "vemo_ui/src/components/providers/overlay_store.hpp"

#include <algorithm>
#include <utility>

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::providers {

namespace {

// The App-wide handle to the store.
struct OverlayStoreGlobal {
    OverlayStoreHandle store;
};

// Runs `f(OverlayStore&)` inside the store's update and notifies its observers, found or not.
template <class F>
decltype(auto) change(const OverlayStoreHandle& store, ui::App& app, F&& f) {
    // The `decltype(auto)` results hand back just what `f` returns, so the same helper serves an
    // id, a bool, a list of waiters or nothing.
    return store.update(app, [&](OverlayStore& s, ui::Context<OverlayStore>& cx) -> decltype(auto) {
        cx.notify();
        return std::forward<F>(f)(s);
    });
}

}  // namespace

std::string OverlayId::debug_text() const {
    return "OverlayId(" + std::to_string(value) + ")";
}

// The pointer goes into the `entries` vector, so it must not be kept across an append or an erase.
const OverlayEntry* OverlayStore::find(OverlayId id) const {
    const auto found = std::ranges::find(entries, id, &OverlayEntry::id);
    return found == entries.end() ? nullptr : &*found;
}

OverlayEntry* OverlayStore::find(OverlayId id) {
    return const_cast<OverlayEntry*>(std::as_const(*this).find(id));
}

OverlayStoreHandle overlay_store(ui::App& app) {
    if (const auto* found = app.try_global<OverlayStoreGlobal>()) {
        return found->store;
    }
    OverlayStoreHandle store = app.new_entity(OverlayStore{});
    app.set_global(OverlayStoreGlobal{store});
    return store;
}

OverlayId create_overlay(const OverlayStoreHandle& store, std::shared_ptr<const OverlayRender> render,
                         OverlayValue default_props, bool initially_open, bool remove_on_unmount,
                         ui::App& app) {
    return change(store, app, [&](OverlayStore& s) {
        // Incremented before use: from 0 the first id is 1, so a default OverlayId (0) matches no
        // created entry.
        const OverlayId id{++s.next_id};
        OverlayEntry entry;
        entry.render = std::move(render);
        // Copied before the next line moves `default_props` away; in the other order `props` would
        // be null.
        entry.props = default_props;
        entry.default_props = std::move(default_props);
        entry.id = id;
        entry.open = initially_open;
        entry.mounted = initially_open;
        entry.remove_on_unmount = remove_on_unmount;
        s.entries.push_back(std::move(entry));
        return id;
    });
}

bool open_overlay(const OverlayStoreHandle& store, OverlayId id, std::optional<OverlayValue> props,
                  ui::App& app) {
    return change(store, app, [&](OverlayStore& s) {
        OverlayEntry* entry = s.find(id);
        if (entry == nullptr) {
            return false;
        }
        // Only an absent optional falls back to the defaults. A given but null value counts as
        // props and replaces them.
        entry->props = props ? std::move(*props) : entry->default_props;
        entry->open = true;
        entry->mounted = true;
        return true;
    });
}

std::optional<OverlayWaiter> wait_for_close(const OverlayStoreHandle& store, OverlayId id,
                                            OverlayWaiter waiter, ui::App& app) {
    return store.update(app,
                        [&](OverlayStore& s, ui::Context<OverlayStore>&) -> std::optional<OverlayWaiter> {
                            OverlayEntry* entry = s.find(id);
                            // An entry that is closing but still mounted counts as closed too: its
                            // close has already told its waiters, so the caller gets this one
                            // back.
                            if (entry == nullptr || !entry->open) {
                                return std::move(waiter);
                            }
                            entry->waiters.push_back(std::move(waiter));
                            return std::nullopt;
                        });
}

void close_overlay(const OverlayStoreHandle& store, OverlayId id, OverlayValue value, ui::App& app) {
    std::vector<OverlayWaiter> waiters = change(store, app, [&](OverlayStore& s) {
        OverlayEntry* entry = s.find(id);
        if (entry == nullptr) {
            return std::vector<OverlayWaiter>{};
        }
        entry->open = false;
        // Emptying the list here means a second close finds no one to tell, and a reopened entry
        // starts without waiters.
        return std::exchange(entry->waiters, {});
    });
    // After the update, so that a waiter may use the store again.
    for (OverlayWaiter& waiter : waiters) {
        waiter(value, app);
    }
}

bool unmount_overlay(const OverlayStoreHandle& store, OverlayId id, ui::App& app) {
    change(store, app, [&](OverlayStore& s) {
        OverlayEntry* entry = s.find(id);
        if (entry == nullptr) {
            return;
        }
        entry->mounted = false;
        if (entry->remove_on_unmount) {
            // `entry` must not be used after this erase. The id is captured by value, so the
            // comparison does not read from the element being removed.
            std::erase_if(s.entries, [id](const OverlayEntry& e) { return e.id == id; });
        }
    });
    return true;
}

}  // namespace vemo_ui::components::providers
