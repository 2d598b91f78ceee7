/*
 * Plays successive states of a growing report file to a ReportReader and checks which lines it
 * hands on. The reader carries its byte offset and last complete line from one poll to the next,
 * so the order of calls within a test matters. Except for the failed-read test, which uses a real
 * file, the text is passed in directly.
 */
#include "src/elevate/report_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::ScratchFolder;
using testing::write_text;

// Reads the text as the file would stand at one poll and yields the lines handed on.
std::vector<std::string> poll(ReportReader& reader, std::string_view text) {
    // Starts empty on each call, so the result holds only the lines new to this poll, although
    // `text` is the whole file from its first byte.
    std::vector<std::string> lines;
    read_report_text(reader, text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

using Lines = std::vector<std::string>;

TEST(ReportReader, HandsEachCompleteLineOnceAsTheFileGrows) {
    ReportReader reader;
    EXPECT_EQ(poll(reader, ""), Lines{});
    EXPECT_EQ(poll(reader, "progress 0.000 Getting ready\nprogress 0.4"),
              Lines{"progress 0.000 Getting ready"});
    // 28 characters and the "\n" make 29. The 12 bytes of "progress 0.4" behind them are not
    // counted, so the next poll reads them again.
    EXPECT_EQ(reader.offset, 29u);
    // The unfinished line waits until its "\n" arrives, and then comes whole.
    EXPECT_EQ(poll(reader, "progress 0.000 Getting ready\nprogress 0.483 Copy"), Lines{});
    EXPECT_EQ(poll(reader, "progress 0.000 Getting ready\nprogress 0.483 Copying files\r\ndone /a b\n"),
              (Lines{"progress 0.483 Copying files", "done /a b"}));
    EXPECT_EQ(reader.last_line, "done /a b");
    EXPECT_EQ(poll(reader, "progress 0.000 Getting ready\nprogress 0.483 Copying files\r\ndone /a b\n"),
              Lines{});
}

TEST(ReportReader, APartlyWrittenCharacterDoesNotSpoilTheRead) {
    ReportReader reader;
    // "é" is C3 A9; the poll sees only its first byte, inside a line that is not complete yet.
    EXPECT_EQ(poll(reader, "progress 0.100\ndone /apps/Caf\xC3"), Lines{"progress 0.100"});
    EXPECT_EQ(poll(reader, "progress 0.100\ndone /apps/Caf\xC3\xA9\n"), Lines{"done /apps/Caf\xC3\xA9"});
}

TEST(ReportReader, IllFormedBytesInACompleteLineBecomeReplacementCharacters) {
    ReportReader reader;
    // 0xFF can't begin a character, and 0xC3 is followed by a space instead of its second byte.
    // Each becomes one U+FFFD, which is EF BF BD in UTF-8, and the rest of the line survives.
    EXPECT_EQ(poll(reader, "error bad \xFF\xC3 name\n"), Lines{"error bad \xEF\xBF\xBD\xEF\xBF\xBD name"});
}

TEST(ReportReader, ALastLineWithoutItsEndIsNeverTheLastLine) {
    ReportReader reader;
    poll(reader, "progress 0.950 Finishing up\ndone /apps/Notes");
    EXPECT_EQ(reader.last_line, "progress 0.950 Finishing up");
}

TEST(ReportReader, AFileRewrittenShorterStartsOverAtItsEnd) {
    ReportReader reader;
    poll(reader, "progress 0.100\nprogress 0.200\n");
    // The offset stood at 30 and the file now has 2 bytes, so the offset drops to 2 and "x" is not
    // handed on. Only what is appended after that point counts as new.
    EXPECT_EQ(poll(reader, "x\n"), Lines{});
    EXPECT_EQ(reader.offset, 2u);
    EXPECT_EQ(poll(reader, "x\ndone\n"), Lines{"done"});
}

TEST(ReportReader, AFailedReadKeepsItsPlace) {
    ScratchFolder scratch;
    ReportReader reader{.path = scratch / "report.txt", .offset = 0, .last_line = {}};
    Lines lines;
    const auto handler = [&](std::string_view line) { lines.emplace_back(line); };

    write_text(reader.path, "progress 0.100\n");
    read_report(reader, handler);
    std::filesystem::remove(reader.path);
    read_report(reader, handler);  // can't be read: nothing changes
    // "progress 0.100\n" is 15 bytes. Had the failed read reset this to 0, the first line would be
    // handed on a second time below.
    EXPECT_EQ(reader.offset, 15u);
    EXPECT_EQ(reader.last_line, "progress 0.100");

    write_text(reader.path, "progress 0.100\nprogress 0.200\n");
    read_report(reader, handler);
    EXPECT_EQ(lines, (Lines{"progress 0.100", "progress 0.200"}));
}

}  // namespace
}  // namespace kavrel
