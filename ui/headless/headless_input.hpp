#pragma once

// Input aimed at elements: the headless window's input at the centre of where the last frame drew
// the element whose global id ends with `id`. Stops the program when the frame drew no such element
// (a test that aims at nothing is wrong).

#include "ui/headless/headless_window.hpp"
#include "ui/runtime/app.hpp"

namespace ui {

// The headless window behind an App's window.
HeadlessWindow& headless_window(Window& window);

Point element_center(const Window& window, const ElementId& id);
bool move_to_element(Window& window, const ElementId& id);
bool click_element(Window& window, const ElementId& id, MouseButton button = MouseButton::Left);
bool scroll_element(Window& window, const ElementId& id, ScrollDelta delta);

}  // namespace ui
