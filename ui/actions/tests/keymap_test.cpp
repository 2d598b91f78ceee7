// Keystrokes, key contexts and predicates, bindings and the keymap's ranking.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ui/actions/builtin_actions.hpp"
#include "ui/actions/key_binding.hpp"
#include "ui/actions/keymap.hpp"

namespace keymap_test {
// Leaves out the final semicolon, so each use supplies it. Every use makes a distinct type, and
// its name is what the ranking tests compare.
#define UNIT_ACTION(Type, Name)                        \
    struct Type {                                      \
        static constexpr std::string_view name = Name; \
    }
UNIT_ACTION(Copy, "vemo_text_input::Copy");
UNIT_ACTION(Newline, "code_editor::Newline");
UNIT_ACTION(Confirm, "code_editor::ConfirmCompletion");
UNIT_ACTION(NextStop, "code_editor::NextSnippetStop");
UNIT_ACTION(Indent, "code_editor::Indent");
UNIT_ACTION(FocusNext, "vemo_focus::FocusNext");
UNIT_ACTION(Delete, "vemo_text_input::Delete");
UNIT_ACTION(DeleteSelection, "flow::DeleteSelection");
UNIT_ACTION(AddCursorAbove, "code_editor::AddCursorAbove");
UNIT_ACTION(MoveTabUp, "dock::MoveTabToGroupUp");
UNIT_ACTION(CloseTab, "dock::CloseTab");
UNIT_ACTION(ToggleMaximize, "dock::ToggleMaximize");
UNIT_ACTION(ZoomIn, "flow::ZoomIn");
#undef UNIT_ACTION
}  // namespace keymap_test

namespace ui {
namespace {

using namespace keymap_test;

// A text, and what it reads back as once parsed or the error it answers.
struct ParseCase {
    // Shown by SCOPED_TRACE on a failure, so the failing row can be told from the others.
    const char* text;
    const char* canonical;  // nullptr: does not parse
    const char* error = "";
};

// Works for any parser whose result has has_value, an error with a message, and a value with
// to_string; chords and predicates both go through it.
template <class Parse>
void expect_parses(std::span<const ParseCase> cases, Parse parse) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse(c.text);
        if (c.canonical == nullptr) {
            // ASSERT leaves this function at once, so error() is not read from a result that holds
            // a value. The rows after it are then not checked.
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        EXPECT_EQ(parsed->to_string(), c.canonical);
    }
}

// --- Keystrokes -----------------------------------------------------------------------------------

TEST(Keystroke, ParsesChordsAndRejectsUnknownKeys) {
    // Accepted rows give the text in canonical form, so "secondary" comes back as "ctrl" and
    // "shift-ctrl-pageup" with its modifiers reordered. In the rejected rows the message quotes
    // the key and the chord as written.
    const ParseCase cases[] = {
        {"secondary-c", "ctrl-c"},
        {"ctrl-c", "ctrl-c"},
        {"Control-C", "ctrl-c"},  // words and letters in any case
        {"shift-ctrl-pageup", "ctrl-shift-pageup"},
        {"secondary-alt-enter", "ctrl-alt-enter"},
        {"alt-shift-n", "alt-shift-n"},
        {"super-fn-f12", "super-fn-f12"},
        {"-", "-"},
        {"+", "+"},
        {"=", "="},
        {"ctrl--", "ctrl--"},
        {"secondary-=", "ctrl-="},
        {"shift-1", "shift-1"},
        {"\\", "\\"},
        {"secondary-\\", "ctrl-\\"},
        {"f1", "f1"},
        {"f24", "f24"},
        {"back", "back"},
        {"forward", "forward"},
        {"alt-left", "alt-left"},
        {"space", "space"},
        {"", nullptr, "an empty keystroke"},
        {"ctrl-", nullptr, "no key after the modifiers in \"ctrl-\""},
        {"f25", nullptr, "unknown key \"f25\" in \"f25\""},
        {"f0", nullptr, "unknown key \"f0\" in \"f0\""},
        {"hyper-a", nullptr,
         "unknown key \"hyper-a\" in \"hyper-a\""},  // not a modifier: all of it is the key
        {"ctrl-return", nullptr, "unknown key \"return\" in \"ctrl-return\""},
        {"ctrl-ab", nullptr, "unknown key \"ab\" in \"ctrl-ab\""},
    };
    expect_parses(cases, [](const char* text) { return Keystroke::parse(text); });
}

// "secondary-k secondary-shift-z" splits at the blank into two chords, each parsed alone with its
// own modifiers.
TEST(Keystroke, SequencesSplitAtWhiteSpace) {
    const auto two = parse_keystrokes("secondary-k secondary-shift-z");
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].to_string(), "ctrl-k");
    EXPECT_EQ((*two)[1].to_string(), "ctrl-shift-z");
    // Blanks alone hold no chord, which is an error and not an empty sequence.
    EXPECT_FALSE(parse_keystrokes("   ").has_value());
    // The message quotes only the chord that failed; the valid "ctrl-k" before it does not appear.
    EXPECT_EQ(parse_keystrokes("ctrl-k bogus").error().message, "unknown key \"bogus\" in \"bogus\"");
}

