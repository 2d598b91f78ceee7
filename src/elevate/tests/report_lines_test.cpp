/*
 * Checks both directions of the progress record: how the child's side formats a fraction and a
 * step, and how the parent's side reads such a line back. The text is the whole contract between
 * the two, so spaces, decimals and letter case are compared exactly. Parsing is more lenient about
 * the step's name than about the number.
 */
#include "src/elevate/report_lines.hpp"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using bundle::Step;

TEST(ReportLines, ProgressLinesCarryThreeDecimalsAndTheStepName) {
    EXPECT_EQ(progress_line(0.0f, Step::GettingReady), "progress 0.000 Getting ready");
    EXPECT_EQ(progress_line(0.05f, Step::CopyingFiles), "progress 0.050 Copying files");
    EXPECT_EQ(progress_line(0.9f, Step::AddingShortcuts), "progress 0.900 Adding shortcuts");
    EXPECT_EQ(progress_line(1.0f, Step::FinishingUp), "progress 1.000 Finishing up");
    // Rounded, not cut off: 0.4826 lies nearer to 0.483 than to 0.482.
    EXPECT_EQ(progress_line(0.4826f, Step::CopyingFiles), "progress 0.483 Copying files");
    // Without a step the line ends at the number, with no trailing space.
    EXPECT_EQ(progress_line(0.2f), "progress 0.200");
    EXPECT_EQ(format_fraction(0.0005f), "0.001");
}

TEST(ReportLines, AMessageNeverSplitsARecord) {
    // Each "\r" and each "\n" becomes a space of its own, so "\r\n" leaves two. A line feed that
    // stayed would end the record early and make the rest look like another one.
    EXPECT_EQ(one_line("a\nb\r\nc"), "a b  c");
    EXPECT_EQ(one_line("plain"), "plain");
}

TEST(ParseProgressLine, Table) {
    struct Case {
        const char* line;
        // Two levels of absence: an empty outer optional means the line is no progress record,
        // while a record with an empty step still carries a usable fraction, as for "progress 0.5
        // Unpacking".
        std::optional<ProgressRecord> expected;
    };
    const Case cases[] = {
        {"progress 0.5 Copying files", ProgressRecord{0.5f, Step::CopyingFiles}},
        {"progress 0.000 Getting ready", ProgressRecord{0.0f, Step::GettingReady}},
        {"progress 0.900 Adding shortcuts", ProgressRecord{0.9f, Step::AddingShortcuts}},
        {"progress 1.000 Finishing up", ProgressRecord{1.0f, Step::FinishingUp}},
        {"progress 0.5", ProgressRecord{0.5f, std::nullopt}},
        {"progress 0.5 Unpacking", ProgressRecord{0.5f, std::nullopt}},
        {"progress 0.5  Copying files", ProgressRecord{0.5f, std::nullopt}},  // two spaces
        {"progress 0.5 copying files", ProgressRecord{0.5f, std::nullopt}},   // letter case counts
        {"progress 0.5 Copying files ", ProgressRecord{0.5f, std::nullopt}},  // so does a trailing space
        {"progress 0.5 ", ProgressRecord{0.5f, std::nullopt}},                // an empty name
        {"progress 5e-1 Copying files", ProgressRecord{0.5f, Step::CopyingFiles}},
        {"progress half Copying files", std::nullopt},  // not a number
        {"progress 0.5x", std::nullopt},                // a number with something after it
        {"progress nan", std::nullopt},                 // not finite
        {"progress inf Copying files", std::nullopt},
        {"progress -infinity", std::nullopt},
        {"progress 1e999", std::nullopt},  // out of the float's range
        {"progress ", std::nullopt},       // no number
        {"progress  0.5", std::nullopt},   // a space where the number begins
        {"progress0.5", std::nullopt},     // no space after the prefix
        {"Progress 0.5", std::nullopt},
        {"done /apps/Notes/Notes.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The floats can be compared exactly, since "0.900" and the literal 0.9f both give the
        // float nearest to the same decimal.
        EXPECT_EQ(parse_progress_line(c.line), c.expected);
    }
}

}  // namespace
}  // namespace kavrel
