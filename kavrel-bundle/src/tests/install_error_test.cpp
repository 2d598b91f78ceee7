/*
 * Pins the exact wording of install errors and the sorting of Windows error codes into kinds.
 * InstallError::write and InstallError::registry end with the display text of the SystemError they
 * are given, so the first test also relies on the format that the second one checks directly.
 */
#include "kavrel-bundle/src/core/install_error.hpp"

#include <gtest/gtest.h>

namespace kavrel::bundle {
namespace {

TEST(InstallError, DisplayTexts) {
    const auto denied = SystemError::from_code(SystemError::Kind::PermissionDenied, 5, "Access is denied.");
    // The error adds the fixed words around the detail, so a detail is given without a closing
    // full stop: "an entry is cut off" becomes "an entry is cut off. Download it again." A Folder
    // detail is shown unchanged, even when it already ends in "(os error 5)".
    const std::pair<InstallError, const char*> cases[] = {
        {InstallError::manifest("missing field `exe`"), "the manifest is invalid: missing field `exe`"},
        {InstallError::damaged("an entry is cut off"),
         "the setup file is damaged: an entry is cut off. Download it again."},
        {InstallError::Open{"Notes"}, "Notes is open. Close it, then try again."},
        {InstallError::InUse{"C:\\Apps\\Notes\\a.dll"},
         "C:\\Apps\\Notes\\a.dll is in use. Close the programs using it, then try again."},
        {InstallError::Folder{"the folder must be a full path"},
         "the folder can't be used: the folder must be a full path"},
        {InstallError::Folder{"C:\\x: Access is denied. (os error 5)"},
         "the folder can't be used: C:\\x: Access is denied. (os error 5)"},
        {InstallError::write("a.dll", denied), "a.dll couldn't be written: Access is denied. (os error 5)"},
        {InstallError::registry(denied),
         "the app couldn't be added to Installed apps: Access is denied. (os error 5)"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.message(), text);
    }
}

TEST(SystemError, DisplayAndKinds) {
    EXPECT_EQ(SystemError::from_code(SystemError::Kind::NotFound, 2, "The system cannot find the file specified.")
                  .display(),
              "The system cannot find the file specified. (os error 2)");
    // Without a code there is no "(os error N)" ending, and with a kind alone the text comes from
    // the kind.
    EXPECT_EQ(SystemError::with_message(SystemError::Kind::Other, "the elevated program didn't start").display(),
              "the elevated program didn't start");
    EXPECT_EQ(SystemError::of_kind(SystemError::Kind::PermissionDenied).display(), "permission denied");

    for (std::uint32_t code : {2u, 3u, 15u, 53u, 67u}) {
        EXPECT_EQ(kind_of_windows_code(code), SystemError::Kind::NotFound) << code;
    }
    for (std::uint32_t code : {5u, 10013u}) {
        EXPECT_EQ(kind_of_windows_code(code), SystemError::Kind::PermissionDenied) << code;
    }
    // Code 1 is in neither list above, so it shows the fallback kind.
    EXPECT_EQ(kind_of_windows_code(1), SystemError::Kind::Other);
}

}  // namespace
}  // namespace kavrel::bundle
