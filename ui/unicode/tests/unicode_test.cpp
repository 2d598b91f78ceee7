// The Unicode tables generated at build time from Debian's unicode-data.

#include <gtest/gtest.h>

#include "ui/unicode/upper_case.hpp"
#include "ui/unicode/white_space.hpp"

namespace ui {
namespace {

TEST(UpperCase, TheGeneratedTableHoldsTheCharactersWithAnUpperCase) {
    EXPECT_GT(upper_case_table_size(), 1400u);
    const UpperCase sharp_s = upper_case(U'\u00df');
    EXPECT_EQ(sharp_s.length, 2);
    EXPECT_EQ(sharp_s.characters[0], U'S');
    EXPECT_EQ(sharp_s.characters[1], U'S');
    EXPECT_EQ(upper_case(U'z').characters[0], U'Z');
    EXPECT_EQ(upper_case(U'Z').characters[0], U'Z');
    EXPECT_EQ(upper_case(U'\u01c6').characters[0], U'\u01c4');  // ǆ: upper, not title case (ǅ)
    EXPECT_EQ(upper_case(0x10ffff).length, 1);
}

TEST(UpperCase, ATextIsUpperCasedCharacterByCharacter) {
    EXPECT_EQ(upper_case_text("stra\u00df"
                              "e 1"),
              "STRASSE 1");
    EXPECT_EQ(upper_case_text(""), "");
    // A malformed byte becomes U+FFFD, its neighbours stay whole.
    EXPECT_EQ(upper_case_text("a\xff"
                              "b"),
              "A\xef\xbf\xbd"
              "B");
}

TEST(WhiteSpace, TheGeneratedTableHoldsTheWhiteSpaceProperty) {
    // Every White_Space character, and the neighbours of each range.
    const char32_t white[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,  0x1680,
                              0x2000, 0x2005, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
    for (const char32_t c : white) {
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    int count = 0;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        count += is_white_space(c) ? 1 : 0;
    }
    EXPECT_EQ(count, 25);
    // Look-alikes without the property: zero-width space, joiners, the Mongolian vowel separator,
    // the byte-order mark, the file and unit separators.
    const char32_t not_white[] = {0x00,   0x08,   0x0e,   0x1c,   0x1f,   0x21,   0x84,   0x86,   0x9f,
                                  0xa1,   0x167f, 0x1681, 0x180e, 0x1fff, 0x200b, 0x200c, 0x200d, 0x2027,
                                  0x202a, 0x202e, 0x2030, 0x205e, 0x2060, 0x2fff, 0x3001, 0xfeff, 0x10ffff};
    for (const char32_t c : not_white) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace ui
