// The seven registration steps against the application's real keymap: what each step hands over,
// the order of the 216 bindings, and how the keymap ranks them.

#include "vemo_ui/src/actions/catalogue_registration.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/actions/default_keymap_data/focus_dock_file_explorer_flow.hpp"

#include "ui/actions/key_context.hpp"
#include "ui/actions/keystroke.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo_ui::actions {
namespace {

using Step = void (*)(ui::App&);

// The name is more than a label for failures: rows_of_step and lists_of_step compare it with the
// step field of the binding lists. It has to match that text exactly, since a name that matches no
// list selects no rows.
struct NamedStep {
    std::string_view name;
    Step step;
};

// In the order library initialisation calls them.
const NamedStep steps[] = {
    {"register_text_input_bindings", &register_text_input_bindings},
    {"register_markdown_bindings", &register_markdown_bindings},
    {"register_code_editor_bindings", &register_code_editor_bindings},
    {"register_focus_bindings", &register_focus_bindings},
    {"register_dock_bindings", &register_dock_bindings},
    {"register_file_explorer_bindings", &register_file_explorer_bindings},
    {"register_flow_bindings", &register_flow_bindings},
};

// Each call builds a separate application, so bindings registered for one step or test don't show
// up in another. The size and index checks below count on a keymap that starts without bindings.
std::unique_ptr<ui::App> new_app() {
    return std::make_unique<ui::App>(std::make_unique<ui::HeadlessPlatform>());
}

// Joins the rows of all lists tagged with this step, keeping the order of default_binding_lists()
// and of the rows within each list. The order matters because callers compare the result with the
// keymap index by index. An unknown step gives an empty vector.
std::vector<DefaultBinding> rows_of_step(std::string_view step) {
    std::vector<DefaultBinding> rows;
    for (const DefaultBindingList& list : default_binding_lists()) {
        if (list.step == step) {
            rows.insert(rows.end(), list.bindings.begin(), list.bindings.end());
        }
    }
    return rows;
}

// The number of lists, not rows, is what a step should add to the keymap's version, because a step
// may own several lists and hands over each in its own call.
std::size_t lists_of_step(std::string_view step) {
    std::size_t count = 0;
    for (const DefaultBindingList& list : default_binding_lists()) {
        count += list.step == step ? 1 : 0;
    }
    return count;
}

// A row without a context prints a placeholder, so the text for the plain tab binding is "tab ->
// vemo_focus::FocusNext in (none)".
std::string describe(const DefaultBinding& row) {
    return std::string(row.keystrokes) + " -> " + std::string(row.action.name()) + " in " +
           std::string(row.context.value_or("(none)"));
}

// Whether the keymap's binding is the table's row: same chords, same action, same predicate.
void expect_binding_is(const ui::KeyBinding& binding, const DefaultBinding& row) {
    // The trace puts the row into each failure message below. The ASSERT checks return from this
    // helper only, so a caller's loop still goes on to the next row.
    SCOPED_TRACE(describe(row));
    EXPECT_EQ(binding.action().name(), row.action.name());
    // Equal names don't prove equal actions, so the action is also compared with the one the
    // catalogue boxes for the row.
    EXPECT_TRUE(binding.action().equals(*boxed_catalogue_action(row.action.row())));
    // The binding is expected to refer to its action without owning storage for it.
    EXPECT_FALSE(binding.boxed_action().owns_storage());
    const auto chords = ui::parse_keystrokes(row.keystrokes);
    ASSERT_TRUE(chords.has_value());
    // Must stop here on a mismatch: the loop uses one index for both sequences, and a shorter
    // binding would be read past its end.
    ASSERT_EQ(binding.keystrokes().size(), chords->size());
    for (std::size_t i = 0; i < chords->size(); ++i) {
        EXPECT_TRUE(binding.keystrokes()[i].same_chord((*chords)[i])) << binding.keystrokes()[i].to_string();
    }
    // A row without a context must leave the predicate null, not merely empty, and there is then
    // nothing left to parse or dereference.
    if (!row.context) {
        EXPECT_EQ(binding.predicate(), nullptr);
        return;
    }
    ASSERT_NE(binding.predicate(), nullptr);
    const auto predicate = ui::KeyContextPredicate::parse(*row.context);
    ASSERT_TRUE(predicate.has_value());
    // Compares the predicates by value, since the row's text is parsed afresh here and gives a
    // separate object.
    EXPECT_EQ(*binding.predicate(), *predicate);
}

// Every text parses with the framework's own parsers; a failure names the row and the reason
// (where the registration step would stop the program).
TEST(DefaultKeymapTexts, EveryKeystrokeAndContextParses) {
    std::size_t parsed = 0;
    for (const DefaultBindingList& list : default_binding_lists()) {
        for (const DefaultBinding& row : list.bindings) {
            auto binding =
                ui::KeyBinding::parse(row.keystrokes, boxed_catalogue_action(row.action.row()), row.context);
            // The message is streamed only when the check fails, so error() isn't read from a
            // binding that parsed.
            EXPECT_TRUE(binding.has_value()) << describe(row) << ": " << binding.error().message;
            parsed += binding.has_value() ? 1 : 0;
        }
    }
    // Without the total, an empty table would pass, because the loops would have nothing to check.
    EXPECT_EQ(parsed, 216u);
}

// A new application for each step makes index 0 of the keymap the step's own first row, so the
// rows can be compared without an offset.
TEST(DefaultKeymapSteps, EachStepHandsItsListsToTheKeymapInOneCallEach) {
    for (const NamedStep& step : steps) {
        SCOPED_TRACE(step.name);
        const auto app = new_app();
        // Read before the step runs, so that the check measures the rise in the version and
        // doesn't depend on its starting value.
        const std::uint64_t version = app->keymap().version();
        step.step(*app);
        EXPECT_EQ(app->keymap().version() - version, lists_of_step(step.name));
        const std::vector<DefaultBinding> rows = rows_of_step(step.name);
        // Catches a name that matches no list; otherwise a step that registered nothing would
        // agree with zero lists and zero rows.
        ASSERT_FALSE(rows.empty());
        ASSERT_EQ(app->keymap().bindings().size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            expect_binding_is(app->keymap().bindings()[i], rows[i]);
        }
    }
}

// The expected rows come straight from the lists, without grouping by step. The test therefore
// also fails if the order of the steps differs from the order of the lists, even when all the
// bindings are present.
TEST(DefaultKeymapSteps, TheSevenStepsLeaveTheLibrarys216BindingsInListOrder) {
    const auto app = new_app();
    for (const NamedStep& step : steps) {
        step.step(*app);
    }
    std::vector<DefaultBinding> rows;
    for (const DefaultBindingList& list : default_binding_lists()) {
        rows.insert(rows.end(), list.bindings.begin(), list.bindings.end());
    }
    ASSERT_EQ(rows.size(), 216u);
    const auto bindings = app->keymap().bindings();
    ASSERT_EQ(bindings.size(), 216u);
    // The version follows the calls that add lists, not the bindings, hence 9 and not 216. Joining
    // or splitting a list changes this number even if the bindings stay the same.
    EXPECT_EQ(app->keymap().version(), 9u);
    // Counts sequences such as ctrl-k followed by m, which need two key presses; a single press
    // with modifiers is one chord.
    std::size_t two_chord = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expect_binding_is(bindings[i], rows[i]);
        two_chord += bindings[i].keystrokes().size() == 2 ? 1 : 0;
    }
    EXPECT_EQ(two_chord, 14u);
}

