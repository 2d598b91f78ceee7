#include "src/setup/sentence_case.hpp"

#include <gtest/gtest.h>

namespace kavrel::setup {
namespace {

TEST(SentenceCase, Table) {
    struct Case {
        const char* text;
        const char* sentence;
    };
    const Case cases[] = {
        {"", "."},
        {"the folder can't be used: the folder must be a full path",
         "The folder can't be used: the folder must be a full path."},
        {"crashed", "Crashed."},
        {"is it open?", "Is it open?"},
        {"stop!", "Stop!"},
        {"Installing for everyone needs an administrator's permission.",
         "Installing for everyone needs an administrator's permission."},
        {"waiting\u2026", "Waiting\u2026."},        // the ellipsis character is not a full stop
        {"\u00dfe was open", "SSe was open."},      // ß has a two-letter upper case
        {"\ufb03 ligature", "FFI ligature."},       // ﬃ has a three-letter one
        {"\u0149", "\u02bcN."},                     // ŉ: apostrophe and capital N
        {"\u00e9t\u00e9", "\u00c9t\u00e9."},        // only the first letter changes
        {"\u03c9mega", "\u03a9mega."},              // Greek
        {"\U0001e922x", "\U0001e900x."},            // Adlam, beyond the BMP
        {"\U0001f600 smile", "\U0001f600 smile."},  // an emoji has no upper case
        {"1 file couldn't be written", "1 file couldn't be written."},
        {"\u0130stanbul", "\u0130stanbul."},  // already upper case (maps to itself)
        {"i", "I."},                          // no language rules: never a dotted İ
        {"\xff broken", "\xff broken."},      // a byte that is no UTF-8 is kept
        {"\xc3", "\xc3."},                    // a cut-off character too
        {".", "."},
        {"...", "..."},
        {"a.", "A."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sentence_case(c.text), c.sentence);
    }
}

TEST(CapitalizeFirst, MapsTheFirstCharacterAndKeepsTheRest) {
    EXPECT_EQ(capitalize_first("\u00df", "e"), "SSe");
    EXPECT_EQ(capitalize_first("a", "bc. d"), "Abc. d");
    EXPECT_EQ(capitalize_first("", "rest"), "rest");
    // More than one character in `first` is not one character: copied as it is.
    EXPECT_EQ(capitalize_first("ab", "c"), "abc");
}

}  // namespace
}  // namespace kavrel::setup
