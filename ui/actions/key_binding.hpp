#pragma once

// ui::KeyBinding: one or more chords bound to an action, optionally only inside a key context.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/actions/action.hpp"
#include "ui/actions/key_context.hpp"
#include "ui/actions/keystroke.hpp"

namespace ui {

struct KeyBindingError {
    std::string message;
    bool operator==(const KeyBindingError&) const = default;
};

class KeyBinding {
  public:
    // Parses the predicate (when given), then the keystrokes.
    static std::expected<KeyBinding, KeyBindingError> parse(std::string_view keystrokes, BoxedAction action,
                                                            std::optional<std::string_view> predicate);
    // The same for built-in texts: one that does not parse stops the program, naming the text.
    static KeyBinding make(std::string_view keystrokes, BoxedAction action,
                           std::optional<std::string_view> predicate = std::nullopt);

    const std::vector<Keystroke>& keystrokes() const { return keystrokes_; }
    const Action& action() const { return *action_; }
    const BoxedAction& boxed_action() const { return action_; }
    // None: the binding applies everywhere. Shared between copies.
    const std::shared_ptr<const KeyContextPredicate>& predicate() const { return predicate_; }

    enum class Match : std::uint8_t { None, Pending, Complete };
    // Complete when its chords are exactly `typed`, Pending when they begin with `typed`.
    Match match(std::span<const Keystroke> typed) const;

  private:
    KeyBinding(std::vector<Keystroke> keystrokes, BoxedAction action,
               std::shared_ptr<const KeyContextPredicate> predicate)
        : keystrokes_(std::move(keystrokes)), action_(std::move(action)), predicate_(std::move(predicate)) {}

    std::vector<Keystroke> keystrokes_;
    BoxedAction action_;
    std::shared_ptr<const KeyContextPredicate> predicate_;
};

// The binding constructors for built-in bindings of unit action type A, optionally only inside the
// key context `predicate`: the predicate is parsed first, then the keystrokes; either failing to
// parse stops the program.
template <UnitActionType A>
KeyBinding new_default_binding(std::string_view keystrokes,
                               std::optional<std::string_view> predicate = std::nullopt) {
    return KeyBinding::make(keystrokes, boxed_action<A>(), predicate);
}

}  // namespace ui