// Registration doesn't look for duplicates. The two focus rows become four bindings, with the
// second call's copies at indices 2 and 3, so a caller that wants each binding once must run each
// step once.
TEST(DefaultKeymapSteps, CallingAStepAgainAppendsItsBindingsAgain) {
    const auto app = new_app();
    register_focus_bindings(*app);
    register_focus_bindings(*app);
    const auto bindings = app->keymap().bindings();
    ASSERT_EQ(bindings.size(), 4u);
    expect_binding_is(bindings[2], focus_bindings[0]);
    expect_binding_is(bindings[3], focus_bindings[1]);
}

class DefaultKeymapDeathTest : public ::testing::Test {
  protected:
    // In this style the child process runs the test binary again instead of continuing from a bare
    // fork, which matters when other threads may exist. It must be set before the first
    // EXPECT_DEATH.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first table starts with a valid row, so the message has to name the row that failed and not
// just the table. The second breaks the context instead: its predicate ends after the operator,
// with no operand.
TEST_F(DefaultKeymapDeathTest, ABrokenBuiltInTextStopsTheProgramNamingIt) {
    static constexpr DefaultBinding bad_key[] = {
        {"tab", "vemo_focus::FocusNext"},
        {"secondary-k ctrl-return", "dock::SplitDown", "Dock"},
    };
    EXPECT_DEATH(make_default_bindings(bad_key), "\"secondary-k ctrl-return\" for dock::SplitDown");
    static constexpr DefaultBinding bad_context[] = {
        {"delete", "flow::DeleteSelection", "FlowPane && !"},
    };
    EXPECT_DEATH(make_default_bindings(bad_context), "\"delete\" for flow::DeleteSelection.*FlowPane && !");
}

// --- Ranking -----------------------------------------------------------------------------------

class DefaultKeymapRanking : public ::testing::Test {
  protected:
    // Registers everything in the library's order. Ranking depends on it, because of two bindings
    // at the same depth the later one comes first.
    DefaultKeymapRanking() : app_(new_app()) {
        for (const NamedStep& step : steps) {
            step.step(*app_);
        }
    }

    // The action names matched for `typed` (chords separated by spaces, as a key event carries
    // them) in an element chain written root first, best first.
    ui::Keymap::Ranked rank(std::string_view typed, const std::vector<std::string_view>& chain) const {
        // The typed text may hold several chords: "ctrl-k m" becomes two, and the keymap is asked
        // about the whole sequence at once.
        const auto chords = ui::parse_keystrokes(typed);
        EXPECT_TRUE(chords.has_value()) << typed;
        std::vector<ui::KeyContext> contexts;
        for (const std::string_view context : chain) {
            auto parsed = ui::KeyContext::parse(context);
            EXPECT_TRUE(parsed.has_value()) << context;
            contexts.push_back(std::move(*parsed));
        }
        return app_->keymap().bindings_for_input(*chords, contexts);
    }

