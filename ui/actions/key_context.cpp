/*
 * Parses key contexts and predicates, and works out how deep in a context chain a predicate
 * applies. Both parsers scan the text once with a cursor and return an error quoting the whole
 * text at the first character that does not fit. `depth` tries one length after another through
 * `holds`, which tests the terms in order and stops at the first that fails.
 */
#include "ui/actions/key_context.hpp"

#include <algorithm>

namespace ui {

namespace {

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

// --- KeyContext -----------------------------------------------------------------------------------

std::expected<KeyContext, KeyContextError> KeyContext::parse(std::string_view text) {
    KeyContext context;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_space(text[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && is_identifier_char(text[at])) {
            ++at;
        }
        // No progress means the character is neither space nor identifier. In "a-b" the first pass
        // adds "a", and the next stops here on "-". Blank text never gets this far and gives an
        // empty context.
        if (at == start) {
            return std::unexpected(KeyContextError{"unexpected \"" + std::string(1, text[at]) +
                                                   "\" in the key context " + quoted(text)});
        }
        context.add(text.substr(start, at - start));
    }
    return context;
}

void KeyContext::add(std::string_view identifier) {
    // Duplicates are dropped and first-seen order is kept. Equality compares that order, so "a b"
    // and "b a" are different contexts.
    if (!contains(identifier)) {
        identifiers_.emplace_back(identifier);
    }
}

bool KeyContext::contains(std::string_view identifier) const {
    return std::find(identifiers_.begin(), identifiers_.end(), identifier) != identifiers_.end();
}

// --- KeyContextPredicate --------------------------------------------------------------------------

std::expected<KeyContextPredicate, KeyContextError> KeyContextPredicate::parse(std::string_view text) {
    KeyContextPredicate predicate;
    std::size_t at = 0;
    const auto skip_space = [&] {
        while (at < text.size() && is_space(text[at])) {
            ++at;
        }
    };
    const auto fail = [&](std::string what) {
        return std::unexpected(
            KeyContextError{std::move(what) + " in the key-context predicate " + quoted(text)});
    };
    while (true) {
        skip_space();
        Term term;
        // One "!" is taken, and it must touch its identifier: "!!A" and "! A" both fail at the
        // test below.
        if (at < text.size() && text[at] == '!') {
            term.negated = true;
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && is_identifier_char(text[at])) {
            ++at;
        }
        // Running out of text here covers both an empty predicate and a dangling "A &&".
        if (at == start) {
            return at < text.size() ? fail("unexpected \"" + std::string(1, text[at]) + "\"")
                                    : fail("an identifier is missing");
        }
        term.identifier = std::string(text.substr(start, at - start));
        predicate.terms_.push_back(std::move(term));
        skip_space();
        // The only successful exit comes after a term was stored, so a parsed predicate has at
        // least one term.
        if (at == text.size()) {
            return predicate;
        }
        if (text.substr(at, 2) != "&&") {
            return fail("unexpected \"" + std::string(1, text[at]) + "\"");
        }
        at += 2;
    }
}

bool KeyContextPredicate::holds(std::span<const KeyContext> chain, std::size_t length) const {
    for (const Term& term : terms_) {
        // This branch ignores `length`, so a context deeper than the length being tried can still
        // veto the predicate.
        if (term.negated) {
            const bool anywhere = std::any_of(
                chain.begin(), chain.end(), [&](const KeyContext& c) { return c.contains(term.identifier); });
            if (anywhere) {
                return false;
            }
            continue;
        }
        // Length 0 has no last context, so an identifier without "!" fails there. `length` must
        // not exceed the chain's size.
        if (length == 0 || !chain[length - 1].contains(term.identifier)) {
            return false;
        }
    }
    return true;
}

std::optional<std::size_t> KeyContextPredicate::depth(std::span<const KeyContext> chain) const {
    // The decrement follows the comparison, so a chain of 2 tries 2, 1 and 0 without wrapping. For
    // the chain Pane, Editor, the predicate "Pane" fails at 2 and gives 1, while "Pane && !Editor"
    // gives none. Negations alone do not depend on length, so they hold at the full size or not at
    // all.
    for (std::size_t length = chain.size() + 1; length-- > 0;) {
        if (holds(chain, length)) {
            return length;
        }
    }
    return std::nullopt;
}

std::string KeyContextPredicate::to_string() const {
    std::string text;
    // Terms keep their order and duplicates; only spacing is normalised, so "A&&!B" becomes "A &&
    // !B", which parses back to an equal predicate.
    for (const Term& term : terms_) {
        if (!text.empty()) {
            text += " && ";
        }
        if (term.negated) {
            text += '!';
        }
        text += term.identifier;
    }
    return text;
}

}  // namespace ui
