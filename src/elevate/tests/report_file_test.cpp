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
}

TEST(ReportFile, IsCreatedEmptyAndNeverOverAnExistingFile) {
    ScratchFolder scratch;
    write_text(scratch / report_file_name(7, 100), "someone else's");

    const auto created = create_report_file(scratch.path(), 7, 100);
    ASSERT_TRUE(created) << created.error().display();
    EXPECT_EQ(*created, scratch / report_file_name(7, 101));
    EXPECT_EQ(read_text(*created), "");
    EXPECT_EQ(read_text(scratch / report_file_name(7, 100)), "someone else's");

    const auto again = create_report_file(scratch.path(), 7, 100);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, scratch / report_file_name(7, 102));
}

TEST(ReportFile, CreationFailsInAMissingFolder) {
    ScratchFolder scratch;
    const auto created = create_report_file(scratch / "missing", 7, 100);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind(), bundle::SystemError::Kind::NotFound);
}

TEST(ReportWriter, AppendsOneLinePerRecord) {
    ScratchFolder scratch;
    const auto path = scratch / "report.txt";
    write_text(path, "progress 0.000 Getting ready\n");
    {
        auto writer = ReportWriter::open(path);
        ASSERT_TRUE(writer) << writer.error().display();
        writer->write_line("progress 0.500 Copying files");
        writer->write_line("error C:\\x couldn't be written:\r\nline two");
    }
    EXPECT_EQ(read_text(path),
              "progress 0.000 Getting ready\nprogress 0.500 Copying files\nerror C:\\x couldn't be written:  "
              "line two\n");
}

TEST(ReportWriter, NeverCreatesTheFile) {
    ScratchFolder scratch;
    const auto path = scratch / "report.txt";
    EXPECT_FALSE(ReportWriter::open(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReportWriter, RefusesAFolder) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "report.txt");
    EXPECT_FALSE(ReportWriter::open(scratch / "report.txt"));
}

// A second name for a file elsewhere, put at the report's name before the administrator's child
// opens it.
TEST(ReportWriter, RefusesAHardLink) {
    ScratchFolder scratch;
    const auto target = scratch / "precious.txt";
    write_text(target, "keep");
    std::filesystem::create_hard_link(target, scratch / "report.txt");
    EXPECT_FALSE(ReportWriter::open(scratch / "report.txt"));
    EXPECT_EQ(read_text(target), "keep");
}

#ifndef _WIN32
// What else someone could put at the report's name.
TEST(ReportWriter, RefusesLinksAndSpecialFiles) {
    ScratchFolder scratch;
    const auto target = scratch / "precious.txt";
    write_text(target, "keep");

    std::filesystem::create_symlink(target, scratch / "symlink.txt");
    ASSERT_EQ(::mkfifo((scratch / "fifo.txt").c_str(), 0600), 0);

    for (const char* name : {"symlink.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        auto writer = ReportWriter::open(scratch / name);
        EXPECT_FALSE(writer);
    }
    EXPECT_EQ(read_text(target), "keep");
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
