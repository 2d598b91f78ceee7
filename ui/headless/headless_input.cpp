/*
 * Turns simulated user actions into input events and hands them to the window's event sink,
 * returning whether the event was handled. The window remembers the pointer position, the held
 * button, the modifiers and the last press, and later events are filled in from that state.
 * Actions at a new position first send a move, and key chords send modifier changes around the
 * key. The free functions at the end look up an element's centre in the last frame and aim the
 * same actions at it.
 */
#include "ui/headless/headless_platform.hpp"
#include "ui/headless/headless_window.hpp"

// Input injection of the headless window: what a user would do, turned into the platform events a
// real window delivers.

#include <chrono>
#include <cmath>

#include "ui/core/contract.hpp"
#include "ui/headless/headless_input.hpp"

namespace ui {

namespace {

// What the system counts as a double click.
constexpr std::chrono::milliseconds kDoubleClickTime{500};
// Applied to each axis separately: a second press 4 right and 4 down still counts, though it is
// more than 4 away in a straight line.
constexpr float kDoubleClickDistance = 4;

// The text a US layout produces for a key with shift held.
std::optional<std::string> shifted_text(std::string_view key) {
    // The two strings pair up by index and must stay equally long: '1' is at index 1 in the first,
    // and index 1 of the second is '!'.
    static constexpr std::string_view plain = "`1234567890-=[]\\;',./";
    static constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    if (key.size() != 1) {
        return std::nullopt;
    }
    const char c = key[0];
    if (c >= 'a' && c <= 'z') {
        // For 'c' the offset from 'a' is 2, which gives 'C'.
        return std::string(1, static_cast<char>(c - 'a' + 'A'));
    }
    const auto at = plain.find(c);
    if (at == std::string_view::npos) {
        // Characters outside the table, such as capital letters, come back unchanged.
        return std::string(1, c);
    }
    return std::string(1, shifted[at]);
}

}  // namespace

void HeadlessWindow::draw(const Scene& scene) {
    last_scene_ = scene;
    ++scenes_drawn_;
}

Keystroke HeadlessWindow::typed_keystroke(std::string_view chord) const {
    auto parsed = Keystroke::parse(chord);
    expect(parsed.has_value(),
           "HeadlessWindow: a test typed a chord that does not parse: " + std::string(chord));
    Keystroke stroke = std::move(*parsed);
    // Shift is left out on purpose: it changes the text, while the other four modifiers suppress
    // it.
    const bool produces_text = !stroke.modifiers.control && !stroke.modifiers.alt &&
                               !stroke.modifiers.platform && !stroke.modifiers.function;
    if (produces_text) {
        if (stroke.key.size() == 1) {
            stroke.key_char = stroke.modifiers.shift ? shifted_text(stroke.key) : std::optional(stroke.key);
        } else if (stroke.key == "space") {
            stroke.key_char = " ";
        }
    }
    return stroke;
}

// Each press is compared with the one before it, not with the first of the series. Presses on one
// spot at 0, 400 and 800 ms count 1, 2 and 3; one at 1301 ms comes 501 ms after the last and
// starts again at 1. On a clock that stands still, repeated presses keep counting up.
int HeadlessWindow::count_click(Point position, MouseButton button) {
    const Instant now = platform_.clock().now();
    int count = 1;
    if (last_press_ && last_press_->button == button && now - last_press_->at <= kDoubleClickTime &&
        std::fabs(position.x - last_press_->position.x) <= kDoubleClickDistance &&
        std::fabs(position.y - last_press_->position.y) <= kDoubleClickDistance) {
        count = last_press_->count + 1;
    }
    last_press_ = LastPress{position, button, now, count};
    return count;
}

bool HeadlessWindow::mouse_move(Point position) {
    pointer_ = position;
    return events_.on_input(MouseMoveEvent{position, pressed_, modifiers_});
}

bool HeadlessWindow::mouse_down(Point position, MouseButton button) {
    if (position != pointer_) {
        mouse_move(position);
    }
    // Set after the move, so that move does not yet report this button as held.
    pressed_ = button;
    const int count = count_click(position, button);
    return events_.on_input(MouseDownEvent{button, position, modifiers_, count});
}

bool HeadlessWindow::mouse_up(Point position, MouseButton button) {
    if (position != pointer_) {
        mouse_move(position);
    }
    // Cleared after the move, so a release elsewhere first reports a drag with the button still
    // down.
    pressed_.reset();
    // The release repeats the count of its press; without an earlier press it is 1.
    const int count = last_press_ ? last_press_->count : 1;
    return events_.on_input(MouseUpEvent{button, position, modifiers_, count});
}

bool HeadlessWindow::click(Point position, MouseButton button) {
    mouse_down(position, button);
    // The result is that of the release; the press's own result is dropped.
    return mouse_up(position, button);
}

bool HeadlessWindow::mouse_exit() {
    return events_.on_input(MouseExitEvent{pointer_, modifiers_});
}

bool HeadlessWindow::scroll(Point position, ScrollDelta delta) {
    if (position != pointer_) {
        mouse_move(position);
    }
    return events_.on_input(ScrollWheelEvent{position, delta, modifiers_});
}

bool HeadlessWindow::key_down(std::string_view chord, bool is_held) {
    Keystroke stroke = typed_keystroke(chord);
    // The modifier change goes out before the key, and only if the chord's modifiers differ from
    // the current ones.
    if (stroke.modifiers != modifiers_) {
        modifiers_ = stroke.modifiers;
        events_.on_input(ModifiersChangedEvent{modifiers_});
    }
    return events_.on_input(KeyDownEvent{std::move(stroke), is_held});
}

bool HeadlessWindow::key_up(std::string_view chord) {
    Keystroke stroke = typed_keystroke(chord);
    const bool handled = events_.on_input(KeyUpEvent{std::move(stroke)});
    // Releasing a chord lets go of all its modifiers, after the key itself.
    if (modifiers_.any()) {
        modifiers_ = {};
        events_.on_input(ModifiersChangedEvent{modifiers_});
    }
    return handled;
}

bool HeadlessWindow::keystrokes(std::string_view chords) {
    auto parsed = parse_keystrokes(chords);
    expect(parsed.has_value(),
           "HeadlessWindow: a test typed chords that do not parse: " + std::string(chords));
    bool handled = false;
    for (const Keystroke& stroke : *parsed) {
        const std::string chord = stroke.to_string();
        // Each chord overwrites the result, so the caller learns about the last one only; an empty
        // list gives false.
        handled = key_down(chord);
        key_up(chord);
    }
    return handled;
}

bool HeadlessWindow::type_text(std::string_view text) {
    // Sends the text as one event, without key events and without touching the modifiers.
    return events_.on_input(TextInputEvent{std::string(text)});
}

}  // namespace ui

// --- Input aimed at elements --------------------------------------------------------------------

namespace ui {

HeadlessWindow& headless_window(Window& window) {
    // A pointer cast yields null for another window type, which lets the check below give a clear
    // message.
    auto* headless = dynamic_cast<HeadlessWindow*>(&window.platform_window());
    expect(headless != nullptr, "a window of another platform was driven as a headless one");
    return *headless;
}

Point element_center(const Window& window, const ElementId& id) {
    const auto bounds = window.element_bounds(id);
    expect(bounds.has_value(), "the last frame drew no element with the id \"" + id.to_string() + "\"");
    return bounds->center();
}

bool move_to_element(Window& window, const ElementId& id) {
    return headless_window(window).mouse_move(element_center(window, id));
}

bool click_element(Window& window, const ElementId& id, MouseButton button) {
    return headless_window(window).click(element_center(window, id), button);
}

bool scroll_element(Window& window, const ElementId& id, ScrollDelta delta) {
    return headless_window(window).scroll(element_center(window, id), delta);
}

}  // namespace ui
