/*
 * Checks how Windows error codes and system message text become SystemError values. The pure cases
 * pass the message in, so kind, code and display text can be compared exactly on any platform. The
 * Windows-only case lets the system supply the message, and so checks only its shape.
 */
#include "kavrel-bundle/src/core/windows_error.hpp"

#include <gtest/gtest.h>

namespace kavrel::bundle {
namespace {

TEST(WindowsError, SystemMessagesBecomeOneLine) {
    EXPECT_EQ(one_line_message("Access is denied.\r\n"), "Access is denied.");
    EXPECT_EQ(one_line_message("The parameter is incorrect. \r\n"), "The parameter is incorrect.");
    // A "\r\n" pair becomes one space rather than two, and the pair at the end leaves nothing
    // behind.
    EXPECT_EQ(one_line_message("First line.\r\nSecond line.\r\n"), "First line. Second line.");
    EXPECT_EQ(one_line_message("lone\nfeed\rreturn"), "lone feed return");
    EXPECT_EQ(one_line_message(""), "");
}

TEST(WindowsError, CodesGiveTheirKindAndDisplayText) {
    const SystemError missing =
        windows_error(kErrorFileNotFound, "The system cannot find the file specified.\r\n");
    EXPECT_EQ(missing.kind(), SystemError::Kind::NotFound);
    EXPECT_EQ(missing.code(), 2);
    EXPECT_EQ(missing.display(), "The system cannot find the file specified. (os error 2)");
    // The message "x" carries no hint, so the kind can come only from the code.
    EXPECT_EQ(windows_error(10013, "x").kind(), SystemError::Kind::PermissionDenied);
    EXPECT_EQ(windows_error(kErrorSharingViolation, "x").kind(), SystemError::Kind::InUse);
}

TEST(WindowsError, DeclinedElevationIsPermissionDeniedWithoutACode) {
    // A declined prompt drops both the code and the system's sentence; the display is a fixed
    // text.
    const SystemError declined =
        elevation_error(kErrorCancelled, "The operation was canceled by the user.\r\n");
    EXPECT_EQ(declined.kind(), SystemError::Kind::PermissionDenied);
    EXPECT_EQ(declined.code(), std::nullopt);
    EXPECT_EQ(declined.display(), "permission denied");

    // Any other code tested here goes through as windows_error would give it.
    const SystemError missing =
        elevation_error(kErrorFileNotFound, "The system cannot find the file specified.\r\n");
    EXPECT_EQ(missing.kind(), SystemError::Kind::NotFound);
    EXPECT_EQ(missing.display(), "The system cannot find the file specified. (os error 2)");
}

#ifdef _WIN32
TEST(WindowsError, MessagesComeFromTheSystemAsOneLine) {
    // The wording depends on the system's language, so no sentence is compared.
    const SystemError missing = windows_error(kErrorFileNotFound);
    EXPECT_TRUE(missing.display().ends_with(" (os error 2)")) << missing.display();
    EXPECT_GT(missing.display().size(), std::string(" (os error 2)").size());
    EXPECT_EQ(missing.display().find_first_of("\r\n"), std::string::npos);
}
#endif

}  // namespace
}  // namespace kavrel::bundle
