#pragma once

// The overlay store: overlays that code opens rather than places in a view (confirm dialogs among
// them). One entity per App, reached through overlay_store; each entry holds a render callback, its
// props and its open and mounted flags, and the OverlayProvider of every window draws the mounted
// ones above that window's content. Code that opened an overlay can wait for it to close and is
// handed the value it was closed with.
//
// Entry states, as (open, mounted):
//   created closed (false, false)  create_overlay closed          -> open_overlay
//   shown (true, true)             open_overlay; created open     -> close_overlay
//   closing (false, true)          close_overlay (exit runs)      -> unmount_overlay; open_overlay
//   unmounted (false, false)       unmount_overlay, kept          -> open_overlay
//   removed                        unmount_overlay with remove_on_unmount
// Waiters exist only while an entry is shown; closing hands them their value once.
//
// Every operation but wait_for_close notifies the store's observers, whether it found the entry or
// not, so views that read the store draw again. UI thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/runtime/entity.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::providers {

struct OverlayId {
    std::uint64_t value = 0;
    bool operator==(const OverlayId&) const = default;
    // "OverlayId(7)": element ids are built from it.
    std::string debug_text() const;
};

// What an overlay is handed (props) and closed with (a value): shared, of any type.
using OverlayValue = std::shared_ptr<const std::any>;

template <class T>
OverlayValue overlay_value(T value) {
    return std::make_shared<const std::any>(std::move(value));
}

// Draws one entry: (props, id, open, window, app) -> element.
using OverlayRender =
    std::function<ui::AnyElement(const OverlayValue& props, OverlayId id, bool open, ui::Window&, ui::App&)>;
// Told the close value (none: closed without one), once.
using OverlayWaiter = std::move_only_function<void(const OverlayValue& value, ui::App&)>;

struct OverlayEntry {
    std::vector<OverlayWaiter> waiters;
    std::shared_ptr<const OverlayRender> render;
    OverlayValue props;          // default_props unless the current opening gave its own
    OverlayValue default_props;  // given at creation
    OverlayId id;
    bool open = false;     // the overlay should show
    bool mounted = false;  // it is drawn; stays true while a closed overlay plays its exit
    bool remove_on_unmount = false;
};

struct OverlayStore {
    std::vector<OverlayEntry> entries;  // in creation order
    std::uint64_t next_id = 0;          // ids issued; the first is 1

    // The first entry with `id`, or none.
    const OverlayEntry* find(OverlayId id) const;
    OverlayEntry* find(OverlayId id);
};

using OverlayStoreHandle = ui::Entity<OverlayStore>;

// The App's store, made empty on first use.
OverlayStoreHandle overlay_store(ui::App& app);

// Appends an entry (open and mounted when `initially_open`) and returns its new id.
OverlayId create_overlay(const OverlayStoreHandle& store, std::shared_ptr<const OverlayRender> render,
                         OverlayValue default_props, bool initially_open, bool remove_on_unmount,
                         ui::App& app);
// Opens and mounts the entry with `props`, else its default props; false when there is no such entry.
bool open_overlay(const OverlayStoreHandle& store, OverlayId id, std::optional<OverlayValue> props,
                  ui::App& app);
// Adds the waiter to a shown entry; otherwise hands it back. Notifies no one.
std::optional<OverlayWaiter> wait_for_close(const OverlayStoreHandle& store, OverlayId id,
                                            OverlayWaiter waiter, ui::App& app);
// Closes the entry and then tells its waiters, in the order they came, the value (or none).
void close_overlay(const OverlayStoreHandle& store, OverlayId id, OverlayValue value, ui::App& app);
// Unmounts the entry, removing it when it was created to go on unmounting. Always true.
bool unmount_overlay(const OverlayStoreHandle& store, OverlayId id, ui::App& app);

}  // namespace vemo_ui::components::providers