TEST(Keystroke, MatchesTypedEventsByKeyOrByProducedText) {
    // Dereferences the result without a check, so it may be given only texts that parse.
    const auto chord = [](const char* text) { return *Keystroke::parse(text); };
    // Shift+= on a US layout produces "+".
    const Keystroke shift_equals{{.shift = true}, "=", "+"};
    // Equal key and modifiers are enough here, without the produced text. The next line succeeds
    // through the produced "+" once shift is dropped from the event. The bare "=" fails both ways:
    // shift is missing from it, and the text is "+".
    EXPECT_TRUE(chord("shift-=").matches(shift_equals));
    EXPECT_TRUE(chord("+").matches(shift_equals));
    EXPECT_FALSE(chord("=").matches(shift_equals));
    // Without produced text only the exact comparison can succeed, so a missing or an extra
    // modifier is enough to fail.
    const Keystroke ctrl_c{{.control = true}, "c", std::nullopt};
    EXPECT_TRUE(chord("secondary-c").matches(ctrl_c));
    EXPECT_FALSE(chord("ctrl-shift-c").matches(ctrl_c));
    EXPECT_FALSE(chord("c").matches(ctrl_c));
}

// --- Key contexts and predicates ------------------------------------------------------------------

std::vector<KeyContext> chain(std::initializer_list<const char*> contexts) {
    // Builds a chain from the root to the focused element, one text per element. A text may hold
    // several identifiers, as in "CodeEditor showing_completions", and must parse, since the
    // result is dereferenced unchecked.
    std::vector<KeyContext> result;
    for (const char* text : contexts) {
        result.push_back(*KeyContext::parse(text));
    }
    return result;
}

TEST(KeyContextPredicate, ParsesIdentifiersNegationsAndConjunctions) {
    // Only "&&" and a single "!" before an identifier are accepted. Spacing is normalised on
    // output, so "A&&!B" comes back as "A && !B". Errors tell a missing identifier at the end from
    // a character or word that does not fit.
    const ParseCase cases[] = {
        {"Router", "Router"},
        {"showing_completions", "showing_completions"},
        {"FlowPane && !VemoTextInput && !CodeEditor", "FlowPane && !VemoTextInput && !CodeEditor"},
        {"A&&!B", "A && !B"},
        {"  A  ", "A"},
        {"", nullptr, "an identifier is missing in the key-context predicate \"\""},
        {"A &&", nullptr, "an identifier is missing in the key-context predicate \"A &&\""},
        {"A || B", nullptr, "unexpected \"|\" in the key-context predicate \"A || B\""},
        {"!!A", nullptr, "unexpected \"!\" in the key-context predicate \"!!A\""},
        {"A B", nullptr, "unexpected \"B\" in the key-context predicate \"A B\""},
        {"A & B", nullptr, "unexpected \"&\" in the key-context predicate \"A & B\""},
    };
    expect_parses(cases, [](const char* text) { return KeyContextPredicate::parse(text); });
}

