#include "vemo_ui/src/components/focus/cycle_focus.hpp"

#include <optional>

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::focus {

void cycle_focus(const ui::FocusHandle& container, ui::Window& window, ui::App& /*app*/, bool forward) {
    // A strong handle, so that the start can be focused again whatever the walk passes.
    const std::optional<ui::FocusHandle> start = window.focused_handle();
    std::optional<ui::FocusId> first_outside;
    std::optional<ui::FocusId> at = window.focused();
    for (int move = 0; move < kMaxFocusMoves; ++move) {
        if (forward) {
            window.focus_next();
        } else {
            window.focus_previous();
        }
        const std::optional<ui::FocusId> now = window.focused();
        if (!now) {
            break;
        }
        if (window.focus_contained_in(container.id())) {
            return;
        }
        // A move that left focus where it was (its stop is gone) would do so every time.
        if (now == first_outside || (start && *now == start->id()) || now == at) {
            break;
        }
        if (!first_outside) {
            first_outside = now;
        }
        at = now;
    }
    if (start) {
        window.focus(*start);
    } else {
        window.blur();
    }
}

}  // namespace vemo_ui::components::focus
