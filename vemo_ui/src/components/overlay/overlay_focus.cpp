/*
 * Moves focus into an overlay when its open flag rises and back out when it falls, and can keep
 * Tab cycling inside it. use_overlay_focus compares the flag with the one stored on the last
 * render, notes the moves this calls for, and defers the focusing itself until after the frame.
 * The handle it returns goes to track_overlay_focus, which ties it to the overlay's element.
 */
#include <utility>

#include "ui/runtime/app.hpp"
#include "vemo_ui/src/actions/catalogue.hpp"
#include "vemo_ui/src/components/focus/cycle_focus.hpp"
#include "vemo_ui/src/components/overlay/overlay.hpp"

namespace vemo_ui::components::overlay {

namespace {

std::optional<ui::FocusId> id_of(const std::optional<ui::FocusHandle>& handle) {
    return handle ? std::optional(handle->id()) : std::nullopt;
}

// What this render's update of the state asks for.
struct Moves {
    ui::FocusHandle focus;
    bool just_opened = false;
    std::optional<ui::FocusHandle> to_restore;
};

}  // namespace

ui::FocusHandle use_overlay_focus(const ui::ElementId& id, bool open, bool autofocus,
                                  const std::optional<ui::FocusHandle>& restore_to, ui::Window& window,
                                  ui::App&, float reveal_margin) {
    // Read only on a render where the flag changes; on other renders it stays empty and no move is
    // asked for.
    std::optional<ui::FocusHandle> current;
    Moves moves = window.with_element_state<OverlayFocus>(
        window.global_id(id), [] { return OverlayFocus{}; },
        [&](OverlayFocus& state) {
            Moves m{state.focus, false, std::nullopt};
            if (open != state.was_open) {
                current = window.focused_handle();
            }
            if (open && !state.was_open) {
                // The caller's handle wins over the focused element. With neither, nothing is
                // remembered and closing moves no focus.
                const std::optional<ui::FocusHandle>& remembered = restore_to ? restore_to : current;
                state.restore = remembered ? std::optional(remembered->downgrade()) : std::nullopt;
                m.just_opened = true;
            } else if (!open && state.was_open) {
                if (state.restore) {
                    m.to_restore = state.restore->upgrade();
                }
                state.restore.reset();
            }
            // Stored last, because both branches above compare with the previous render's flag.
            state.was_open = open;
            return m;
        });

    if (autofocus && moves.just_opened) {
        window.defer([focus = moves.focus, reveal_margin](ui::Window& w, ui::App&) {
            focus.focus(w);
            if (reveal_margin > 0) {
                w.request_reveal_focused(reveal_margin);
            }
        });
    }
    // `to_restore` is set only when the flag fell, and that render also read `current`, so an
    // empty `current` here means nothing was focused. With focus on a button outside the overlay,
    // both tests fail and it stays there.
    if (moves.to_restore && (moves.focus.contains_focused(window) || !current)) {
        // Focus that something else took before this runs is left where it is.
        window.defer(
            [to_restore = std::move(*moves.to_restore), expected = id_of(current)](ui::Window& w, ui::App&) {
                // Two empty ids compare equal, so focus is also restored when nothing was focused
                // at closing and still nothing is.
                if (id_of(w.focused_handle()) == expected) {
                    to_restore.focus(w);
                }
            });
    }
    return moves.focus;
}

ui::Div track_overlay_focus(ui::Div element, const ui::FocusHandle& focus, bool trap) {
    element.track_focus(focus);
    if (trap) {
        const auto cycle = [focus](bool forward) {
            return [focus, forward](const ui::Action&, ui::Window& window, ui::App& app) {
                // Without this, an enclosing overlay with its own trap would handle the same
                // action and move focus a second time.
                app.stop_propagation();
                focus::cycle_focus(focus, window, app, forward);
            };
        };
        element.on_action<vemo_focus::FocusNext>(cycle(true))
            .on_action<vemo_focus::FocusPrevious>(cycle(false));
    }
    return element;
}

}  // namespace vemo_ui::components::overlay
