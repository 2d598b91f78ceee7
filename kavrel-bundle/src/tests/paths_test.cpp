/*
 * Checks which relative paths are accepted, how they are normalized and where the length limit
 * lies, and which component names count as Windows devices. The path tests go through accepted(),
 * which turns the outcome into one string, so a table of literals can state both rejections and
 * results.
 */
#include "kavrel-bundle/src/core/paths.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavrel::bundle {
namespace {

// The marker can't be mistaken for an accepted path, because a path containing "<" is itself
// rejected.
std::string accepted(std::string_view text) {
    const auto path = safe_relative_path(text);
    return path ? path_to_utf8(*path) : std::string("<rejected>");
}

// Expected paths are written with slashes and converted here, so the same table holds on Windows
// and elsewhere.
std::string native(std::string_view slash_separated) {
    std::string text(slash_separated);
    for (char& c : text) {
        if (c == '/') {
            c = static_cast<char>(std::filesystem::path::preferred_separator);
        }
    }
    return text;
}

TEST(SafeRelativePath, RejectsWhatCouldLeaveTheFolderOrTripWindows) {
    // Literals are split after a hexadecimal escape where the next letter would be read as another
    // hex digit.
    const char* rejected[] = {
        "",
        "/app.exe",
        "app/",
        "a//b",
        "./a",
        "a/./b",
        "a/../b",
        "..",
        "...",
        "C:\\Windows\\x.dll",
        "\\\\server\\share\\x",
        "name./x",
        "name /x",
        "a\tb",
        "a\x7f" "b",
        "a\xc2\x85" "b",  // U+0085
        "a\"b",
        "a*b",
        "a<b",
        "a>b",
        "a?b",
        "a|b",
        "nul",
        "NUL.txt",
        "Aux.tar.gz",
        "sub/com7.log",
        "LPT0",
        "bad\xff" "utf8",
        "\xc0\xaf",          // overlong "/"
        "\xed\xa0\x80",      // a surrogate
    };
    for (const char* text : rejected) {
        EXPECT_EQ(accepted(text), "<rejected>") << text;
    }
}

TEST(SafeRelativePath, AcceptsOrdinaryNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"bin\\tool.exe", "bin/tool.exe"},
        {"bin/tool.exe", "bin/tool.exe"},
        {"docs/a\\b.txt", "docs/a/b.txt"},
        {".config", ".config"},
        {" leading space", " leading space"},
        {"no\xc2\xa0" "break", "no\xc2\xa0" "break"},  // U+00A0
        {"日本語/ファイル.txt", "日本語/ファイル.txt"},
        {"com10", "com10"},
        {"console", "console"},
        {"nul_", "nul_"},
        {"con1", "con1"},
        {"CONIN$", "CONIN$"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(accepted(text), native(expected)) << text;
    }
}

TEST(SafeRelativePath, LimitIsCountedInBytes) {
    EXPECT_NE(accepted(std::string(512, 'a')), "<rejected>");
    EXPECT_EQ(accepted(std::string(513, 'a')), "<rejected>");

    // 171 three-byte characters: 513 bytes, far fewer characters.
    std::string kana;
    for (int i = 0; i < 171; ++i) {
        kana += "あ";
    }
    ASSERT_EQ(kana.size(), 513u);
    EXPECT_EQ(accepted(kana), "<rejected>");
    // 510 bytes are exactly 170 characters. Cutting at 511 or 512 would leave part of a character,
    // and the path would be rejected for bad UTF-8 instead of its length.
    kana.resize(510);
    EXPECT_NE(accepted(kana), "<rejected>");
}

TEST(ReservedDeviceName, MatchesExactlyTheDevices) {
    // The part before the first dot decides, in any letter case: "aux.x.y" matches and "co.m1"
    // does not. COM and LPT need exactly one ASCII digit, so "com0" matches while "com10" and
    // "LPT" do not.
    const std::pair<const char*, bool> cases[] = {
        {"", false},     {".nul", false},  {"co.m1", false},  {"prn.", true},   {"CON", true},
        {"aux.x.y", true}, {"com0", true}, {"Lpt9.txt", true}, {"com10", false}, {"LPT", false},
        {"conin$", false}, {"nul_", false}, {"COM\xc2\xb9", false},  // superscript one
    };
    for (const auto& [component, expected] : cases) {
        EXPECT_EQ(is_reserved_device_name(component), expected) << component;
    }
}

}  // namespace
}  // namespace kavrel::bundle
