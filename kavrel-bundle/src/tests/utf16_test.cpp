/*
 * Checks the conversions between UTF-8, UTF-16 and paths: well-formed text must come back
 * unchanged, while malformed input must yield U+FFFD rather than fail or vanish.
 */
#include "kavrel-bundle/src/core/utf16.hpp"

#include <gtest/gtest.h>

namespace kavrel::bundle {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
    // Holds characters of one, two, three and four UTF-8 bytes; the last one, U+1F4E6, also needs
    // a surrogate pair in UTF-16.
    const std::string text = "Apps \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xa6";  // é 日本 📦
    const std::u16string wide = utf16_from_utf8(text);
    EXPECT_EQ(wide, u"Apps \u00e9 \u65e5\u672c \U0001F4E6");
    EXPECT_EQ(utf8_from_utf16(wide), text);
}

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    // Each malformed byte gives its own U+FFFD, not each sequence: the cut-off \xe6\x97 gives two,
    // the encoded surrogate three.
    const Case cases[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"cut-off sequence at the end", "a\xe6\x97", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead byte", "\xff", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16);
    }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::u16string lone_high = {u'a', char16_t(0xD83D), u'b'};
    const std::u16string lone_low = {char16_t(0xDCA6), u'x'};
    // Both halves are present but low comes first, so neither pairs and each is replaced.
    const std::u16string reversed = {char16_t(0xDCA6), char16_t(0xD83D)};
    const std::u16string high_at_end = {u'x', char16_t(0xD83D)};
    // 0x10000 + (0x3D << 10) + 0xE6 = U+1F4E6, a valid pair that must survive untouched.
    const std::u16string pair = {char16_t(0xD83D), char16_t(0xDCE6)};

    EXPECT_EQ(replace_unpaired_surrogates(lone_high), u"a\uFFFDb");
    EXPECT_EQ(replace_unpaired_surrogates(lone_low), u"\uFFFDx");
    EXPECT_EQ(replace_unpaired_surrogates(reversed), u"\uFFFD\uFFFD");
    EXPECT_EQ(replace_unpaired_surrogates(high_at_end), u"x\uFFFD");
    EXPECT_EQ(replace_unpaired_surrogates(pair), pair);
    // The expected literal is split because "b" is a hex digit and would otherwise extend the \xbd
    // escape.
    EXPECT_EQ(utf8_from_utf16(lone_high),
              "a\xef\xbf\xbd"
              "b");
}

TEST(Utf16, PathsAsText) {
    const auto path = path_from_utf16(u"Apps\\D\u00e9mo\\demo.exe");
    EXPECT_EQ(utf16_path_text(path), u"Apps\\D\u00e9mo\\demo.exe");
#ifdef _WIN32
    // A Windows name may hold an unpaired surrogate; as text it becomes U+FFFD.
    const std::wstring name = {L'a', wchar_t(0xD800), L'.', L'e', L'x', L'e'};
    EXPECT_EQ(utf16_path_text(std::filesystem::path(name)), u"a\uFFFD.exe");
#endif
}

}  // namespace
}  // namespace kavrel::bundle
