/*
 * Runs rows of tags, keys and templates through the locale lookup, the message lookup, the
 * placeholder filling and the right-to-left check. Most tests work on the bundled table and get
 * their record from find_locale, so a broken locale lookup upsets the message tests too. One test
 * hands a table of its own to find_locale_in, because the bundled table cannot reach the case
 * where English is absent.
 */
#include "vemo_ui/src/locale/locale_lookup.hpp"
#include "vemo_ui/src/locale/locale.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vemo_ui::locale {
namespace {

TEST(FindLocale, ExactCodeThenLanguageThenFirstOfTheLanguageThenEnglish) {
    struct Row {
        std::string_view tag;
        std::string_view code;
    };
    // Bare "zh" has no record of its own, so "zh-HK" takes the first Chinese one, zh-CN. "DE-LU"
    // reaches "de" because the language step ignores case, while the last step keeps it: "nb"
    // finds nb-NO but "NB" drops to English. An empty language part, as in "-en" or "_", matches
    // nothing.
    const Row rows[] = {
        {"", "en"},         {"xx", "en"},       {"-en", "en"},      {"EN", "en"},       {"en_US", "en"},
        {"zh_tw", "zh-TW"}, {"zh-HK", "zh-CN"}, {"de-at", "de-AT"}, {"PT_br", "pt-BR"}, {"DE-LU", "de"},
        {"nb", "nb-NO"},    {"NB", "en"},       {"de", "de"},       {"fa", "fa-IR"},    {"en-gb", "en-GB"},
        {"pt", "pt"},       {"ug", "ug-CN"},    {"de_CH", "de-CH"}, {"_", "en"},        {"de-", "de"},
        {"en-US-x", "en"},  {"ÄR", "en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(find_locale(row.tag).code, row.code);
    }
}

TEST(FindLocale, ATableWithoutEnglishStopsWhenNothingMatches) {
    // The empty braces leave all messages blank, which is enough here because the search goes by
    // code.
    static constexpr std::array<LocaleData, 1> german_only{{{"de", "Deutsch", {}}}};
    // The language step finds "de" before English is needed, so this call returns normally.
    EXPECT_EQ(detail::find_locale_in(german_only, "de-LU").code, "de");
    // EXPECT_DEATH runs the call in a child process, so the stop does not end the test program.
    EXPECT_DEATH(detail::find_locale_in(german_only, "fr"), "the English locale is bundled");
}

TEST(FindMessage, FindsEveryKeyAndOnlyExactKeys) {
    const LocaleData& english = find_locale("en");
    for (const LocaleMessage& message : english.messages) {
        EXPECT_EQ(find_message(english, message.key), message.text) << message.key;
    }
    // Near misses for a binary search: a key cut short or lengthened, another case, and texts that
    // sort before the first key ("a") or after the last ("zzz"). The position found must still
    // hold an equal key.
    for (std::string_view key : {"", "modal", "modal.close.", "modal.closeX", "Modal.close", "a", "zzz",
                                 "toaster.viewportX", "alert.clos"}) {
        EXPECT_EQ(find_message(english, key), std::nullopt) << key;
    }
}

TEST(FormatMessage, FillsNamedPlaceholdersAndCopiesEverythingElse) {
    struct Row {
        std::string_view key;
        std::vector<MessageArgument> arguments;
        std::string_view expected;
    };
    // Most rows use a template as the key: no locale has it, so it becomes the text to fill.
    // "{{name}" keeps its first brace and fills the rest. "{a}{b}" gives "{b}y" because an
    // inserted value is not scanned again. Names take ASCII letters, digits and underscores, so
    // "{na-me}" and "{ünï}" stay as written.
    const Row rows[] = {
        {"toaster.viewport", {{"hotkey", "F8"}}, "Notifications (F8)"},
        {"toaster.viewport", {}, "Notifications ({hotkey})"},
        {"pinInput.input", {{"index", "2"}}, "pin input 2 of {length}"},
        {"pinInput.input", {{"length", "6"}, {"index", "2"}}, "pin input 2 of 6"},
        {"pagination.page", {{"page", "1"}, {"page", "2"}}, "Page 1"},
        {"pagination.page", {{"Page", "1"}}, "Page {page}"},
        {"modal.close", {{"name", "x"}}, "Close"},
        // A key that no locale has is its own text.
        {"no.such.key", {}, "no.such.key"},
        {"trailing {", {{"name", "x"}}, "trailing {"},
        {"{{name}", {{"name", "x"}}, "{x"},
        {"{ name}", {{"name", "x"}}, "{ name}"},
        {"{name }", {{"name", "x"}}, "{name }"},
        {"{}", {{"", "x"}}, "{}"},
        {"{name", {{"name", "x"}}, "{name"},
        {"{na-me}", {{"na-me", "x"}}, "{na-me}"},
        {"{a}{b}", {{"a", "{b}"}, {"b", "y"}}, "{b}y"},
        {"{a_1}{B2}", {{"a_1", "x"}, {"B2", "y"}}, "xy"},
        {"{name}}", {{"name", "x"}}, "x}"},
        {"{ünï}", {{"ünï", "x"}}, "{ünï}"},
        {"", {}, ""},
    };
    const LocaleData& english = find_locale("en");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(format_message(english, row.key, row.arguments), row.expected);
    }
}

TEST(FormatMessage, FillsTheLocalesOwnText) {
    const std::array<MessageArgument, 1> slide{{{"slide", "3"}}};
    // The checks below look for the value and the vanished placeholder, not the wording, so the
    // German text can be reworded freely.
    const std::string german = format_message(find_locale("de"), "carousel.goto", slide);
    EXPECT_NE(german.find('3'), std::string::npos);
    EXPECT_EQ(german.find("{slide}"), std::string::npos);
}

TEST(IsRtlLocale, WholeTagWithoutCaseOrLanguagePartWithCase) {
    struct Row {
        std::string_view tag;
        bool rtl;
    };
    // A tag passes in two ways. "FA-IR" matches a whole known tag with case ignored; "fa-AF"
    // matches by its language part, where case counts, so "FA" and "AR-EG" fail. An underscore
    // ends the language part but does not stand for "-" in the whole-tag comparison: "fa_ir"
    // passes and "FA_IR" does not. "arz" shows that a mere prefix is not enough.
    const Row rows[] = {
        {"he", true},    {"HE", true},     {"he-IL", true}, {"ckb-IQ", true}, {"fa-IR", true},
        {"FA-IR", true}, {"fa", true},     {"fa_IR", true}, {"AR", true},     {"fa-AF", true},
        {"ug", true},    {"UG-CN", true},  {"ur_PK", true}, {"ar-EG", true},  {"en", false},
        {"", false},     {"AR-EG", false}, {"FA", false},   {"FA_IR", false}, {"fa_ir", true},
        {"ug_CN", true}, {"arz", false},   {"-ar", false},  {"de", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(is_rtl_locale(row.tag), row.rtl);
    }
}

}  // namespace
}  // namespace vemo_ui::locale
