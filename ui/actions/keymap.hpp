#pragma once

// ui::Keymap: the application's key bindings, in the order they were added.
//
// Ranking, for the chords typed so far and the context chain of the focused element (from the
// window's root to the focused element; see key_context.hpp):
//   1. Candidates: a binding whose chords begin with the typed ones. It is matched when it has
//      exactly as many chords, pending when it has more.
//   2. Depth: a binding's predicate is tried against the whole chain, then against ever shorter
//      chains cut from the focused end; the length of the first for which it holds is its depth.
//      A binding without predicate has the whole chain's length. One that holds for none is no
//      candidate.
//   3. Order: matched bindings deeper first, and at equal depth the one added later first.
//   4. Built-in actions: a ui::NoAction binding drops itself and every binding ranked after it; a
//      ui::Unbind binding drops itself and the bindings ranked after it to the action it names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/actions/key_binding.hpp"

namespace ui {

class Keymap {
  public:
    // Appends `bindings`, in their order, after every binding added before.
    void add_bindings(std::vector<KeyBinding> bindings);
    std::span<const KeyBinding> bindings() const { return bindings_; }
    // Grows with every add_bindings call.
    std::uint64_t version() const { return version_; }

    struct Ranked {
        std::vector<const KeyBinding*> matched;  // best first
        bool pending = false;                    // some binding waits for more chords
    };
    Ranked bindings_for_input(std::span<const Keystroke> typed,
                              std::span<const KeyContext> context_chain) const;

    // The bindings of `action`'s type, in the order added (for showing a command's shortcut).
    std::vector<const KeyBinding*> bindings_for_action(const Action& action) const;

  private:
    enum class Kind : std::uint8_t { Action, Disable, Unbind };
    Kind kind_of(std::size_t index) const { return kinds_[index]; }

    std::vector<KeyBinding> bindings_;
    std::vector<Kind> kinds_;  // per binding, decided by the action's identity when added
    std::uint64_t version_ = 0;
};

}  // namespace ui
