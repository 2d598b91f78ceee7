/*
 * Pins down the text form of the elevated child's arguments with fixed tables and without starting
 * a process. A digest is turned into hexadecimal text and back, and the same constants then fill
 * the argument lists given to parse_elevated_args. Its result is compared as a whole with the
 * expected request, report path and digest, and a refused list yields std::nullopt instead of a
 * partly filled result. The path table at the end needs no platform switch, because Windows paths
 * are judged there on every platform.
 */
#include "src/elevate/elevated_request.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "src/elevate/own_bundle.hpp"

namespace kavrel {
namespace {

// Absolute paths as this platform's command line gives them.
#ifdef _WIN32
const std::string kDir = R"(C:\Apps\Notes)";
const std::string kReport = R"(C:\Temp\kavrel-report-1-2.txt)";
#else
const std::string kDir = "/apps/Notes";
// The "bare report name" row passes this same file name without its folder, so the missing folder
// is what gets that row refused.
const std::string kReport = "/tmp/kavrel-report-1-2.txt";
#endif

// A digest whose bytes are all different, as the child's grammar carries it.
const bundle::Sha256Digest kDigest = [] {
    bundle::Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // Stays within a byte: i = 0 gives 0x07, i = 1 gives 0x0f and i = 31 gives 31 * 8 + 7 =
        // 255, or 0xff. With no two bytes equal, a swapped or repeated byte shows in the text.
        digest[i] = static_cast<std::uint8_t>(i * 8 + 7);
    }
    return digest;
}();
// A literal instead of a call to digest_to_hex, so the same mistake in both directions can't
// cancel itself out. Two digits per byte, first byte first, make 64 characters.
const std::string kHex = "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff";

// Touches only the letters of a digest, so the result keeps its length and its numeric value and
// differs from kHex in letter case alone.
std::string upper(std::string text) {
    for (char& c : text) {
        // std::toupper is defined for unsigned char values and EOF, so a char that may be negative
        // is converted first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(DigestText, RoundTripsAndRefusesAnythingElse) {
    EXPECT_EQ(digest_to_hex(kDigest), kHex);
    EXPECT_EQ(digest_from_hex(kHex), kDigest);
    // Length and letter case both count: this text has 0 digits, the next has 65, and the last has
    // the right 64 but in capitals.
    EXPECT_EQ(digest_from_hex(""), std::nullopt);
    EXPECT_EQ(digest_from_hex(kHex + "0"), std::nullopt);
    EXPECT_EQ(digest_from_hex(upper(kHex)), std::nullopt);
}

using Install = ElevatedRequest::Install;
using Uninstall = ElevatedRequest::Uninstall;

// The word must stand directly after --elevated, while the options behind it may change places:
// the first row has --report before --digest, the second the reverse.
TEST(ParseElevatedArgs, RecognisesOnlyTheCompleteGrammar) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<ElevatedArguments> expected;
    };
    // Dropping the first digit with kHex.substr(1) leaves 63 characters. Putting "g" in front
    // restores 64, so that row is refused for its character and not for its length. In the row
    // with two --dir options, taking the later value would yield kDir + "2" and fail the
    // comparison.
    const Case cases[] = {
        {"the runner's install request",
         {"--elevated", "install", "--dir", kDir, "--report", kReport, "--digest", kHex},
         ElevatedArguments{Install{.folder = kDir}, kReport, kDigest}},
        {"every install flag",
         {"--elevated", "install", "--dir", kDir, "--no-start-menu", "--desktop", "--update", "--digest",
          kHex, "--report", kReport},
         ElevatedArguments{Install{.folder = kDir, .start_menu = false, .desktop = true, .update = true},
                           kReport, kDigest}},
        {"an uninstall",
         {"--elevated", "uninstall", "--dir", kDir, "--report", kReport, "--digest", kHex},
         ElevatedArguments{Uninstall{kDir}, kReport, kDigest}},
        {"flags before --elevated don't count",
         {"--desktop", "--no-start-menu", "--elevated", "install", "--report", kReport, "--dir", kDir,
          "--digest", kHex},
         ElevatedArguments{Install{.folder = kDir}, kReport, kDigest}},
        {"only the first --dir counts",
         {"--elevated", "install", "--dir", kDir, "--dir", kDir + "2", "--report", kReport, "--digest", kHex},
         ElevatedArguments{Install{.folder = kDir}, kReport, kDigest}},
        {"arguments before --elevated are ignored",
         {"install", "--elevated", "uninstall", "--dir", kDir, "--report", kReport, "--digest", kHex},
         ElevatedArguments{Uninstall{kDir}, kReport, kDigest}},
        {"no --elevated", {"install", "--dir", kDir, "--report", kReport, "--digest", kHex}, std::nullopt},
        {"--elevated last", {"--dir", kDir, "--report", kReport, "--elevated"}, std::nullopt},
        {"a word other than install or uninstall",
         {"--elevated", "--dir", kDir, "install", "--report", kReport, "--digest", kHex},
         std::nullopt},
        {"the word in another case",
         {"--elevated", "Install", "--dir", kDir, "--report", kReport, "--digest", kHex},
         std::nullopt},
        {"no --dir", {"--elevated", "install", "--report", kReport, "--digest", kHex}, std::nullopt},
        {"--dir without a value", {"--elevated", "install", "--report", kReport, "--dir"}, std::nullopt},
        {"a relative folder",
         {"--elevated", "install", "--dir", "Notes", "--report", kReport, "--digest", kHex},
         std::nullopt},
        {"a bare report name",
         {"--elevated", "install", "--dir", kDir, "--report", "kavrel-report-1-2.txt", "--digest", kHex},
         std::nullopt},
        {"no --report", {"--elevated", "install", "--dir", kDir, "--digest", kHex}, std::nullopt},
        {"no --digest", {"--elevated", "install", "--dir", kDir, "--report", kReport}, std::nullopt},
        {"--digest without a value",
         {"--elevated", "install", "--dir", kDir, "--report", kReport, "--digest"},
         std::nullopt},
        {"a digest in upper case",
         {"--elevated", "install", "--dir", kDir, "--report", kReport, "--digest", upper(kHex)},
         std::nullopt},
        {"a digest one digit short",
         {"--elevated", "install", "--dir", kDir, "--report", kReport, "--digest", kHex.substr(1)},
         std::nullopt},
        {"a digest that is not hexadecimal",
         {"--elevated", "install", "--dir", kDir, "--report", kReport, "--digest", "g" + kHex.substr(1)},
         std::nullopt},
        {"--digest only before --elevated",
         {"--digest", kHex, "--elevated", "install", "--dir", kDir, "--report", kReport},
         std::nullopt},
        {"--dir only before --elevated",
         {"--dir", kDir, "--elevated", "install", "--report", kReport, "--digest", kHex},
         std::nullopt},
        {"an option split at =",
         {"--elevated", "install", "--dir=" + kDir, "--report", kReport, "--digest", kHex},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_elevated_args(c.arguments), c.expected);
    }
}

// A drive needs a letter, a colon and a slash of either kind: "c:/Apps" has them, "C:Apps" lacks
// the slash and "1:\\Apps" the letter. Two leading backslashes count only when something follows
// them.
TEST(ParseElevatedArgs, WindowsAbsolutePaths) {
    struct Case {
        const char* text;
        bool absolute;
    };
    const Case cases[] = {
        {R"(C:\Apps)", true},     {"c:/Apps", true},       {R"(C:\)", true}, {R"(\\server\share\Apps)", true},
        {R"(\\?\C:\Apps)", true}, {R"(\\.\pipe\x)", true}, {"C:", false},  // the current folder of drive C
        {"C:Apps", false},                                                 // relative to it
        {R"(\Apps)", false},                                               // relative to the current drive
        {R"(\\)", false},         {"Apps", false},         {"", false},      {"1:\\Apps", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_windows_absolute_path(c.text), c.absolute);
    }
}

}  // namespace
}  // namespace kavrel
