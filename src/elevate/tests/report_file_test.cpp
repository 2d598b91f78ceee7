#include "src/elevate/report_file.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "src/tests/scratch_folder.hpp"

namespace kavrel {
namespace {

using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;

TEST(ReportFile, NameCarriesTheProcessIdAndTheNanoseconds) {
    EXPECT_EQ(report_file_name(4242, 1700000000123456789u), "kavrel-report-4242-1700000000123456789.txt");
    EXPECT_TRUE(is_report_file_name(report_file_name(4242, 1700000000123456789u)));
    EXPECT_TRUE(is_report_file_name("kavrel-report-0-0.txt"));
    for (const char* name :
         {"kavrel-report-1-1.txt.bak", "kavrel-report-1-1.cmd", "kavrel-report--1.txt",
          "kavrel-report-1-.txt", "kavrel-report-1.txt", "kavrel-report-1-2-3.txt", "kavrel-report-1-x.txt",
          "kavrel-report-1-1.txt:stream", "Kavrel-report-1-1.txt", "report.txt", ""}) {
        EXPECT_FALSE(is_report_file_name(name)) << name;
    }
}

TEST(ReportFile, IsCreatedEmptyAndNeverOverAnExistingFile) {
    ScratchFolder scratch;
    write_text(scratch / report_file_name(7, 100), "someone else's");

    // The path is the one the system reached, which may spell the folder otherwise.
    const auto created = create_report_file(scratch.path(), 7, 100);
    ASSERT_TRUE(created) << created.error().display();
    EXPECT_EQ(created->filename(), report_file_name(7, 101));
    EXPECT_TRUE(std::filesystem::equivalent(*created, scratch / report_file_name(7, 101)));
    EXPECT_EQ(read_text(*created), "");
    EXPECT_EQ(read_text(scratch / report_file_name(7, 100)), "someone else's");

    const auto again = create_report_file(scratch.path(), 7, 100);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->filename(), report_file_name(7, 102));
    EXPECT_TRUE(std::filesystem::equivalent(*again, scratch / report_file_name(7, 102)));
}

TEST(ReportFile, CreationFailsInAMissingFolder) {
    ScratchFolder scratch;
    const auto created = create_report_file(scratch / "missing", 7, 100);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind(), bundle::SystemError::Kind::NotFound);
}

TEST(ReportWriter, AppendsOneLinePerRecord) {
    ScratchFolder scratch;
    const auto path = create_report_file(scratch.path(), 1, 1);
    ASSERT_TRUE(path);
    {
        auto writer = ReportWriter::open(*path);
        ASSERT_TRUE(writer) << writer.error().display();
        writer->write_line("progress 0.500 Copying files");
        writer->write_line("error C:\\x couldn't be written:\r\nline two");
    }
    EXPECT_EQ(read_text(*path), "progress 0.500 Copying files\nerror C:\\x couldn't be written:  line two\n");
}

TEST(ReportWriter, NeverCreatesTheFile) {
    ScratchFolder scratch;
    const auto path = scratch / report_file_name(1, 1);
    EXPECT_FALSE(ReportWriter::open(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The parent leaves the file empty; one with text is someone else's, and a name of another form
// is not a report file at all, even empty.
TEST(ReportWriter, RefusesAFileWithTextAndANameOfAnotherForm) {
    ScratchFolder scratch;
    write_text(scratch / report_file_name(1, 1), "someone's lines\n");
    write_text(scratch / "report.txt", "");
    EXPECT_FALSE(ReportWriter::open(scratch / report_file_name(1, 1)));
    EXPECT_FALSE(ReportWriter::open(scratch / "report.txt"));
    EXPECT_EQ(read_text(scratch / report_file_name(1, 1)), "someone's lines\n");
    EXPECT_EQ(read_text(scratch / "report.txt"), "");
}

TEST(ReportWriter, RefusesAFolder) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / report_file_name(1, 1));
    EXPECT_FALSE(ReportWriter::open(scratch / report_file_name(1, 1)));
}

// A second name for a file elsewhere, put at the report's name before the administrator's child
// opens it.
TEST(ReportWriter, RefusesAHardLink) {
    ScratchFolder scratch;
    const auto target = scratch / "precious.txt";
    write_text(target, "");
    std::filesystem::create_hard_link(target, scratch / report_file_name(1, 1));
    EXPECT_FALSE(ReportWriter::open(scratch / report_file_name(1, 1)));
    EXPECT_EQ(read_text(target), "");
}

#ifndef _WIN32
// What else someone could put at the report's name.
TEST(ReportWriter, RefusesLinksAndSpecialFiles) {
    ScratchFolder scratch;
    const auto target = scratch / "precious.txt";
    write_text(target, "");

    std::filesystem::create_symlink(target, scratch / report_file_name(1, 1));
    ASSERT_EQ(::mkfifo((scratch / report_file_name(2, 2)).c_str(), 0600), 0);

    for (const std::string& name : {report_file_name(1, 1), report_file_name(2, 2)}) {
        SCOPED_TRACE(name);
        auto writer = ReportWriter::open(scratch / name);
        EXPECT_FALSE(writer);
    }
    EXPECT_EQ(read_text(target), "");
}

// A temporary folder behind a link (on Windows a junction or a substituted drive: a moved profile)
// yields the path the file was reached at, which the child accepts; the same folder named through
// the link is refused, and so is that path once the folder on the way has been changed.
TEST(ReportFile, ThePathReachedThroughALinkedFolderIsTheOneTheChildAccepts) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "profile" / "Temp");
    std::filesystem::create_directory_symlink(scratch / "profile", scratch / "moved");
    const auto created = create_report_file(scratch / "moved" / "Temp", 7, 100);
    ASSERT_TRUE(created) << created.error().display();
    EXPECT_EQ(*created, std::filesystem::canonical(scratch / "profile" / "Temp") / report_file_name(7, 100));
    EXPECT_TRUE(ReportWriter::open(*created));
    EXPECT_FALSE(ReportWriter::open(scratch / "moved" / "Temp" / report_file_name(7, 100)));

    // The folder on the way swapped for a link to one holding an empty file of the same name.
    write_text(scratch / "elsewhere" / report_file_name(7, 100), "");
    std::filesystem::rename(scratch / "profile" / "Temp", scratch / "profile" / "Was");
    std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "profile" / "Temp");
    EXPECT_FALSE(ReportWriter::open(*created));
    EXPECT_EQ(read_text(scratch / "elsewhere" / report_file_name(7, 100)), "");
}

TEST(ReportFile, CreationRefusesADanglingLinkAtTheName) {
    ScratchFolder scratch;
    std::filesystem::create_symlink(scratch / "elsewhere.txt", scratch / report_file_name(7, 100));
    const auto created = create_report_file(scratch.path(), 7, 100);
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, scratch / report_file_name(7, 101));
    EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere.txt"));
}
#endif

}  // namespace
}  // namespace kavrel
