/*
 * Checks the bundled table as data: its size and order, the key list shared by the locales, the
 * English texts and a sample of translations. The English record is the yardstick for the other
 * records' keys. Records are fetched with a plain scan by code, so these tests do not lean on the
 * fallback rules of find_locale.
 */
#include "vemo_ui/src/locale/locale.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace vemo_ui::locale {
namespace {

// Compares codes exactly, so a missing locale is reported here instead of turning into English as
// find_locale would do. ADD_FAILURE does not leave the function, and a reference must be returned,
// hence the first record at the end.
const LocaleData& by_code(std::string_view code) {
    for (const LocaleData& locale : locale_table()) {
        if (locale.code == code) {
            return locale;
        }
    }
    ADD_FAILURE() << "no locale " << code;
    return locale_table()[0];
}

TEST(LocaleTable, HoldsSixtyThreeDistinctLocalesInTableOrder) {
    const auto table = locale_table();
    // An assertion that ends the test, because the rows below index up to position 62.
    ASSERT_EQ(table.size(), 63u);
    // A set drops duplicates, so a final size equal to the table's proves that the codes are
    // distinct.
    std::set<std::string_view> codes;
    for (const LocaleData& locale : table) {
        codes.insert(locale.code);
        EXPECT_FALSE(locale.native_name.empty()) << locale.code;
    }
    EXPECT_EQ(codes.size(), 63u);
    struct Row {
        std::size_t index;
        std::string_view code;
        std::string_view native_name;
    };
    // Positions matter because a bare language can fall back to its first locale: zh-CN at 61
    // comes before zh-TW at 62, which makes it the answer for "zh-HK".
    const Row rows[] = {
        {0, "ar", "العربية"},
        {6, "ckb", "کوردی"},
        {10, "de-AT", "Deutsch (Österreich)"},
        {13, "en", "English"},
        {18, "fa-IR", "فارسی"},
        {42, "nb-NO", "Norsk Bokmål"},
        {46, "pt-BR", "Português (Brasil)"},
        {59, "uz", "Oʻzbek"},
        {61, "zh-CN", "简体中文"},
        {62, "zh-TW", "繁體中文"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(table[row.index].code, row.code);
        EXPECT_EQ(table[row.index].native_name, row.native_name);
    }
}

// The binary search relies on this: the same keys everywhere, strictly increasing in byte order.
TEST(LocaleTable, EveryLocaleHasTheEnglishKeysInByteOrder) {
    const LocaleData& english = by_code("en");
    // regex_match must cover the whole key, so a space, hyphen or brace anywhere fails.
    const std::regex key_form("[A-Za-z][A-Za-z0-9_.]*");
    for (std::size_t i = 0; i < message_count; ++i) {
        const std::string_view key = english.messages[i].key;
        EXPECT_TRUE(std::regex_match(key.begin(), key.end(), key_form)) << key;
        if (i > 0) {
            // Strictly less also rules out a key that appears twice.
            EXPECT_LT(english.messages[i - 1].key, key);
        }
    }
    EXPECT_EQ(english.messages.front().key, "alert.close");
    EXPECT_EQ(english.messages.back().key, "toaster.viewport");
    // Matching English index by index carries its order and uniqueness over to the other locales,
    // so neither is checked again.
    for (const LocaleData& locale : locale_table()) {
        SCOPED_TRACE(locale.code);
        for (std::size_t i = 0; i < message_count; ++i) {
            EXPECT_EQ(locale.messages[i].key, english.messages[i].key);
            EXPECT_FALSE(locale.messages[i].text.empty()) << locale.messages[i].key;
        }
    }
}

TEST(LocaleTable, EnglishHasTheGivenTexts) {
    struct Row {
        std::string_view key;
        std::string_view text;
    };
    // Nine of these rows contain placeholders; the count at the end of the test depends on that
    // number.
    const Row rows[] = {
        {"alert.close", "Close"},
        {"toast.close", "Close"},
        {"modal.close", "Close"},
        {"carousel.goto", "Go to slide {slide}"},
        {"chatReasoning.thoughtFor", "Thought for {duration}"},
        {"fileUpload.removeFile", "Remove {filename}"},
        {"inputRating.rate", "Rate {value} out of {length}"},
        {"pagination.page", "Page {page}"},
        {"pinInput.input", "pin input {index} of {length}"},
        {"prose.prompt.openIn", "Open in {name}"},
        {"slider.value", "Value {index} of {total}"},
        {"toaster.viewport", "Notifications ({hotkey})"},
    };
    const LocaleData& english = by_code("en");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(find_message(english, row.key), row.text);
    }
    // No other English text has a placeholder.
    std::size_t with_braces = 0;
    for (const LocaleMessage& message : english.messages) {
        // Counts messages, not placeholders: "Rate {value} out of {length}" adds one. An English
        // text that gains its first placeholder needs both a row above and a higher total.
        with_braces += message.text.find('{') != std::string_view::npos ? 1 : 0;
    }
    EXPECT_EQ(with_braces, 9u);
}

TEST(LocaleTable, TranslationsAreTheirOwnTexts) {
    EXPECT_EQ(find_message(by_code("de"), "modal.close"), "Schließen");
    // Every locale but the English ones translates the close label of a modal.
    for (const LocaleData& locale : locale_table()) {
        if (locale.code == "en" || locale.code == "en-GB") {
            continue;
        }
        EXPECT_NE(find_message(locale, "modal.close"), "Close") << locale.code;
    }
}

}  // namespace
}  // namespace vemo_ui::locale
