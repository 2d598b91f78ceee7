/*
 * Pins the action table as constant data: its size, the form of its names, the order of its
 * namespace blocks, its documentation texts, and the tie between a row, its type and an ActionRef.
 * The tests read the table directly and change nothing, so they can run in any order. Facts about
 * types and compile-time lookup are held by static_assert, so breaking one of those stops the
 * build instead of failing a test. Counts and sample texts are written out by hand, which means
 * that adding, moving or rewording a row may need a matching edit here.
 */
#include "vemo_ui/src/actions/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vemo_ui::actions {
namespace {

// Cuts at the first "::", so "flow::ZoomIn" gives "flow"; a name without "::" comes back whole,
// because substr accepts npos as a length. The result is a view into the argument's characters.
std::string_view namespace_of(std::string_view name) {
    return name.substr(0, name.find("::"));
}

const ActionEntry& entry(std::string_view name) {
    const auto* found = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const ActionEntry& e) { return e.name == name; });
    EXPECT_NE(found, catalogue.end()) << name;
    return *found;
}

TEST(Catalogue, HoldsOneHundredNinetyDistinctNamesOfTheFormNamespaceColonColonName) {
    // regex_match has to consume the whole name. The namespace part allows lower-case letters and
    // underscores but no digits; the part after "::" starts with a capital and may hold digits, as
    // dock::FocusGroup9 does.
    const std::regex form("[a-z][a-z_]*::[A-Z][A-Za-z0-9]*");
    std::set<std::string_view> names;
    for (const ActionEntry& action : catalogue) {
        SCOPED_TRACE(action.name);
        EXPECT_TRUE(std::regex_match(action.name.begin(), action.name.end(), form));
        EXPECT_GE(action.name.size(), 12u);
        EXPECT_LE(action.name.size(), 37u);
        // The set drops repeats, so its size equals the row count only when no name occurs twice.
        names.insert(action.name);
    }
    EXPECT_EQ(catalogue.size(), 190u);
    EXPECT_EQ(names.size(), 190u);
}

TEST(Catalogue, NamesRangeFromTwelveToThirtySevenBytes) {
    std::vector<std::string_view> shortest;
    std::vector<std::string_view> longest;
    for (const ActionEntry& action : catalogue) {
        if (action.name.size() == 12) {
            shortest.push_back(action.name);
        }
        if (action.name.size() == 37) {
            longest.push_back(action.name);
        }
    }
    EXPECT_EQ(shortest, std::vector<std::string_view>{"flow::ZoomIn"});
    // Sorted so that the check depends on which names are longest and not on where they stand in
    // the table.
    std::sort(longest.begin(), longest.end());
    EXPECT_EQ(longest, (std::vector<std::string_view>{"code_editor::SelectPreviousCodeAction",
                                                      "code_editor::SelectPreviousCompletion"}));
}

// Registration pushes the rows in table order, so the namespaces come in contiguous blocks in the
// order of their groups.
TEST(Catalogue, NamespacesComeInBlocksWithTheirCounts) {
    std::vector<std::pair<std::string_view, std::size_t>> blocks;
    for (const ActionEntry& action : catalogue) {
        const std::string_view space = namespace_of(action.name);
        // A block opens whenever the namespace differs from the previous row's. A namespace split
        // into two runs would therefore appear twice in blocks and fail the comparison, even if
        // its total were right.
        if (blocks.empty() || blocks.back().first != space) {
            blocks.emplace_back(space, 0);
        }
        ++blocks.back().second;
    }
    // The counts add up to the 190 rows, and their running sum gives the first row of a block:
    // dock starts at row 81, vemo_text_input at 81 + 38 = 119.
    const std::vector<std::pair<std::string_view, std::size_t>> expected{
        {"code_editor", 81}, {"dock", 38}, {"vemo_text_input", 31}, {"vemo_markdown", 2},
        {"vemo_focus", 2},   {"flow", 20}, {"file_explorer", 15},   {"action_palette", 1},
    };
    EXPECT_EQ(blocks, expected);
    EXPECT_EQ(catalogue.front().name, "code_editor::MoveLeft");
    EXPECT_EQ(catalogue.back().name, "action_palette::ToggleActionPalette");
}

TEST(Catalogue, EveryActionIsDocumentedInPlainAsciiSentences) {
    for (const ActionEntry& action : catalogue) {
        SCOPED_TRACE(action.name);
        // Ends the test on an empty text, because back() and front() below need at least one
        // character.
        ASSERT_FALSE(action.documentation.empty());
        EXPECT_EQ(action.documentation.back(), '.');
        EXPECT_NE(action.documentation.front(), ' ');
        for (const char c : action.documentation) {
            // Plain char may be signed; the cast keeps the reported value within 0 to 255, so a
            // byte 0xC3 is printed as 195 and not as -61.
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE((byte >= 0x20 && byte < 0x7f) ||
                        (byte == '\n' && action.name == "dock::TogglePinTab"))
                << "byte " << static_cast<int>(byte);
        }
        EXPECT_EQ(action.documentation.find(" \n"), std::string_view::npos);
        EXPECT_EQ(action.documentation.find("\n "), std::string_view::npos);
    }
}