TEST(KeyContextPredicate, DepthIsTheLongestChainForWhichItHolds) {
    struct Case {
        const char* predicate;
        std::vector<KeyContext> chain;
        std::optional<std::size_t> depth;
    };
    // "Dock" in {Dock, CodeEditor} fails at length 2, where CodeEditor is last, and holds at
    // length 1, so its depth is 1. Identifiers joined by "&&" must belong to the same element,
    // which is why the split chain gives none. "!Modal" on an empty chain gives 0, which is a
    // depth and differs from nullopt.
    const Case cases[] = {
        {"Dock", chain({"Dock"}), 1},
        {"Dock", chain({"Dock", "CodeEditor"}), 1},
        {"CodeEditor", chain({"Dock", "CodeEditor"}), 2},
        {"Router", chain({"Dock", "CodeEditor"}), std::nullopt},
        {"Router", {}, std::nullopt},
        // Two identifiers of one element.
        {"showing_completions", chain({"CodeEditor showing_completions"}), 1},
        {"CodeEditor && showing_completions", chain({"CodeEditor showing_completions"}), 1},
        {"CodeEditor && showing_completions", chain({"CodeEditor", "showing_completions"}), std::nullopt},
        // "!" looks at the whole chain, whichever length is tried.
        {"FlowPane && !VemoTextInput", chain({"FlowPane"}), 1},
        {"FlowPane && !VemoTextInput", chain({"FlowPane", "VemoTextInput"}), std::nullopt},
        {"FlowPane && !VemoTextInput", chain({"FlowPane", "Other"}), 1},
        {"!Modal", chain({"A", "B"}), 2},
        {"!Modal", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        EXPECT_EQ(KeyContextPredicate::parse(c.predicate)->depth(c.chain), c.depth);
    }
}

// --- Bindings ---------------------------------------------------------------------------------------

TEST(KeyBinding, ParsesThePredicateBeforeTheKeystrokes) {
    // Both texts are bad, and the predicate's message is the one returned, which shows the order
    // of parsing.
    const auto both_bad = KeyBinding::parse("bogus", boxed_action<Copy>(), "A ||");
    ASSERT_FALSE(both_bad.has_value());
    EXPECT_EQ(both_bad.error().message, "unexpected \"|\" in the key-context predicate \"A ||\"");
    const auto bad_keys = KeyBinding::parse("ctrl-bogus", boxed_action<Copy>(), "A");
    ASSERT_FALSE(bad_keys.has_value());
    // The chord's own message is wrapped in one that quotes the whole keystroke text, so a
    // sequence can be found in its source.
    EXPECT_EQ(bad_keys.error().message,
              "the keystrokes \"ctrl-bogus\" do not parse: unknown key \"bogus\" in \"ctrl-bogus\"");
    const KeyBinding copy = new_default_binding<Copy>("secondary-c", "VemoTextInput");
    const KeyBinding copied = copy;
    // Compares what predicate() returns and not the parsed contents, so a second parse of the same
    // text would not pass.
    EXPECT_EQ(copied.predicate(), copy.predicate());  // shared, not parsed again
    EXPECT_EQ(copied.predicate()->to_string(), "VemoTextInput");
    EXPECT_TRUE(copied.action().equals(copy.action()));
}

TEST(KeyBindingDeathTest, ABuiltInTextThatDoesNotParseStopsTheProgramNamingIt) {
    // The expected text is read as a regular expression, hence the escaped parentheses. "cc" is no
    // key name, so the keystrokes fail to parse.
    EXPECT_DEATH(
        new_default_binding<Copy>("secondary-cc", "VemoTextInput"),
        "a built-in key binding \\(\"secondary-cc\" for vemo_text_input::Copy\\) is broken: the keystrokes "
        "\"secondary-cc\" do not parse");
    // The keystrokes are valid here and the predicate ends after "&&", so this covers the other
    // text a built-in binding can get wrong.
    EXPECT_DEATH(
        new_default_binding<Copy>("secondary-c", "VemoTextInput &&"),
        "\"secondary-c\" for vemo_text_input::Copy.*an identifier is missing in the key-context predicate");
}

// --- Ranking ------------------------------------------------------------------------------------------

std::vector<Keystroke> typed(const char* text) {
    // Typed strokes made from text carry no key_char, so they match by key and modifiers alone.
    // Tests of produced text build their strokes by hand.
    std::vector<Keystroke> strokes = *parse_keystrokes(text);
    return strokes;
}

// Keeps the ranked order. The pointers it follows lead into the keymap, which therefore has to be
// alive and unchanged since the lookup.
std::vector<std::string_view> names(const Keymap::Ranked& ranked) {
    std::vector<std::string_view> result;
    for (const KeyBinding* binding : ranked.matched) {
        result.push_back(binding->action().name());
    }
    return result;
}

using Names = std::vector<std::string_view>;

TEST(Keymap, RanksByDepthThenByOrderAddedLaterFirst) {
    // The four calls give indexes 0 to 8: Newline, Indent, AddCursorAbove, Confirm for enter,
    // Confirm for tab, NextStop, FocusNext, MoveTabUp, CloseTab. The expected orders below follow
    // from these indexes and the depths.
    Keymap keymap;
    keymap.add_bindings({
        new_default_binding<Newline>("enter", "CodeEditor"),
        new_default_binding<Indent>("tab", "CodeEditor"),
        new_default_binding<AddCursorAbove>("ctrl-alt-up", "CodeEditor"),
    });
    keymap.add_bindings({
        new_default_binding<Confirm>("enter", "showing_completions"),
        new_default_binding<Confirm>("tab", "showing_completions"),
        new_default_binding<NextStop>("tab", "in_snippet"),
    });
    keymap.add_bindings({new_default_binding<FocusNext>("tab")});
    keymap.add_bindings({
        new_default_binding<MoveTabUp>("secondary-alt-up", "Dock"),
        new_default_binding<CloseTab>("secondary-w", "Dock"),
    });
    ASSERT_EQ(keymap.bindings().size(), 9u);
    // Index 3 is the first binding of the second call, so this checks that a call appends after
    // the earlier ones.
    EXPECT_EQ(keymap.bindings()[3].action().name(), "code_editor::ConfirmCompletion");

    // Both identifiers sit on one element, so both enter bindings have depth 1 and the order added
    // decides: Confirm at 3 comes before Newline at 0.
    const auto editor = chain({"CodeEditor showing_completions"});
    EXPECT_EQ(names(keymap.bindings_for_input(typed("enter"), editor)),
              (Names{"code_editor::ConfirmCompletion", "code_editor::Newline"}));
    // The context-free binding has the whole chain's depth and was added later.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("tab"), editor)),
              (Names{"vemo_focus::FocusNext", "code_editor::ConfirmCompletion", "code_editor::Indent"}));
    const auto snippet = chain({"CodeEditor showing_completions in_snippet"});
    // All four have depth 1, so they appear by falling index: 6, 5, 4, 1.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("tab"), snippet)),
              (Names{"vemo_focus::FocusNext", "code_editor::NextSnippetStop",
                     "code_editor::ConfirmCompletion", "code_editor::Indent"}));
    // An editor inside a dock: the editor's binding is deeper.
    const auto docked = chain({"Dock", "CodeEditor"});
    // AddCursorAbove has depth 2 and index 2, MoveTabUp depth 1 and index 7. Depth is compared
    // first, so being added later does not help MoveTabUp.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-alt-up"), docked)),
              (Names{"code_editor::AddCursorAbove", "dock::MoveTabToGroupUp"}));
    EXPECT_EQ(names(keymap.bindings_for_input(typed("secondary-w"), docked)), (Names{"dock::CloseTab"}));
    // Outside every context only the context-free binding matches.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("tab"), {})), (Names{"vemo_focus::FocusNext"}));
    // Newline and Confirm both need a context, and an empty chain offers none.
    EXPECT_TRUE(keymap.bindings_for_input(typed("enter"), {}).matched.empty());
}

