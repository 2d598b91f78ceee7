/*
 * Checks how manifest text is read and how a finished record is validated, mostly by the exact
 * words of the error. The reading tests append lines to a small valid manifest through with() and
 * fold the result into one string through reason(), so a success and a failure are compared in the
 * same way. The size and nesting tests look at limits that apply before the TOML reader gets the
 * text. The validation tests leave TOML out: they change fields of minimal_record() and fold the
 * result through validation(). The last tests split data entries into a root and a folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/tests/manifest_fixture.hpp"
#include "kavrel-bundle/src/tests/small_stack.hpp"

namespace kavrel::bundle {
namespace {

using testing::minimal_record;

// Holds no table header and ends in a line feed, so whatever is appended still lands among the
// root keys.
constexpr std::string_view kMinimal =
    "id = \"demo\"\n"
    "name = \"Demo\"\n"
    "version = \"1.0.0\"\n"
    "exe = \"Demo.exe\"\n";

// The tail of the message for an unknown root key. It follows the order of the record, not the
// byte order in which keys are examined, and a new root key has to be added here too.
constexpr std::string_view kRootKeyList =
    "one of `id`, `name`, `kana`, `version`, `publisher`, `exe`, `tagline`, `accent`, `homepage`, `data`, "
    "`shortcuts`, `all_users`, `icon`, `hero`";

// The minimal manifest with more root keys, then optional table text.
std::string with(std::string_view root_lines, std::string_view tables = {}) {
    // Root lines must come before the tables, because in TOML a key after a [table] header belongs
    // to that table. The line feed between them lets callers leave theirs off.
    return std::string(kMinimal) + std::string(root_lines) + "\n" + std::string(tables);
}

// The reason of a failed read, or "<ok>".
std::string reason(std::string_view text) {
    // Parsing includes validation, so a well-formed text that only breaks a field rule also comes
    // back with a reason, such as "texts must be one line, at most 200".
    const auto manifest = parse_manifest(text);
    if (manifest) {
        return "<ok>";
    }
    // An error of another kind yields a null pointer here. The bracketed text then matches no
    // expected reason and shows the real message in the failed check.
    const auto* error = manifest.error().get<InstallError::Manifest>();
    return error ? error->reason : "<not a manifest error: " + manifest.error().message() + ">";
}

// An empty text counts as one line, and a text that isn't valid UTF-8 doesn't.
bool is_one_line(std::string_view text) {
    if (!is_valid_utf8(text)) {
        return false;
    }
    while (!text.empty()) {
        // Validity is checked first because the decoded character is used without a test. The loop
        // ends because decode_utf8 takes each character it returns off the front of `text`.
        if (is_control_character(*decode_utf8(text))) {
            return false;
        }
    }
    return true;
}

TEST(ParseManifest, MinimalManifestTakesEveryDefault) {
    const auto manifest = parse_manifest(kMinimal);
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->id, "demo");
    EXPECT_EQ(manifest->name, "Demo");
    EXPECT_EQ(manifest->version, "1.0.0");
    EXPECT_EQ(manifest->exe, "Demo.exe");
    // Compared with the literal as well as with default_accent(), so changing the default in one
    // place can't go unnoticed.
    EXPECT_EQ(manifest->accent, "cyan");
    EXPECT_EQ(manifest->accent, default_accent());
    EXPECT_TRUE(manifest->data.empty());
    EXPECT_EQ(manifest->shortcuts.start_menu, Choice::Yes);
    EXPECT_EQ(manifest->shortcuts.desktop, Choice::Ask);
    EXPECT_EQ(manifest->all_users, Choice::Ask);
    // A key that isn't given stays without a value, which differs from an empty one: `tagline =
    // ""` in the next test gives a value that is the empty string.
    for (const auto* text : {&manifest->kana, &manifest->publisher, &manifest->tagline, &manifest->homepage,
                             &manifest->icon, &manifest->hero}) {
        EXPECT_FALSE(text->has_value());
    }
}

TEST(ParseManifest, ReadsEveryKey) {
    // The data entries are TOML literal strings in single quotes, so the backslash in
    // 'local\Cache' reaches the record as written. The hero text is in double quotes, so its \n
    // becomes a real line feed, which validation allows in that field.
    const auto manifest = parse_manifest(
        with("kana = \"でも\"\npublisher = \"Maker\"\ntagline = \"\"\naccent = \"violet\"\n"
             "homepage = \"https://example.org\"\ndata = ['roaming/Maker/Demo', 'local\\Cache']\n"
             "all_users = \"no\"\nicon = \"brand/icon.png\"\nhero = \"line\\nfeed\"",
             "[shortcuts]\nstart_menu = \"no\"\ndesktop = \"yes\"\n"));
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->kana, "でも");
    EXPECT_EQ(manifest->publisher, "Maker");
    EXPECT_EQ(manifest->tagline, "");
    EXPECT_EQ(manifest->accent, "violet");
    EXPECT_EQ(manifest->homepage, "https://example.org");
    EXPECT_EQ(manifest->data, (std::vector<std::string>{"roaming/Maker/Demo", "local\\Cache"}));
    EXPECT_EQ(manifest->all_users, Choice::No);
    EXPECT_EQ(manifest->icon, "brand/icon.png");
    EXPECT_EQ(manifest->hero, "line\nfeed");
    EXPECT_EQ(manifest->shortcuts, (Shortcuts{.start_menu = Choice::No, .desktop = Choice::Yes}));
}

TEST(ParseManifest, ShortcutKeysDefaultOneByOne) {
    // A table that sets one key leaves the other at its own default: only `desktop` is given, and
    // `start_menu` stays Yes.
    const auto only_desktop = parse_manifest(with("", "[shortcuts]\ndesktop = \"yes\"\n"));
    ASSERT_TRUE(only_desktop) << only_desktop.error().message();
    EXPECT_EQ(only_desktop->shortcuts, (Shortcuts{.start_menu = Choice::Yes, .desktop = Choice::Yes}));

    const auto empty_table = parse_manifest(with("shortcuts = {}"));
    ASSERT_TRUE(empty_table) << empty_table.error().message();
    EXPECT_EQ(empty_table->shortcuts, Shortcuts{});

    // A dotted root key fills the same table as a [shortcuts] header. Only `start_menu` comes from
    // the text; the Ask of `desktop` is its default.
    const auto dotted = parse_manifest(with("shortcuts.start_menu = \"ask\""));
    ASSERT_TRUE(dotted) << dotted.error().message();
    EXPECT_EQ(dotted->shortcuts, (Shortcuts{.start_menu = Choice::Ask, .desktop = Choice::Ask}));
}

// `what` only labels a failure, `text` is the whole document, and `reason` is the complete
// expected reason.
struct MessageCase {
    const char* what;
    std::string text;
    std::string reason;
};

// Each case is checked twice: the bare reason, then the full message with its prefix. Only texts
// that must fail belong in these tables, since the second check takes the error straight from the
// result.
void expect_reasons(const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reason(c.text), c.reason);
        EXPECT_EQ(parse_manifest(c.text).error().message(), "the manifest is invalid: " + c.reason);
    }
}

TEST(ParseManifest, RecordMessages) {
    const std::string unknown_root = ", expected " + std::string(kRootKeyList);
    // An unknown key is reported before a missing one: the fourth text lacks `exe`, but the
    // message names `colour`. Of several missing keys the first in record order is named, so a
    // text with only `id` and `version` reports `name`, not `exe`. For a yes/no/ask key, a value
    // that is neither string nor table gets "wanted string or table", while a table gets further
    // and is refused as a map. Where a text is expected, dates and times are reported as maps too.
    expect_reasons({
        {"key the record lacks", with("colour = \"red\""), "unknown field `colour`" + unknown_root},
        {"keys compare with letter case", with("Name = \"Demo\""), "unknown field `Name`" + unknown_root},
        {"key the table lacks", with("", "[shortcuts]\ntaskbar = \"yes\"\n"),
         "unknown field `taskbar`, expected `start_menu` or `desktop`"},
        {"unknown key before missing key", "id = \"demo\"\nname = \"Demo\"\nversion = \"1\"\ncolour = 1\n",
         "unknown field `colour`" + unknown_root},
        {"first missing key in record order", "id = \"demo\"\nversion = \"1\"\n", "missing field `name`"},
        {"missing exe", "id = \"demo\"\nname = \"Demo\"\nversion = \"1\"\n", "missing field `exe`"},
        {"empty document", "", "missing field `id`"},
        {"word in other case", with("all_users = \"Yes\""),
         "unknown variant `Yes`, expected one of `yes`, `no`, `ask`"},
        {"other word", with("", "[shortcuts]\nstart_menu = \"maybe\"\n"),
         "unknown variant `maybe`, expected one of `yes`, `no`, `ask`"},
        {"empty word", with("all_users = \"\""), "unknown variant ``, expected one of `yes`, `no`, `ask`"},
        {"boolean choice", with("", "[shortcuts]\ndesktop = true\n"), "wanted string or table"},
        {"integer choice", with("all_users = 1"), "wanted string or table"},
        {"float choice", with("all_users = 0.5"), "wanted string or table"},
        {"array choice", with("all_users = [\"yes\"]"), "wanted string or table"},
        {"date-time choice", with("all_users = 1979-05-27"), "wanted string or table"},
        {"table choice is refused", with("all_users = { yes = {} }"), "invalid type: map, expected a string"},
        {"integer text", with("publisher = 2"), "invalid type: integer `2`, expected a string"},
        {"negative integer text", with("kana = -17"), "invalid type: integer `-17`, expected a string"},
        {"boolean text", with("icon = false"), "invalid type: boolean `false`, expected a string"},
        {"array text", with("tagline = []"), "invalid type: sequence, expected a string"},
        {"table text", with("", "[hero]\n"), "invalid type: map, expected a string"},
        {"offset date-time text", with("homepage = 1979-05-27T07:32:00Z"),
         "invalid type: map, expected a string"},
        {"local time text", with("accent = 07:32:00"), "invalid type: map, expected a string"},
        {"string for data", with("data = \"roaming/Demo\""),
         "invalid type: string \"roaming/Demo\", expected a sequence"},
        {"integer in data", with("data = [\"roaming/Demo\", 1]"),
         "invalid type: integer `1`, expected a string"},
        {"array in data", with("data = [[]]"), "invalid type: sequence, expected a string"},
        {"string for shortcuts", with("shortcuts = \"yes\""),
         "invalid type: string \"yes\", expected struct Shortcuts"},
        {"table array for shortcuts", with("", "[[shortcuts]]\n"),
         "invalid type: sequence, expected struct Shortcuts"},
        {"date for shortcuts", with("shortcuts = 2024-01-01"),
         "invalid type: map, expected struct Shortcuts"},
    });
}

TEST(ParseManifest, IntegerKeyVersionExpectsAString) {
    // A required key of the wrong type is reported by its type and doesn't count as missing.
    EXPECT_EQ(reason("id = \"demo\"\nname = \"Demo\"\nversion = 2\nexe = \"Demo.exe\"\n"),
              "invalid type: integer `2`, expected a string");
}

TEST(ParseManifest, FloatsAreQuotedInTheirShortestForm) {
    // Left is the TOML spelling, right is how the message quotes it. A whole number keeps ".0", so
    // that it can't be taken for an integer, and an exponent has a sign and at least two digits,
    // as in 2.5e-05. Zero and infinity keep a minus sign, but nan loses it.
    const std::pair<const char*, const char*> cases[] = {
        {"1.0", "1.0"},
        {"1.5", "1.5"},
        {"-0.0", "-0.0"},
        {"100.0", "100.0"},
        {"0.1", "0.1"},
        {"1e300", "1e+300"},
        {"1e16", "1e+16"},
        {"123456.789", "123456.789"},
        {"5e-324", "5e-324"},
        {"2.5e-5", "2.5e-05"},
        {"inf", "inf"},
        {"+inf", "inf"},
        {"-inf", "-inf"},
        {"nan", "nan"},
        {"-nan", "nan"},
        {"1_000.0", "1000.0"},
        {"0.30000000000000004", "0.30000000000000004"},
    };
    for (const auto& [toml, quoted] : cases) {
        SCOPED_TRACE(toml);
        // `tagline` wants a string, so a float there always ends in the message that quotes the
        // number.
        EXPECT_EQ(reason(with("tagline = " + std::string(toml))),
                  "invalid type: floating point `" + std::string(quoted) + "`, expected a string");
    }
}

TEST(ParseManifest, KeysAreExaminedInAscendingByteOrder) {
    const std::string unknown = ", expected " + std::string(kRootKeyList);
    // Only the first fault found is reported, and the order in the text doesn't decide which that
    // is. The first text gives `tagline` before `colour`, yet `colour` is named, because c sorts
    // before t. N (0x4E) comes before z (0x7A), and é, whose first byte is 0xC3, after both. A
    // table is examined in full at its own key's place, so `taskbar` inside `shortcuts` is
    // reported before the integer in `tagline`. Array entries keep the order of the list.
    expect_reasons({
        {"c before t", with("tagline = 1\ncolour = 1"), "unknown field `colour`" + unknown},
        {"a before c", with("colour = 1\naccent = 1"), "invalid type: integer `1`, expected a string"},
        {"upper case before lower case", with("zebra = 1\nName = 1"), "unknown field `Name`" + unknown},
        {"ASCII before UTF-8 lead bytes", with("\"é\" = 1\nzebra = 1"), "unknown field `zebra`" + unknown},
        {"prefix before longer key", with("datas = 1\ndata = 1"),
         "invalid type: integer `1`, expected a sequence"},
        {"shortcuts in its place among root keys", with("tagline = 1", "[shortcuts]\ntaskbar = 1\n"),
         "unknown field `taskbar`, expected `start_menu` or `desktop`"},
        {"all_users before shortcuts", with("all_users = \"Yes\"", "[shortcuts]\ntaskbar = 1\n"),
         "unknown variant `Yes`, expected one of `yes`, `no`, `ask`"},
        {"inside shortcuts by byte order", with("", "[shortcuts]\nstart_menu = 1\ndesktop = 1\nbar = 1\n"),
         "unknown field `bar`, expected `start_menu` or `desktop`"},
        {"data entries in list order", with("data = [1, true]"),
         "invalid type: integer `1`, expected a string"},
    });
}

TEST(ParseManifest, FaultsComeInTheirOrder) {
    // Syntax first, then keys, then missing keys, then validation.
    EXPECT_EQ(reason("colour = 1\nid = \n"), "Error while parsing key-value pair: expected value, saw '\\n'");
    // The reader itself finds the repeated `id`, so this comes before the unknown `colour`.
    EXPECT_EQ(reason("id = \"demo\"\nid = \"demo\"\ncolour = 1\n"), "duplicate key");
    // The id breaks its rule as well, but rules run only on a record that has its required keys.
    EXPECT_EQ(reason("id = \"NOT VALID\"\nname = \"Demo\"\nversion = \"1\"\n"), "missing field `exe`");
    // Both fields break a rule here, and the rule for texts runs before the one for data entries.
    EXPECT_EQ(reason(with("tagline = \"a\\nb\"\ndata = [\"temp/x\"]")),
              "texts must be one line, at most 200");
}

TEST(ParseManifest, KeysGivenTwiceAreDuplicateKeys) {
    const std::string cases[] = {
        std::string(kMinimal) + "id = \"other\"\n",
        with("", "[shortcuts]\ndesktop = \"yes\"\n[shortcuts]\nstart_menu = \"no\"\n"),
        with("", "[shortcuts]\ndesktop = \"yes\"\ndesktop = \"no\"\n"),
        with("shortcuts = { desktop = \"yes\", desktop = \"no\" }"),
        with("shortcuts = { desktop = \"yes\" }", "[shortcuts]\n"),
        with("shortcuts = { desktop = \"yes\" }\nshortcuts.start_menu = \"no\""),
        with("shortcuts.desktop = \"yes\"", "[shortcuts]\n"),
        with("data = []", "[data]\n"),
        with("\"id\" = \"again\""),
        with("'tagline' = 'x'\n\"tagline\" = 'y'"),
        with("\"a\\tb\" = 1\n\"a\\u0009b\" = 2"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(reason(text), "duplicate key");
    }
}

TEST(ParseManifest, QuotedKeysAndWordsStayOnOneLine) {
    // Only control characters change, into the writer's escapes; everything else is quoted as written.
    const std::string unknown = ", expected " + std::string(kRootKeyList);
    expect_reasons({
        {"line feed in a key", with("\"a\\nb\" = 1"), "unknown field `a\\nb`" + unknown},
        {"tab, carriage return, backspace, form feed", with("\"\\t\\r\\b\\f\" = 1"),
         "unknown field `\\t\\r\\b\\f`" + unknown},
        {"other C0 characters", with("\"\\u0000\\u001b\\u001F\" = 1"),
         "unknown field `\\u0000\\u001B\\u001F`" + unknown},
        {"U+007F to U+009F", with("\"\\u007F\\u0085\\u009f\" = 1"),
         "unknown field `\\u007F\\u0085\\u009F`" + unknown},
        {"key in the table", with("", "[shortcuts]\n\"task\\nbar\" = 1\n"),
         "unknown field `task\\nbar`, expected `start_menu` or `desktop`"},
        {"word", with("all_users = \"yes\\r\\n\""),
         "unknown variant `yes\\r\\n`, expected one of `yes`, `no`, `ask`"},
        {"string found", with("data = \"local/\\u0000\""),
         "invalid type: string \"local/\\u0000\", expected a sequence"},
        {"multi-line string found", with("shortcuts = \"\"\"\nyes\nno\"\"\""),
         "invalid type: string \"yes\\nno\", expected struct Shortcuts"},
        {"backslash unchanged", with("'a\\b' = 1"), "unknown field `a\\b`" + unknown},
        {"quotes unchanged", with("data = 'say \"hi\"'"),
         "invalid type: string \"say \"hi\"\", expected a sequence"},
        {"U+00A0 and letters unchanged", with("\"é\u00a0ü\" = 1"), "unknown field `é\u00a0ü`" + unknown},
    });
}

TEST(ParseManifest, ReaderMessagesAreOneLine) {
    // Here the control characters are raw bytes, not TOML escapes, so a message that quoted them
    // unchanged would break the line. The [a."…"] texts try to extend an inline table, which TOML
    // forbids, under a name hundreds of bytes long. Since is_one_line also demands valid UTF-8, a
    // message that shortened such a name in the middle of an é would fail.
    const std::string texts[] = {
        "id = \n",
        "id = \"demo\nname = 1\n",
        "key\xc2\x85 = 1\n",  // the reader quotes U+0085 as it is
        "key\x7f = 1\n",
        "id = \"\x01\"\n",
        "id = \"demo\"\r\rname = 1\n",
        "id = \"\xff\"\n",  // not UTF-8
        "a = {}\n[a.\"" + std::string(300, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(200, 'x') +
            "\"]\n",
        "a = {}\n[a.\"" + std::string(600, '\t') + "\"]\n",
        "a = {}\n[a.\"" +
            [] {
                // 300 characters of two bytes each, so a cut after an odd number of these bytes
                // falls inside a character.
                std::string s;
                for (int i = 0; i < 300; ++i)
                    s += "é";
                return s;
            }() +
            "\"]\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string message = reason(text);
        EXPECT_NE(message, "<ok>");
        EXPECT_TRUE(is_one_line(message)) << message;
    }
    // Pins the one exact case: the U+0085 that the reader quotes raw comes out as an escape.
    EXPECT_EQ(reason("key\xc2\x85 = 1\n"), "Error while parsing key-value pair: expected '=', saw '\\u0085'");
}

// The reader runs with its unreleased features on, for the TOML 1.1.0 syntax. Besides 1.1.0 it also
// takes three proposals that 1.1.0 left out: "+" in bare keys, non-ASCII bare keys and hexadecimal
// floats. No manifest can be read with any of them (no key of ours has such a name and no key takes
// a float), so a manifest using them fails on its keys instead of on its syntax.
TEST(ParseManifest, ReaderSyntax) {
    // TOML 1.1.0: line breaks, comments and a trailing comma in inline tables; \e and \xHH; times
    // without seconds.
    const auto manifest = parse_manifest(
        with("accent = \"\\e[36m\"\ntagline = \"caf\\xE9\"\n"
             "shortcuts = {\n  desktop = \"yes\", # on the desktop too\n  start_menu = \"no\",\n}"));
    ASSERT_TRUE(manifest) << manifest.error().message();
    // \e is U+001B, a control character. It gets through because the accent isn't held to the
    // one-line rule.
    EXPECT_EQ(manifest->accent, "\x1b[36m");
    // \xE9 names the code point U+00E9, not a byte, so the value holds the two UTF-8 bytes of é.
    EXPECT_EQ(manifest->tagline, "café");
    EXPECT_EQ(manifest->shortcuts, (Shortcuts{.start_menu = Choice::No, .desktop = Choice::Yes}));
    // A complaint about the type shows that the syntax was accepted: the time was read and only
    // then refused as no string.
    EXPECT_EQ(reason(with("icon = 07:32")), "invalid type: map, expected a string");
    EXPECT_EQ(reason(with("icon = 1979-05-27T07:32Z")), "invalid type: map, expected a string");

    // Beyond 1.1.0.
    const std::string unknown = ", expected " + std::string(kRootKeyList);
    EXPECT_EQ(reason(with("a+b = 1")), "unknown field `a+b`" + unknown);
    EXPECT_EQ(reason(with("colöur = 1")), "unknown field `colöur`" + unknown);
    // A hexadecimal float scales by a power of two: 0x1p4 is 1 × 2^4 = 16.
    EXPECT_EQ(reason(with("tagline = 0x1p4")), "invalid type: floating point `16.0`, expected a string");

    // Still refused, as 1.1.0 refuses them.
    for (const char* text : {"tagline = 1.", "tagline = .5", "tagline = \"\\q\"", "tagline = 0x", "x = True",
                             "tagline = 07:32Z", "\"a\\ud800\" = 1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(reason(with(text)).starts_with("Error while parsing ")) << reason(with(text));
    }
}

// The reader tests characters such as é and the kana for white space after a value, at the start of
// a line and after a line-ending backslash; the library's own test of that was undefined behaviour.
TEST(ParseManifest, NonAsciiWhereTheReaderLooksForWhiteSpace) {
    // A backslash at the end of a line removes the line break and the white space that begins the
    // next line. The space before the backslash stays, which gives "Café été", and the kana lose
    // both the line feed and the tab.
    const auto manifest =
        parse_manifest(with("tagline = \"\"\"Café \\\n    été\"\"\"\nkana = \"\"\"\\\n\tかな\"\"\""));
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->tagline, "Café été");
    EXPECT_EQ(manifest->kana, "かな");
    EXPECT_EQ(reason(with("é = 1")), "unknown field `é`, expected " + std::string(kRootKeyList));
    EXPECT_EQ(reason(with("ー = 1")), "unknown field `ー`, expected " + std::string(kRootKeyList));
    // Each value is complete before the non-ASCII character or broken by it; either way the
    // character must not pass for a separator.
    for (const char* text :
         {"tagline = 1é", "tagline = trueか", "tagline = 1979-05-2ɫ", "tagline = \"x\"ﭐ"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(reason(with(text)).starts_with("Error while parsing ")) << reason(with(text));
    }
    // Non-ASCII white space is still no white space.
    EXPECT_TRUE(reason(with("tagline =\u3000\"x\"")).starts_with("Error while parsing "));
}

// Inputs on which the reader's own assertions fired: they must fail with a message instead.
TEST(ParseManifest, BrokenDocumentsFailWithAMessage) {
    // Each text puts a # where the reader still needs the rest of a header, an inline table or a
    // key. They are passed without the minimal manifest, so each is a whole document.
    for (const char* text : {"[#", "[[#", "[ #", "[a.#]", "x = {#", "x = { a = 1, #", "\"a\".#= 1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(reason(text).starts_with("Error while parsing ")) << reason(text);
    }
}

// A document nested `depth` levels deep in one of the ways the reader descends.
enum class Nesting : std::uint8_t { DottedKey, TableHeader, Arrays, InlineTables };

// The nesting tests loop over this array, so a new way to nest is tested only once it is listed
// here and has its case in nested().
constexpr std::array<Nesting, 4> kNestings = {Nesting::DottedKey, Nesting::TableHeader, Nesting::Arrays,
                                              Nesting::InlineTables};

// `depth` counts the first key as a level and must be at least 1, since depth - 1 is used as a
// string length. Depth 3 gives k.k.k = 1, [t.t.t], data = [[1]] and x = {a = {a = 1}}.
std::string nested(Nesting how, int depth) {
    std::string text;
    switch (how) {
        case Nesting::DottedKey:  // k.k.….k = 1: one level per part
            for (int i = 0; i < depth; ++i) {
                text += i == 0 ? "k" : ".k";
            }
            return text + " = 1\n";
        case Nesting::TableHeader:  // [t.t.….t]
            text = "[";
            for (int i = 0; i < depth; ++i) {
                text += i == 0 ? "t" : ".t";
            }
            return text + "]\n";
        case Nesting::Arrays:  // data = [[…[1]…]]: the key, then one level per array
            return "data = " + std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']') + "\n";
        case Nesting::InlineTables:  // x = {a = {a = … 1}}: the key, then one level per table
            text = "x = ";
            // Starts at 1 because the key x is the first level already; the closing braces below
            // are depth - 1 for the same reason.
            for (int i = 1; i < depth; ++i) {
                text += "{a = ";
            }
            return text + "1" + std::string(depth - 1, '}') + "\n";
    }
    // Every named value returns from the switch, so this is only the return for a value outside
    // the enumeration.
    return text;
}

constexpr std::string_view kTooDeep = "the manifest is nested more than 64 levels deep";

TEST(ParseManifest, NestingIsBoundedBeforeTheReader) {
    for (const Nesting how : kNestings) {
        SCOPED_TRACE(static_cast<int>(how));
        // At the limit the reader gets the text and gives its own verdict.
        const std::string at_limit = reason(with("", nested(how, 64)));
        EXPECT_NE(at_limit, kTooDeep);
        EXPECT_NE(at_limit, "<ok>");
        EXPECT_EQ(reason(with("", nested(how, 65))), kTooDeep);
    }
    // Strings and comments don't nest, however many brackets and dots they hold.
    const std::string brackets(200, '[');
    const std::string dots(200, '.');
    for (const std::string& text :
         {with("tagline = \"" + brackets + dots + "\""), with("tagline = '" + brackets + "'"),
          with("tagline = \"\"\"" + brackets + "\n" + dots + "\"\"\""), with("tagline = '''x''''"),
          with("# " + brackets + dots)}) {
        SCOPED_TRACE(text);
        // Not compared with "<ok>", because some of these taglines are longer than the 200 bytes
        // that validation allows.
        EXPECT_NE(reason(text), kTooDeep);
    }
    // Quotes that close a multi-line string don't hide what follows it.
    const std::string deep_arrays = std::string(70, '[') + std::string(70, ']');
    EXPECT_EQ(reason("x = [\"\"\"a\"\"\"\", " + deep_arrays + "]"), kTooDeep);
    EXPECT_EQ(reason("x = ['''a''''', " + deep_arrays + "]"), kTooDeep);
}

TEST(ParseManifest, AManifestOverOneMebibyteIsRefusedBeforeTheReader) {
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    std::string text = with("");
    // Each filler line is a comment of exactly 1024 bytes: 2 for the mark and space, 1021 letters
    // and the line feed.
    const std::string filler = "# " + std::string(1021, 'x') + "\n";
    while (text.size() + filler.size() <= kLimit) {
        text += filler;
    }
    // Fills the remainder with blank lines, so the text is exactly 1,048,576 bytes and still a
    // valid manifest. That size is accepted, and one byte more is refused.
    text.resize(kLimit, '\n');
    EXPECT_EQ(reason(text), "<ok>");
    text += '\n';
    EXPECT_EQ(reason(text), "the manifest is larger than 1 MiB");
}

TEST(ParseManifest, HostileNestingIsRefusedOnAOneMebibyteStack) {
    for (const Nesting how : kNestings) {
        SCOPED_TRACE(static_cast<int>(how));
        const std::string text = with("", nested(how, 20'000));
        std::string refused;
        // Only the parse runs on the small stack; the text is built before it and the result is
        // checked after it. If the reader got a text of 20,000 levels, a call per level could use
        // up that stack and end the whole test program instead of failing one check.
        testing::run_on_stack(testing::kWindowsMainStack, [&] { refused = reason(text); });
        EXPECT_EQ(refused, kTooDeep);
    }
}

// ---- Validation ----------------------------------------------------------------------------------

std::string validation(const Manifest& manifest) {
    // Works on a record directly, so values that the reader would refuse first, such as bytes that
    // aren't UTF-8, can still reach the rules.
    const auto valid = validate_manifest(manifest);
    if (valid) {
        return "<ok>";
    }
    const auto* error = valid.error().get<InstallError::Manifest>();
    return error ? error->reason : "<not a manifest error>";
}

// Repeats a whole string, which the fill constructor of std::string can't do for a character of
// several bytes such as か.
std::string repeat(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// The messages stand in the order in which the rules run, which RulesRunInOrder below checks.
// Their length limits count bytes of UTF-8, not characters.
constexpr std::string_view kIdMessage = "id must be a-z, 0-9 and -, at most 64";
constexpr std::string_view kNameMessage = "name must work as a file name";
constexpr std::string_view kVersionMessage = "version must be like 1.2.3";
constexpr std::string_view kExeMessage = "exe must be a relative path to an .exe";
constexpr std::string_view kTextMessage = "texts must be one line, at most 200";
constexpr std::string_view kDataMessage = "data entries must be roaming/<folder> or local/<folder>";
constexpr std::string_view kOk = "<ok>";

struct FieldCase {
    std::string value;
    std::string_view expected;
};

// Each case starts from a fresh valid record with one field changed, so a message can only come
// from that field. The pointer type fits the plain string fields; the optional texts need the loop
// of their own further down.
void expect_field(std::string Manifest::*field, const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.value);
        Manifest manifest = minimal_record();
        manifest.*field = c.value;
        EXPECT_EQ(validation(manifest), c.expected);
    }
}

TEST(ValidateManifest, Id) {
    // The hyphen is refused only at the start: "my-app-" passes and "-app" doesn't.
    expect_field(&Manifest::id, {
                                    {repeat("a", 64), kOk},
                                    {repeat("a", 65), kIdMessage},
                                    {"my-app-", kOk},
                                    {"0-9", kOk},
                                    {"-app", kIdMessage},
                                    {"My-App", kIdMessage},
                                    {"my_app", kIdMessage},
                                    {"my app", kIdMessage},
                                    {"", kIdMessage},
                                    {"caf\xc3\xa9", kIdMessage},
                                });
}

TEST(ValidateManifest, Name) {
    // A dot or space is refused at the end, where Windows would drop it, but not at the start.
    // Device names are refused in any letter case and with an extension, as in "Aux.Tools", while
    // "Console" merely begins like one. か takes 3 bytes, so 21 of them make 63 and pass, and 22
    // make 66 and exceed the limit of 64. The literal with \x85 is split because the b after it
    // would be read as another hex digit.
    expect_field(&Manifest::name, {
                                      {"My App", kOk},
                                      {"My App.", kNameMessage},
                                      {"My App ", kNameMessage},
                                      {" My App", kOk},
                                      {".My App", kOk},
                                      {"It's mine", kOk},
                                      {"a/b", kNameMessage},
                                      {"a\\b", kNameMessage},
                                      {"a:b", kNameMessage},
                                      {"a\tb", kNameMessage},
                                      {"a\xc2\x85"
                                       "b",
                                       kNameMessage},
                                      {"a\"b", kNameMessage},
                                      {"a*b", kNameMessage},
                                      {"a<b", kNameMessage},
                                      {"a>b", kNameMessage},
                                      {"a?b", kNameMessage},
                                      {"a|b", kNameMessage},
                                      {"Aux.Tools", kNameMessage},
                                      {"CON", kNameMessage},
                                      {"nul", kNameMessage},
                                      {"Console", kOk},
                                      {repeat("か", 21), kOk},
                                      {repeat("か", 22), kNameMessage},
                                      {repeat("a", 64), kOk},
                                      {repeat("a", 65), kNameMessage},
                                      {"", kNameMessage},
                                      {"bad\xff", kNameMessage},
                                  });
}

TEST(ValidateManifest, Version) {
    // The rule is looser than its message: it looks at the characters and the length of 1 to 32,
    // not at the shape, so "beta" and "1..3" pass.
    expect_field(&Manifest::version, {
                                         {"1.2.3-beta+5", kOk},
                                         {"beta", kOk},
                                         {"1..3", kOk},
                                         {"1.2.3 beta", kVersionMessage},
                                         {repeat("1", 32), kOk},
                                         {repeat("1", 33), kVersionMessage},
                                         {"", kVersionMessage},
                                         {"1_2", kVersionMessage},
                                     });
}

TEST(ValidateManifest, Exe) {
    // Either separator is fine and the extension may be in any letter case. It needs its dot but
    // nothing before it: ".exe" passes and "exe" doesn't. Device names are refused here as well,
    // as in "con.exe".
    expect_field(&Manifest::exe, {
                                     {"App.exe", kOk},
                                     {"App.EXE", kOk},
                                     {"bin\\App.exe", kOk},
                                     {"bin/App.Exe", kOk},
                                     {".exe", kOk},
                                     {"App.com", kExeMessage},
                                     {"App.exe ", kExeMessage},
                                     {"../App.exe", kExeMessage},
                                     {"C:\\App.exe", kExeMessage},
                                     {"/App.exe", kExeMessage},
                                     {"con.exe", kExeMessage},
                                     {"exe", kExeMessage},
                                     {"", kExeMessage},
                                 });
}

TEST(ValidateManifest, OneLineTexts) {
    // The limit is 200 bytes: 66 か make 198 and pass, 67 make 201 and fail. U+0085 is a control
    // character and is refused, while U+00A0, the no-break space, is allowed.
    const std::vector<FieldCase> cases = {
        {"", kOk},
        {repeat("a", 200), kOk},
        {repeat("a", 201), kTextMessage},
        {repeat("か", 66), kOk},
        {repeat("か", 67), kTextMessage},
        {"a\nb", kTextMessage},
        {"a\rb", kTextMessage},
        {"a\tb", kTextMessage},
        {"a\xc2\x85"
         "b",
         kTextMessage},
        {"a\x7f", kTextMessage},
        {"no\xc2\xa0"
         "break, \"quotes\" and 'apostrophes' \\ pass",
         kOk},
        {"bad\xff", kTextMessage},
    };
    // These fields are optional, and the rule applies once they have a value, which may be empty.
    for (auto field : {&Manifest::kana, &Manifest::publisher, &Manifest::tagline, &Manifest::homepage}) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(c.value);
            Manifest manifest = minimal_record();
            manifest.*field = c.value;
            EXPECT_EQ(validation(manifest), c.expected);
        }
    }
}

TEST(ValidateManifest, RulesRunInOrder) {
    // Each step breaks one more rule and leaves the earlier faults in place, so the message
    // changes only if the newly broken rule runs before the others. At the end all six rules are
    // broken and the id is reported.
    Manifest manifest = minimal_record();
    manifest.data = {"temp/App"};
    EXPECT_EQ(validation(manifest), kDataMessage);
    manifest.homepage = "a\nb";
    EXPECT_EQ(validation(manifest), kTextMessage);
    manifest.exe = "App.com";
    EXPECT_EQ(validation(manifest), kExeMessage);
    manifest.version = "";
    EXPECT_EQ(validation(manifest), kVersionMessage);
    manifest.name = "CON";
    EXPECT_EQ(validation(manifest), kNameMessage);
    manifest.id = "";
    EXPECT_EQ(validation(manifest), kIdMessage);
}

TEST(ValidateManifest, AccentIconAndHeroTakeAnyText) {
    Manifest manifest = minimal_record();
    manifest.accent = "no such palette\n\x01\r";
    manifest.icon = "line\nfeed";
    // The length is given because the text begins with a zero byte, at which the constructor
    // without a length would stop and leave an empty string.
    manifest.hero = std::string("\0\x7f\xc2\x85", 4);
    EXPECT_EQ(validation(manifest), kOk);
}

TEST(DataEntries, ParseRootAndFolder) {
    struct Case {
        const char* text;
        bool accepted;
        bool local;
        const char* path;  // with "/" between parts
    };
    // The root is compared with letter case, so "Roaming/App" is refused, but both separators are
    // accepted, even mixed. At least one folder must follow the root, and no part may be empty,
    // ".." or a device name. For refused texts the last two columns aren't looked at.
    const Case cases[] = {
        {"roaming/Maker/App", true, false, "Maker/App"},
        {"local\\Cache", true, true, "Cache"},
        {"local/Cache\\Logs", true, true, "Cache/Logs"},
        {"roaming/.config", true, false, ".config"},
        {"Roaming/App", false, false, ""},
        {"LOCAL/App", false, false, ""},
        {"roaming", false, false, ""},
        {"roaming/", false, false, ""},
        {"local/../App", false, false, ""},
        {"local//App", false, false, ""},
        {"temp/App", false, false, ""},
        {"/roaming/App", false, false, ""},
        {"local/nul", false, false, ""},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entry = parse_data_entry(c.text);
        // Stops the test on a mismatch, so the entry is read below only when one was expected and
        // is there.
        ASSERT_EQ(entry.has_value(), c.accepted);
        if (!entry) {
            continue;
        }
        EXPECT_EQ(entry->local, c.local);
        // make_preferred turns "/" into a backslash on Windows, so one table serves for each
        // platform.
        EXPECT_EQ(entry->path, path_from_utf8(c.path).make_preferred());
    }
}

TEST(DataEntries, KeepListOrderAndLeaveOutWhatDoesNotParse) {
    Manifest manifest = minimal_record();
    manifest.data = {"local/B", "temp/X", "roaming/A"};
    const std::vector<DataEntry> expected = {
        {.local = true, .path = path_from_utf8("B")},
        {.local = false, .path = path_from_utf8("A")},
    };
    // "temp/X" is dropped without an error and the others keep their order, B before A, so nothing
    // is sorted.
    EXPECT_EQ(data_entries(manifest), expected);
    // Validation refuses the same record as a whole, so leaving an entry out doesn't mean that the
    // manifest is accepted.
    EXPECT_EQ(validation(manifest), kDataMessage);
}

}  // namespace
}  // namespace kavrel::bundle
