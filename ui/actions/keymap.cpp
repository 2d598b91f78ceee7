/*
 * Stores key bindings next to a small tag for each, and finds which of them the typed chords
 * select in a context chain. A lookup collects the full matches with their depths, sorts them best
 * first, then walks that order so the two built-in actions can stop it or filter what follows.
 * Results point into the stored vector, so they must be used before the next add_bindings call,
 * which may reallocate it.
 */
#include "ui/actions/keymap.hpp"

#include <algorithm>

#include "ui/actions/builtin_actions.hpp"

namespace ui {

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
    bindings_.reserve(bindings_.size() + bindings.size());
    for (KeyBinding& binding : bindings) {
        // Read before the move further down, which takes the binding's contents away.
        const ActionTypeId type = binding.action().type_id();
        // Pushed in step with bindings_, so one index serves both vectors.
        kinds_.push_back(type == action_type_id<NoAction> ? Kind::Disable
                         : type == action_type_id<Unbind> ? Kind::Unbind
                                                          : Kind::Action);
        bindings_.push_back(std::move(binding));
    }
    ++version_;
}

Keymap::Ranked Keymap::bindings_for_input(std::span<const Keystroke> typed,
                                          std::span<const KeyContext> context_chain) const {
    struct Candidate {
        std::size_t depth;
        std::size_t index;
    };
    Ranked ranked;
    std::vector<Candidate> candidates;
    for (std::size_t index = 0; index < bindings_.size(); ++index) {
        const KeyBinding& binding = bindings_[index];
        const KeyBinding::Match match = binding.match(typed);
        if (match == KeyBinding::Match::None) {
            continue;
        }
        // Without a predicate the depth ties with the deepest possible one. It is 0 for an empty
        // chain, which the optional keeps apart from having no depth.
        const auto depth = binding.predicate() ? binding.predicate()->depth(context_chain)
                                               : std::optional<std::size_t>(context_chain.size());
        if (!depth) {
            continue;
        }
        // Tested after the depth, so a longer binding waits only where its predicate holds.
        if (match == KeyBinding::Match::Pending) {
            ranked.pending = true;
            continue;
        }
        candidates.push_back({*depth, index});
    }
    // Indexes are unique, so no two candidates compare equal and an unstable sort still gives one
    // fixed order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    });
    std::vector<std::string_view> unbound;
    for (const Candidate& candidate : candidates) {
        const KeyBinding& binding = bindings_[candidate.index];
        const Kind kind = kind_of(candidate.index);
        if (kind == Kind::Disable) {
            break;
        }
        if (kind == Kind::Unbind) {
            // The tag came from the action's type id, which makes this cast valid. Bindings
            // already placed in matched keep their place.
            unbound.push_back(static_cast<const Unbind&>(binding.action()).action_name());
            continue;
        }
        if (std::find(unbound.begin(), unbound.end(), binding.action().name()) != unbound.end()) {
            continue;
        }
        ranked.matched.push_back(&binding);
    }
    return ranked;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(const Action& action) const {
    std::vector<const KeyBinding*> found;
    for (const KeyBinding& binding : bindings_) {
        if (binding.action().equals(action)) {
            found.push_back(&binding);
        }
    }
    return found;
}

}  // namespace ui
