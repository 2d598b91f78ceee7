#pragma once

// Key contexts and the predicates that bindings are scoped by.
//
// An element may declare a key context: one or more identifiers ("Dock", "CodeEditor
// showing_completions"). The contexts of the focused element and of its ancestors, from the window's
// root down, form the context chain of a key press.
//
// A predicate is one identifier, or identifiers joined by "&&", each optionally preceded by "!":
// "FlowPane && !VemoTextInput && !CodeEditor". Identifiers are letters, digits and "_". Evaluated for
// the first `length` contexts of a chain: an identifier holds when the last of those contexts carries
// it; "!" before an identifier holds when no context of the whole chain carries it; "&&" holds when
// both sides hold for the same length.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct KeyContextError {
    std::string message;
    bool operator==(const KeyContextError&) const = default;
};

class KeyContext {
  public:
    KeyContext() = default;
    // Identifiers separated by white space.
    static std::expected<KeyContext, KeyContextError> parse(std::string_view text);

    void add(std::string_view identifier);
    bool contains(std::string_view identifier) const;
    bool empty() const { return identifiers_.empty(); }
    const std::vector<std::string>& identifiers() const { return identifiers_; }
    bool operator==(const KeyContext&) const = default;

  private:
    std::vector<std::string> identifiers_;
};

class KeyContextPredicate {
  public:
    static std::expected<KeyContextPredicate, KeyContextError> parse(std::string_view text);

    // Whether it holds for chain[0, length), negations tested against the whole chain.
    bool holds(std::span<const KeyContext> chain, std::size_t length) const;
    // The binding depth: the greatest length (whole chain first, then ever shorter) for which it
    // holds; none when it holds for none.
    std::optional<std::size_t> depth(std::span<const KeyContext> chain) const;
    // The canonical text: "A && !B".
    std::string to_string() const;
    bool operator==(const KeyContextPredicate&) const = default;

  private:
    struct Term {
        std::string identifier;
        bool negated = false;
        bool operator==(const Term&) const = default;
    };
    std::vector<Term> terms_;  // joined by "&&"
};

}  // namespace ui
