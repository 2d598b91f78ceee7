#pragma once

// Keeps keyboard focus inside one container (an open modal) while the user tabs: focus walks the
// window's ordinary tab order, wrapping at its ends, until it lands inside the container. When the
// container holds nothing focusable, focus goes back to where it was.

#include "ui/input/focus.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::focus {

// The most tab stops one call walks; a longer tab order is not searched beyond it.
inline constexpr int kMaxFocusMoves = 4096;

// Moves focus to the next (`forward`) or previous focusable element inside `container`, through
// the elements outside it. When none is found after a full pass (or kMaxFocusMoves moves), the
// focus that was there before is restored, or cleared when there was none.
void cycle_focus(const ui::FocusHandle& container, ui::Window& window, ui::App& app, bool forward);

}  // namespace vemo_ui::components::focus