TEST(Keymap, NegationsLookAtTheWholeChain) {
    Keymap keymap;
    keymap.add_bindings({new_default_binding<Delete>("delete", "VemoTextInput")});
    keymap.add_bindings(
        {new_default_binding<DeleteSelection>("delete", "FlowPane && !VemoTextInput && !CodeEditor"),
         new_default_binding<DeleteSelection>("backspace", "FlowPane && !VemoTextInput && !CodeEditor")});
    // Delete holds at depth 2. DeleteSelection would hold for the shorter chain {FlowPane}, but
    // its negation still sees VemoTextInput in the whole chain, so it is no candidate.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("delete"), chain({"FlowPane", "VemoTextInput"}))),
              (Names{"vemo_text_input::Delete"}));
    // With FlowPane alone both negations hold, and now Delete has no depth, so the two bindings
    // change places.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("delete"), chain({"FlowPane"}))),
              (Names{"flow::DeleteSelection"}));
    EXPECT_EQ(names(keymap.bindings_for_input(typed("backspace"), chain({"FlowPane"}))),
              (Names{"flow::DeleteSelection"}));
}

TEST(Keymap, TwoChordSequencesArePendingUntilTheSecondChord) {
    Keymap keymap;
    keymap.add_bindings({new_default_binding<ToggleMaximize>("secondary-k m", "Dock"),
                         new_default_binding<CloseTab>("secondary-k secondary-z", "Dock")});
    const auto dock = chain({"Dock"});
    // One typed chord is the start of both two-chord bindings, so neither is matched and both only
    // set pending.
    const Keymap::Ranked first = keymap.bindings_for_input(typed("ctrl-k"), dock);
    EXPECT_TRUE(first.pending);
    EXPECT_TRUE(first.matched.empty());
    // The lookup keeps no state between calls, so the second step passes both chords from the
    // start. The other binding differs in its second chord and drops out.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-k m"), dock)), (Names{"dock::ToggleMaximize"}));
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-k ctrl-z"), dock)), (Names{"dock::CloseTab"}));
    // Outside the context nothing waits.
    EXPECT_FALSE(keymap.bindings_for_input(typed("ctrl-k"), {}).pending);
}