TEST(Catalogue, TogglePinTabKeepsItsThreeLines) {
    const std::string_view documentation = entry("dock::TogglePinTab").documentation;
    EXPECT_EQ(documentation,
              "Pins the active tab, or unpins it. Pinned tabs stay first and in view while the\n"
              "strip scrolls, and closing from the keyboard, the middle button or Close Others\n"
              "skips them.");
    // The lines hold 79, 79 and 11 characters, and the two line feeds bring the total to 171.
    EXPECT_EQ(documentation.size(), 171u);
    EXPECT_EQ(std::count(documentation.begin(), documentation.end(), '\n'), 2);
}

// Texts that look like slips are registered as written.
TEST(Catalogue, KeepsTheTextsAsWritten) {
    const struct {
        std::string_view name;
        std::string_view documentation;
    } cases[] = {
        {"code_editor::MoveLeft", "Moves each caret one character left."},
        {"code_editor::MoveLineStart",
         "Moves each caret to its line's first non-blank column, or the line's start when there."},
        {"code_editor::PageUp", "Moves the caret up a page."},
        {"code_editor::Cancel",
         "Closes the open popover or find bar, or collapses to one caret; otherwise propagates."},
        {"dock::RedoLayout", "Redoes the layout change [`UndoLayout`] undid."},
        {"dock::FocusGroup9", "Focuses the ninth group in reading order."},
        {"vemo_text_input::SelectHome", "Extends the selection to where [`Home`] goes."},
        {"vemo_text_input::SelectEnd", "Extends the selection to where [`End`] goes."},
        {"vemo_text_input::Enter",
         "Inserts a line break in a textarea; a single-line field lets it reach an enclosing form."},
        {"vemo_markdown::SelectAllText", "Selects all of the focused Markdown document's text."},
        {"vemo_focus::FocusNext", "Moves focus to the next tab stop."},
        {"vemo_focus::FocusPrevious", "Moves focus to the previous tab stop."},
        {"flow::NudgeLeft", "Moves the selection 5 units."},
        {"flow::NudgeLeftFar", "Moves the selection 20 units."},
        {"flow::NudgeRightFar", "Moves the selection 20 units right."},
        {"flow::ZoomIn", "Zooms in by a factor of 1.2 about the pane's center."},
        {"file_explorer::CollapseAll", "Closes every open folder."},
        {"action_palette::ToggleActionPalette", "Opens the command palette, or closes it."},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(entry(expected.name).documentation, expected.documentation);
    }
}

TEST(Catalogue, EachRowIsATypeOfItsOwn) {
    static_assert(!std::is_same_v<vemo_focus::FocusNext, vemo_focus::FocusPrevious>);
    static_assert(std::is_empty_v<vemo_focus::FocusNext>);
    static_assert(vemo_focus::FocusNext::name == "vemo_focus::FocusNext");
    static_assert(vemo_focus::FocusPrevious::documentation == "Moves focus to the previous tab stop.");
    using FlowSelectAll = CatalogueAction<action_index("flow::SelectAll")>;
    using EditorSelectAll = CatalogueAction<action_index("code_editor::SelectAll")>;
    // Both names end in SelectAll, so this shows that the lookup uses the full name: each index
    // gives CatalogueAction a different argument and thus a different type.
    static_assert(!std::is_same_v<FlowSelectAll, EditorSelectAll>);
    EXPECT_EQ(FlowSelectAll::name, "flow::SelectAll");
    EXPECT_EQ(EditorSelectAll::name, "code_editor::SelectAll");
    // Goes from the type to its row and back to the name, so the row constant must agree with the
    // table's order.
    EXPECT_EQ(catalogue[vemo_focus::FocusNext::row].name, vemo_focus::FocusNext::name);
}

TEST(Catalogue, ActionRefResolvesNamesToTheirRows) {
    // Being constexpr, the name is looked up while compiling, and the static_asserts below can use
    // the row it found.
    constexpr ActionRef next = "vemo_focus::FocusNext";
    static_assert(next.row() == vemo_focus::FocusNext::row);
    static_assert(next.name() == "vemo_focus::FocusNext");
    constexpr ActionRef first = "code_editor::MoveLeft";
    EXPECT_EQ(first.row(), 0u);
    constexpr ActionRef last = "action_palette::ToggleActionPalette";
    EXPECT_EQ(last.row(), 189u);
}

}  // namespace
}  // namespace vemo_ui::actions
