/*
 * Builds key bindings from text and compares them with the chords typed so far. `parse` reports
 * failures as values, and `make` wraps it, turning any failure into a fatal stop. The constructor
 * is private and `parse` rejects an empty action, so `action()` can dereference a freshly built
 * binding's pointer.
 */
#include "ui/actions/key_binding.hpp"

#include "ui/core/contract.hpp"

namespace ui {

std::expected<KeyBinding, KeyBindingError> KeyBinding::parse(std::string_view keystrokes, BoxedAction action,
                                                             std::optional<std::string_view> predicate) {
    std::shared_ptr<const KeyContextPredicate> parsed_predicate;
    if (predicate) {
        auto parsed = KeyContextPredicate::parse(*predicate);
        if (!parsed) {
            return std::unexpected(KeyBindingError{std::move(parsed.error().message)});
        }
        parsed_predicate = std::make_shared<const KeyContextPredicate>(std::move(*parsed));
    }
    auto strokes = parse_keystrokes(keystrokes);
    if (!strokes) {
        return std::unexpected(KeyBindingError{"the keystrokes \"" + std::string(keystrokes) +
                                               "\" do not parse: " + strokes.error().message});
    }
    // Checked last, so when a text is also malformed the error is about the text rather than the
    // missing action.
    if (!action) {
        return std::unexpected(
            KeyBindingError{"the binding of \"" + std::string(keystrokes) + "\" has no action"});
    }
    return KeyBinding(std::move(*strokes), std::move(action), std::move(parsed_predicate));
}

KeyBinding KeyBinding::make(std::string_view keystrokes, BoxedAction action,
                            std::optional<std::string_view> predicate) {
    // The name is copied now because `action` is moved into `parse` on the next line and could not
    // be asked for it when the message is built.
    const std::string action_name = action ? std::string(action->name()) : std::string("(none)");
    auto binding = parse(keystrokes, std::move(action), predicate);
    if (!binding) {
        fatal("a built-in key binding (\"" + std::string(keystrokes) + "\" for " + action_name +
              ") is broken: " + binding.error().message);
    }
    return std::move(*binding);
}

KeyBinding::Match KeyBinding::match(std::span<const Keystroke> typed) const {
    // Without the empty check, zero typed chords would pass the loop and count as Pending for a
    // binding that has chords.
    if (typed.empty() || typed.size() > keystrokes_.size()) {
        return Match::None;
    }
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (!keystrokes_[i].matches(typed[i])) {
            return Match::None;
        }
    }
    // For a binding of two chords, the first alone gives Pending and both in order give Complete;
    // a third typed chord was already turned away by the size test.
    return typed.size() == keystrokes_.size() ? Match::Complete : Match::Pending;
}

}  // namespace ui