TEST(Keymap, ProducedTextMatchesBareSymbolBindings) {
    Keymap keymap;
    // The indexes are 0 for "=", 1 for "+" and 2 for "shift-=".
    keymap.add_bindings({new_default_binding<ZoomIn>("="), new_default_binding<ZoomIn>("+"),
                         new_default_binding<ZoomIn>("shift-=")});
    // Written out by hand because parsing a text leaves key_char unset, and "+" can match only
    // through it.
    const std::vector<Keystroke> shift_equals{Keystroke{{.shift = true}, "=", "+"}};
    const Keymap::Ranked ranked = keymap.bindings_for_input(shift_equals, {});
    ASSERT_EQ(ranked.matched.size(), 2u);
    // Compares addresses, since all three bindings have the same action and names could not tell
    // them apart. Both matches have depth 0, so the later index 2 comes first; index 0 does not
    // match.
    EXPECT_EQ(ranked.matched[0], &keymap.bindings()[2]);
    EXPECT_EQ(ranked.matched[1], &keymap.bindings()[1]);
}

TEST(Keymap, NoActionAndUnbindTurnOffWhatRanksBelowThem) {
    Keymap keymap;
    // In order added: Copy 0, Newline 1, Indent 2, then Unbind 3 and NoAction 4. All use the same
    // chord, so the chain alone decides which take part and how they rank.
    keymap.add_bindings({new_default_binding<Copy>("ctrl-c"), new_default_binding<Newline>("ctrl-c"),
                         new_default_binding<Indent>("ctrl-c", "Editor")});
    keymap.add_bindings({KeyBinding::make("ctrl-c", unbind_action("vemo_text_input::Copy"), "Panel")});
    keymap.add_bindings({KeyBinding::make("ctrl-c", boxed_action<NoAction>(), "Modal")});
    // Nothing special in force.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-c"), chain({"Editor"}))),
              (Names{"code_editor::Indent", "code_editor::Newline", "vemo_text_input::Copy"}));
    // Focus on a panel inside an editor: Copy is unbound; the rest stays.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-c"), chain({"Editor", "Panel"}))),
              (Names{"code_editor::Newline", "code_editor::Indent"}));
    // Focus on a modal: everything ranked below its NoAction is off.
    EXPECT_TRUE(keymap.bindings_for_input(typed("ctrl-c"), chain({"Editor", "Modal"})).matched.empty());
    // An editor inside the modal: the modal's binding is shallower than the rest, which stay.
    EXPECT_EQ(names(keymap.bindings_for_input(typed("ctrl-c"), chain({"Modal", "Editor"}))),
              (Names{"code_editor::Indent", "code_editor::Newline", "vemo_text_input::Copy"}));
    // This lookup takes no context and ignores ranking, so the Unbind does not hide Copy's
    // binding. The Unbind is not counted either, because its own action is of another type.
    EXPECT_EQ(keymap.bindings_for_action(*boxed_action<Copy>()).size(), 1u);
}

}  // namespace
}  // namespace ui
