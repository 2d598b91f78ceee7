/*
 * Checks the default key bindings as data, without a running keymap: how many lists there are,
 * which contexts they use, which actions they reach and in what order the bindings stand. Most
 * tests flatten the lists with all_bindings(), which keeps their order, and then group the result
 * by context, keystroke or action. That order matters because a later binding outranks an earlier
 * one for the same keystroke, so moving a row or a list can break a test even when no binding is
 * lost. The expected tables are written by hand and have to change together with the bindings.
 */
#include "vemo_ui/src/actions/default_keymap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemo_ui::actions {
namespace {

// A printable key for bindings that have no context, so that they can be counted and compared next
// to the named contexts.
constexpr std::string_view kNoContext = "(none)";

std::string_view context_of(const DefaultBinding& binding) {
    return binding.context.value_or(kNoContext);
}

// Takes the part before the first "::", so "dock::CloseTab" gives "dock".
std::string_view action_namespace(std::string_view name) {
    return name.substr(0, name.find("::"));
}

// Joins the lists in the order default_binding_lists() gives them, and keeps the row order within
// each. The tests on state flags and on actions with several keystrokes depend on this order.
std::vector<DefaultBinding> all_bindings() {
    std::vector<DefaultBinding> all;
    for (const DefaultBindingList& list : default_binding_lists()) {
        all.insert(all.end(), list.bindings.begin(), list.bindings.end());
    }
    return all;
}

// "secondary" is Control on Windows, so "secondary-c" and "ctrl-c" are one keystroke. The tables write
// modifiers in one fixed order, so replacing the word is enough to compare them.
std::string as_windows_keystroke(std::string_view keystrokes) {
    std::string text(keystrokes);
    for (std::size_t at = text.find("secondary-"); at != std::string::npos;
         at = text.find("secondary-", at)) {
        // 10 is the length of "secondary-". "secondary-k secondary-0" becomes "ctrl-k secondary-0"
        // and then "ctrl-k ctrl-0"; searching on from the same position is enough, since the
        // inserted "ctrl-" cannot hold another match.
        text.replace(at, 10, "ctrl-");
    }
    return text;
}

TEST(DefaultKeymap, NineListsReachTheKeymapFromSevenSteps) {
    std::vector<std::pair<std::string_view, std::size_t>> lists;
    for (const DefaultBindingList& list : default_binding_lists()) {
        lists.emplace_back(list.step, list.bindings.size());
    }
    // Comparing vectors pins the order of the lists as well as their sizes. Two steps supply two
    // lists each, which is how seven steps give nine lists, and the sizes add up to 216.
    const std::vector<std::pair<std::string_view, std::size_t>> expected{
        {"register_text_input_bindings", 21},  {"register_text_input_bindings", 14},
        {"register_markdown_bindings", 3},     {"register_code_editor_bindings", 82},
        {"register_code_editor_bindings", 17}, {"register_focus_bindings", 2},
        {"register_dock_bindings", 38},        {"register_file_explorer_bindings", 16},
        {"register_flow_bindings", 23},
    };
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(all_bindings().size(), 216u);
}

TEST(DefaultKeymap, CountsBindingsPerContext) {
    std::map<std::string_view, std::size_t> counts;
    for (const DefaultBinding& binding : all_bindings()) {
        ++counts[context_of(binding)];
    }
    // The seven editor contexts, from CodeEditor to showing_code_actions, add up to 99, the 82 and
    // 17 rows of the code editor's two lists. VemoTextInput's 35 are likewise its lists of 21 and
    // 14.
    const std::map<std::string_view, std::size_t> expected{
        {"VemoTextInput", 35},
        {"VemoMarkdown", 3},
        {"CodeEditor", 76},
        {"CodeEditorFind", 8},
        {"CodeEditorReplace", 2},
        {"in_snippet", 2},
        {"showing_signatures", 2},
        {"showing_completions", 6},
        {"showing_code_actions", 3},
        {kNoContext, 2},
        {"Dock", 38},
        {"FileExplorer", 16},
        {"FlowPane && !VemoTextInput && !CodeEditor", 23},
    };
    EXPECT_EQ(counts, expected);
}

TEST(DefaultKeymap, EveryListBindsOneContextExceptTheCodeEditorsFirst) {
    for (const DefaultBindingList& list : default_binding_lists()) {
        // The code editor's first list, which mixes several contexts, is recognised by its length
        // alone. If its row count changes, this number must change with it, or the list will be
        // held to a single context and fail.
        if (list.bindings.size() == 82) {
            continue;
        }
        SCOPED_TRACE(list.step);
        for (const DefaultBinding& binding : list.bindings) {
            // The contexts are compared as optionals, so the focus list passes because two empty
            // ones are equal.
            EXPECT_EQ(binding.context, list.bindings.front().context) << binding.keystrokes;
        }
    }
}

TEST(DefaultKeymap, FourteenTwoChordBindingsAllOpenWithSecondaryK) {
    std::map<std::string_view, std::vector<std::string_view>> two_chord;
    for (const DefaultBinding& binding : all_bindings()) {
        SCOPED_TRACE(binding.keystrokes);
        const std::string_view keys = binding.keystrokes;
        // front() and back() below need a character to read, so an empty keystroke ends the test
        // here.
        ASSERT_FALSE(keys.empty());
        EXPECT_NE(keys.front(), ' ');
        EXPECT_NE(keys.back(), ' ');
        // Letters are written in lower case and Shift is spelled out, as in "secondary-shift-z",
        // so a capital would be a second spelling of the same key.
        EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        EXPECT_NE(keys, "secondary-k") << "secondary-k only opens a sequence";
        // A space separates the chords of a sequence, so no space means one chord and one space
        // means two.
        const auto spaces = std::count(keys.begin(), keys.end(), ' ');
        EXPECT_LE(spaces, 1);
        if (spaces == 1) {
            EXPECT_TRUE(keys.starts_with("secondary-k "));
            two_chord[context_of(binding)].push_back(keys);
        }
    }
    // CodeEditor's 2 and Dock's 12 sequences make the fourteen. The sequences within a context are
    // compared in binding order.
    const std::map<std::string_view, std::vector<std::string_view>> expected{
        {"CodeEditor", {"secondary-k secondary-0", "secondary-k secondary-j"}},
        {"Dock",
         {"secondary-k secondary-\\", "secondary-k left", "secondary-k right", "secondary-k up",
          "secondary-k down", "secondary-k m", "secondary-k =", "secondary-k f", "secondary-k o",
          "secondary-k shift-enter", "secondary-k secondary-z", "secondary-k secondary-shift-z"}},
    };
    EXPECT_EQ(two_chord, expected);
}

TEST(DefaultKeymap, NoKeystrokeIsBoundTwiceUnderOnePredicate) {
    std::set<std::pair<std::string_view, std::string>> seen;
    for (const DefaultBinding& binding : all_bindings()) {
        // emplace reports false when the pair is already present. "secondary-c" and "ctrl-c" in
        // one context both turn into "ctrl-c" and would collide, while "tab" under CodeEditor,
        // under in_snippet and with no context makes three different pairs.
        const bool inserted =
            seen.emplace(context_of(binding), as_windows_keystroke(binding.keystrokes)).second;
        EXPECT_TRUE(inserted) << binding.keystrokes << " twice under " << context_of(binding);
    }
}

TEST(DefaultKeymap, BindsEveryActionButTwo) {
    // Collects rows and not bindings, so an action with several keystrokes counts once.
    std::set<std::size_t> bound;
    for (const DefaultBinding& binding : all_bindings()) {
        bound.insert(binding.action.row());
    }
    std::vector<std::string_view> unbound;
    // Walks the table in row order, which is why the expected names below stand in catalogue
    // order.
    for (std::size_t row = 0; row < action_count; ++row) {
        if (!bound.contains(row)) {
            unbound.push_back(catalogue[row].name);
        }
    }
    EXPECT_EQ(unbound, (std::vector<std::string_view>{"file_explorer::CollapseAll",
                                                      "action_palette::ToggleActionPalette"}));
    EXPECT_EQ(bound.size(), 188u);
}

// Each widget's actions are bound only in that widget's contexts.
TEST(DefaultKeymap, ActionsStayInTheirWidgetsContexts) {
    // action_palette has no entry because its one action has no default binding. Giving it one
    // means adding its namespace and contexts here, or the lookup below ends the test.
    const std::map<std::string_view, std::set<std::string_view>> contexts_of_namespace{
        {"vemo_text_input", {"VemoTextInput"}},
        {"vemo_markdown", {"VemoMarkdown"}},
        {"code_editor",
         {"CodeEditor", "CodeEditorFind", "CodeEditorReplace", "in_snippet", "showing_signatures",
          "showing_completions", "showing_code_actions"}},
        {"vemo_focus", {kNoContext}},
        {"dock", {"Dock"}},
        {"file_explorer", {"FileExplorer"}},
        {"flow", {"FlowPane && !VemoTextInput && !CodeEditor"}},
    };
    for (const DefaultBinding& binding : all_bindings()) {
        const std::string_view space = action_namespace(binding.action.name());
        // Checked first because at() throws for a namespace that is not in the map.
        ASSERT_TRUE(contexts_of_namespace.contains(space)) << binding.action.name();
        EXPECT_TRUE(contexts_of_namespace.at(space).contains(context_of(binding)))
            << binding.keystrokes << " " << binding.action.name() << " under " << context_of(binding);
    }
}

// A state flag's binding is added after the editor's binding of the same keystroke, so that it ranks
// first while the flag is set on the editor's own context.
TEST(DefaultKeymap, StateFlagBindingsComeAfterTheEditorsOwn) {
    const std::set<std::string_view> flags{"in_snippet", "showing_signatures", "showing_completions",
                                           "showing_code_actions"};
    std::set<std::string_view> flagged_keys;
    std::size_t flag_bindings = 0;
    for (const DefaultBinding& binding : all_bindings()) {
        // One pass is enough to check the order: flag keystrokes are remembered as they come, and
        // an editor binding that appears later with the same keystroke fails. Indent's "tab" at
        // row 24 passes because NextSnippetStop's "tab" comes at row 70; the reverse order would
        // be caught.
        if (flags.contains(context_of(binding))) {
            flagged_keys.insert(binding.keystrokes);
            ++flag_bindings;
            continue;
        }
        // Bindings from other contexts are left out, so the later "tab" of vemo_focus::FocusNext,
        // which has no context, does not count as a conflict.
        if (context_of(binding) == "CodeEditor") {
            EXPECT_FALSE(flagged_keys.contains(binding.keystrokes)) << binding.keystrokes;
        }
    }
    // 2 for in_snippet, 2 for showing_signatures, 6 for showing_completions and 3 for
    // showing_code_actions. They share keystrokes, so the 13 bindings use seven different ones.
    EXPECT_EQ(flag_bindings, 13u);
    EXPECT_EQ(flagged_keys,
              (std::set<std::string_view>{"tab", "shift-tab", "down", "up", "ctrl-n", "ctrl-p", "enter"}));
}

TEST(DefaultKeymap, SomeActionsHaveSeveralKeystrokes) {
    std::map<std::string_view, std::vector<std::string_view>> keys_of;
    for (const DefaultBinding& binding : all_bindings()) {
        // Keystrokes are appended in binding order, so the expected lists below fix that order
        // too. One keystroke can stand twice in a list when two contexts bind it to the same
        // action, as "f3" does for code_editor::FindNext.
        keys_of[binding.action.name()].push_back(binding.keystrokes);
    }
    const struct {
        std::string_view action;
        std::vector<std::string_view> keystrokes;
    } cases[] = {
        {"code_editor::FindNext", {"f3", "secondary-g", "enter", "f3"}},
        {"code_editor::FindPrevious", {"shift-f3", "secondary-shift-g", "shift-enter", "shift-f3"}},
        {"code_editor::Backspace", {"backspace", "shift-backspace"}},
        {"code_editor::Newline", {"enter", "shift-enter"}},
        {"code_editor::Indent", {"tab", "secondary-]"}},
        {"code_editor::Outdent", {"shift-tab", "secondary-["}},
        {"code_editor::Copy", {"secondary-c", "ctrl-insert"}},
        {"code_editor::Cut", {"secondary-x", "shift-delete"}},
        {"code_editor::Paste", {"secondary-v", "shift-insert"}},
        {"code_editor::Redo", {"secondary-shift-z", "ctrl-y"}},
        {"code_editor::DuplicateLine", {"alt-shift-down", "secondary-shift-d"}},
        {"code_editor::SelectNextCompletion", {"down", "ctrl-n"}},
        {"code_editor::SelectPreviousCompletion", {"up", "ctrl-p"}},
        {"code_editor::ConfirmCompletion", {"enter", "tab"}},
        {"vemo_text_input::Copy", {"secondary-c", "ctrl-insert"}},
        {"vemo_text_input::Redo", {"secondary-shift-z", "ctrl-y"}},
        {"vemo_markdown::CopySelection", {"secondary-c", "ctrl-insert"}},
        {"vemo_focus::FocusNext", {"tab"}},
        {"vemo_focus::FocusPrevious", {"shift-tab"}},
        {"file_explorer::Delete", {"delete", "secondary-backspace"}},
        {"file_explorer::Redo", {"secondary-shift-z", "secondary-y"}},
        {"flow::ZoomIn", {"=", "+", "shift-="}},
        {"flow::ZoomOut", {"-"}},
        {"flow::DeleteSelection", {"delete", "backspace"}},
        {"dock::SplitRight", {"secondary-\\"}},
        {"dock::TogglePinTab", {"secondary-k shift-enter"}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.action);
        // operator[] adds an empty list for an action that was never bound, so a missing binding
        // shows up as a mismatch.
        EXPECT_EQ(keys_of[expected.action], expected.keystrokes);
    }
}

// The first and last row of every list, and the rows the ranking rules lean on.
TEST(DefaultKeymap, SampleRowsSitWhereTheyBelong) {
    const struct {
        // Counted from 0, unlike the row, to index lists directly; the trace message adds 1 so
        // that both read from 1 in a failure.
        std::size_t list;
        std::size_t row;  // from 1, as the tables count
        std::string_view keystrokes;
        std::string_view action;
        std::string_view context;
    } cases[] = {
        {0, 1, "backspace", "vemo_text_input::Backspace", "VemoTextInput"},
        {0, 21, "shift-down", "vemo_text_input::SelectDown", "VemoTextInput"},
        {1, 1, "ctrl-left", "vemo_text_input::WordLeft", "VemoTextInput"},
        {1, 14, "shift-delete", "vemo_text_input::Cut", "VemoTextInput"},
        {2, 1, "secondary-c", "vemo_markdown::CopySelection", "VemoMarkdown"},
        {2, 3, "ctrl-insert", "vemo_markdown::CopySelection", "VemoMarkdown"},
        {3, 1, "left", "code_editor::MoveLeft", "CodeEditor"},
        {3, 24, "tab", "code_editor::Indent", "CodeEditor"},
        {3, 46, "secondary-k secondary-0", "code_editor::FoldAll", "CodeEditor"},
        {3, 55, "enter", "code_editor::FindNext", "CodeEditorFind"},
        {3, 63, "enter", "code_editor::ReplaceNext", "CodeEditorReplace"},
        {3, 64, "secondary-alt-enter", "code_editor::ReplaceAll", "CodeEditorReplace"},
        {3, 70, "tab", "code_editor::NextSnippetStop", "in_snippet"},
        {3, 79, "tab", "code_editor::ConfirmCompletion", "showing_completions"},
        {3, 82, "enter", "code_editor::ConfirmCodeAction", "showing_code_actions"},
        {4, 1, "ctrl-left", "code_editor::MoveWordLeft", "CodeEditor"},
        {4, 17, "ctrl-h", "code_editor::FindReplace", "CodeEditor"},
        {5, 1, "tab", "vemo_focus::FocusNext", kNoContext},
        {5, 2, "shift-tab", "vemo_focus::FocusPrevious", kNoContext},
        {6, 1, "secondary-w", "dock::CloseTab", "Dock"},
        {6, 9, "secondary-\\", "dock::SplitRight", "Dock"},
        {6, 10, "secondary-k secondary-\\", "dock::SplitDown", "Dock"},
        {6, 38, "secondary-9", "dock::FocusGroup9", "Dock"},
        {7, 1, "alt-n", "file_explorer::NewFile", "FileExplorer"},
        {7, 16, "f5", "file_explorer::Refresh", "FileExplorer"},
        {8, 1, "delete", "flow::DeleteSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
        {8, 17, "shift-1", "flow::FitView", "FlowPane && !VemoTextInput && !CodeEditor"},
        {8, 23, "secondary-d", "flow::DuplicateSelection", "FlowPane && !VemoTextInput && !CodeEditor"},
    };
    const auto lists = default_binding_lists();
    for (const auto& expected : cases) {
        SCOPED_TRACE(testing::Message() << "list " << expected.list + 1 << " row " << expected.row);
        // These two checks guard the indexing below, so a list that has become too short fails its
        // case instead of being read past its end.
        ASSERT_LT(expected.list, lists.size());
        ASSERT_LE(expected.row, lists[expected.list].bindings.size());
        // Row 82 of a list with 82 rows becomes index 81, which is why the check above allows the
        // row to equal the size.
        const DefaultBinding& binding = lists[expected.list].bindings[expected.row - 1];
        EXPECT_EQ(binding.keystrokes, expected.keystrokes);
        EXPECT_EQ(binding.action.name(), expected.action);
        EXPECT_EQ(context_of(binding), expected.context);
    }
}

}  // namespace
}  // namespace vemo_ui::actions
