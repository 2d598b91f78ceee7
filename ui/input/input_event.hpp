#pragma once

// Input as it enters the framework: one set of plain events that every platform delivers through
// PlatformWindowEvents::on_input, so a scripted test drives the path that real input takes.
// Positions are in the window's logical pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ui/actions/keystroke.hpp"
#include "ui/core/geometry.hpp"

namespace ui {

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;  // 2 for a double click, and so on (the platform counts)
};

struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;  // the button held while moving, if any
    Modifiers modifiers;
};

// The pointer left the window.
struct MouseExitEvent {
    Point position;
    Modifiers modifiers;
};

// A wheel turn in lines (notches times the system's lines per notch; 3 on a default Windows) or in
// pixels (touchpads). Positive y: the wheel turned away from the user, revealing what is above.
struct ScrollDelta {
    enum class Unit : std::uint8_t { Lines, Pixels };
    Unit unit = Unit::Lines;
    Point delta;

    // The delta in pixels, a line being `line_height` pixels.
    Point pixels(float line_height) const {
        return unit == Unit::Pixels ? delta : Point{delta.x * line_height, delta.y * line_height};
    }
};

struct ScrollWheelEvent {
    Point position;
    ScrollDelta delta;
    Modifiers modifiers;
};

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;  // an auto-repeat
};

struct KeyUpEvent {
    Keystroke keystroke;
};

struct ModifiersChangedEvent {
    Modifiers modifiers;
};

// Text the user typed (after the input method), for the focused element.
struct TextInputEvent {
    std::string text;
};

using PlatformInput =
    std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, KeyDownEvent,
                 KeyUpEvent, ModifiersChangedEvent, TextInputEvent>;

// Areas of a client-drawn title bar that the platform's hit test treats as the system's own.
enum class WindowControlArea : std::uint8_t { Drag, Minimize, Maximize, Close };

}  // namespace ui

namespace ui::detail {
// The position of T among the alternatives of Variant.
template <class T, class Variant, std::size_t I = 0>
constexpr std::size_t variant_index() {
    if constexpr (I >= std::variant_size_v<Variant>) {
        static_assert(I < std::variant_size_v<Variant>, "not an alternative of the variant");
        return I;
    } else if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>) {
        return I;
    } else {
        return variant_index<T, Variant, I + 1>();
    }
}
}  // namespace ui::detail