    // Keeps the ranking order and reduces each binding to its action name, so a case can be
    // written as a plain list.
    static std::vector<std::string_view> names(const ui::Keymap::Ranked& ranked) {
        std::vector<std::string_view> names;
        for (const ui::KeyBinding* binding : ranked.matched) {
            names.push_back(binding->action().name());
        }
        return names;
    }

    // Lives as long as the test, since the ranked result holds pointers to bindings and not
    // copies.
    std::unique_ptr<ui::App> app_;
};

struct RankingCase {
    const char* what;
    std::vector<std::string_view> chain;  // key contexts, root first
    std::string_view typed;
    std::vector<std::string_view> ranked;  // best first
    // True when the typed chords only begin a longer sequence: ctrl-k alone in the dock matches
    // nothing yet, but m may follow.
    bool pending = false;
};

// Depth decides before order. With Dock outside CodeEditor, ctrl-alt-up gives AddCursorAbove first
// although the dock step registers later. At equal depth the later binding wins: FocusNext has no
// context, yet precedes Indent for tab because the focus step follows the code editor step.
TEST_F(DefaultKeymapRanking, RanksTheLibrarysBindingsByDepthThenLaterFirst) {
    const std::string_view completions = "CodeEditor showing_completions";
    const RankingCase cases[] = {
        {"copy in a text input", {"VemoTextInput"}, "ctrl-c", {"vemo_text_input::Copy"}},
        {"copy in a text input, the alternate key",
         {"VemoTextInput"},
         "ctrl-insert",
         {"vemo_text_input::Copy"}},
        {"the dock's sequence waits for its second chord", {"Dock"}, "ctrl-k", {}, true},
        {"the dock's sequence, then M", {"Dock"}, "ctrl-k m", {"dock::ToggleMaximize"}},
        {"the dock's sequence, then Control+Z", {"Dock"}, "ctrl-k ctrl-z", {"dock::UndoLayout"}},
        {"the editor's sequence waits too", {"CodeEditor"}, "ctrl-k", {}, true},
        {"enter with completions showing",
         {completions},
         "enter",
         {"code_editor::ConfirmCompletion", "code_editor::Newline"}},
        {"tab with completions showing",
         {completions},
         "tab",
         {"vemo_focus::FocusNext", "code_editor::ConfirmCompletion", "code_editor::Indent"}},
        {"tab with completions showing in a snippet",
         {"CodeEditor showing_completions in_snippet"},
         "tab",
         {"vemo_focus::FocusNext", "code_editor::ConfirmCompletion", "code_editor::NextSnippetStop",
          "code_editor::Indent"}},
        {"down with every popover showing",
         {"CodeEditor showing_signatures showing_completions showing_code_actions"},
         "down",
         {"code_editor::SelectNextCodeAction", "code_editor::SelectNextCompletion",
          "code_editor::NextSignature", "code_editor::MoveDown"}},
        {"tab in a code editor", {"CodeEditor"}, "tab", {"vemo_focus::FocusNext", "code_editor::Indent"}},
        {"shift-tab in a code editor",
         {"CodeEditor"},
         "shift-tab",
         {"vemo_focus::FocusPrevious", "code_editor::Outdent"}},
        {"tab where no context is set", {}, "tab", {"vemo_focus::FocusNext"}},
        {"shift-tab where no context is set", {}, "shift-tab", {"vemo_focus::FocusPrevious"}},
        {"tab in a text input", {"VemoTextInput"}, "tab", {"vemo_focus::FocusNext"}},
        {"delete in a text input inside a flow pane",
         {"FlowPane", "VemoTextInput"},
         "delete",
         {"vemo_text_input::Delete"}},
        {"delete on the flow pane", {"FlowPane"}, "delete", {"flow::DeleteSelection"}},
        {"backspace on the flow pane", {"FlowPane"}, "backspace", {"flow::DeleteSelection"}},
        {"a code editor inside a dock: the deeper binding first",
         {"Dock", "CodeEditor"},
         "ctrl-alt-up",
         {"code_editor::AddCursorAbove", "dock::MoveTabToGroupUp"}},
        {"a code editor inside a dock: the dock's own key",
         {"Dock", "CodeEditor"},
         "ctrl-w",
         {"dock::CloseTab"}},
        {"copy in a Markdown view", {"VemoMarkdown"}, "ctrl-c", {"vemo_markdown::CopySelection"}},
        {"a key no context binds", {"FileExplorer"}, "ctrl-alt-shift-q", {}},
    };
    for (const RankingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::Keymap::Ranked ranked = rank(c.typed, c.chain);
        EXPECT_EQ(names(ranked), c.ranked);
        // An empty ranking alone is ambiguous: both a waiting ctrl-k and an unbound key give one,
        // and only this flag tells them apart.
        EXPECT_EQ(ranked.pending, c.pending);
    }
}

}  // namespace
}  // namespace vemo_ui::actions
