/*
 * Checks the TOML writer for manifests against the parser. The first tests pin the exact output:
 * key order, defaults and the quoting form picked for a given text. The later ones only ask that
 * parsing the written text gives back an equal record, whatever form was used. ManifestMaker
 * supplies the last test with random records, drawing every choice from one seeded generator, so
 * adding, removing or reordering a draw changes all the records after it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/format/manifest_strings.hpp"
#include "kavrel-bundle/src/tests/manifest_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::minimal_record;

// The parser accepts single-quoted input, and the writer puts its own double quotes on it. Keys
// left out of the input come back with their defaults written out, while absent optional texts
// such as kana get no line at all.
TEST(WriteManifest, MinimalManifestIsElevenLines) {
    const auto manifest = parse_manifest("id = 'demo'\nname = 'Demo'\nversion = '1.0.0'\nexe = 'Demo.exe'\n");
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(write_manifest_toml(*manifest),
              "id = \"demo\"\n"
              "name = \"Demo\"\n"
              "version = \"1.0.0\"\n"
              "exe = \"Demo.exe\"\n"
              "accent = \"cyan\"\n"
              "data = []\n"
              "all_users = \"ask\"\n"
              "\n"
              "[shortcuts]\n"
              "start_menu = \"yes\"\n"
              "desktop = \"ask\"\n");
}

TEST(WriteManifest, EveryKeyInItsPlace) {
    Manifest manifest = minimal_record();
    manifest.kana = "でも";
    manifest.publisher = "Maker";
    // An optional text that is present but empty is written as a pair of quotes. Leaving the line
    // out would read back as absent, which is a different record.
    manifest.tagline = "";
    manifest.accent = "violet";
    manifest.homepage = "https://example.org";
    manifest.data = {"roaming/Maker/Demo", "local\\Cache"};
    manifest.all_users = Choice::Yes;
    manifest.icon = "icon";
    manifest.hero = "hero";
    manifest.shortcuts = {.start_menu = Choice::No, .desktop = Choice::Yes};
    EXPECT_EQ(write_manifest_toml(manifest),
              "id = \"demo\"\n"
              "name = \"Demo\"\n"
              "kana = \"でも\"\n"
              "version = \"1.0.0\"\n"
              "publisher = \"Maker\"\n"
              "exe = \"Demo.exe\"\n"
              "tagline = \"\"\n"
              "accent = \"violet\"\n"
              "homepage = \"https://example.org\"\n"
              "data = [\"roaming/Maker/Demo\", 'local\\Cache']\n"
              "all_users = \"yes\"\n"
              "icon = \"icon\"\n"
              "hero = \"hero\"\n"
              "\n"
              "[shortcuts]\n"
              "start_menu = \"no\"\n"
              "desktop = \"yes\"\n");
    // The comparison with a plain record is false when parsing failed, so this one check covers
    // both success and equality.
    EXPECT_EQ(parse_manifest(write_manifest_toml(manifest)), manifest);
}

// The rows show the order of preference: plain double quotes, single quotes for a text with double
// quotes or backslashes but no apostrophe, then the triple-quoted forms, and escapes only when no
// form can hold the text as it is. A text with a line feed gets a line break after the opening
// quotes. TOML drops that first break, which is why a text starting with a line feed shows two.
TEST(WriteManifest, StringForms) {
    struct Case {
        const char* what;
        // A std::string with an explicit length can hold a NUL; the row of control characters
        // needs all five of its bytes.
        std::string text;
        std::string written;
    };
    // In the escaped triple-quoted form every third quote in a row is escaped, so six quotes
    // become two, an escaped one, two, an escaped one, and the text never closes early. Some
    // literals are split before a "b" because a hexadecimal escape would otherwise take that
    // letter as another digit.
    const Case cases[] = {
        {"plain", "Demo App", "\"Demo App\""},
        {"empty", "", "\"\""},
        {"tab is ordinary", "a\tb", "\"a\tb\""},
        {"C1 characters are ordinary here",
         "a\xc2\x85"
         "b",
         "\"a\xc2\x85"
         "b\""},
        {"double quote", "say \"hi\"", "'say \"hi\"'"},
        {"backslash", "bin\\App.exe", "'bin\\App.exe'"},
        {"both quotes", "it's \"hi\"", "\"\"\"it's \"hi\"\"\"\""},
        {"quote at both ends", "\"it's\"", "\"\"\"\"it's\"\"\"\""},
        {"two quotes at the end", "'x\"\"", "\"\"\"'x\"\"\"\"\""},
        {"apostrophe and backslash", "it's a\\b", "'''it's a\\b'''"},
        {"line feed", "a\nb", "\"\"\"\na\nb\"\"\""},
        {"leading line feed", "\nx", "\"\"\"\n\nx\"\"\""},
        {"line feed and backslash", "a\\\nb", "'''\na\\\nb'''"},
        {"three quotes and an apostrophe", "\"\"\"'", "'''\"\"\"''''"},
        {"three of each", "\"\"\"'''", "\"\\\"\\\"\\\"'''\""},
        {"backslash, apostrophe, three apostrophes", "\\'''", "\"\\\\'''\""},
        {"carriage return", "a\rb", "\"a\\rb\""},
        {"every named escape", "\b\t\f\r\"\\", "\"\\b\\t\\f\\r\\\"\\\\\""},
        {"other controls in hexadecimal", std::string("\0\x01\x1b\x1f\x7f", 5),
         "\"\\u0000\\u0001\\u001B\\u001F\\u007F\""},
        {"escaped with line feeds", "a\r\n\"\"\"\"\"\"\n\t", "\"\"\"\na\\r\n\"\"\\\"\"\"\\\"\n\\t\"\"\""},
        {"escaped quote only after two", "\x01\n\"\"\"\"", "\"\"\"\n\\u0001\n\"\"\\\"\"\"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toml_string(c.text), c.written);
        // Each form reads back to the text.
        Manifest manifest = minimal_record();
        manifest.accent = c.text;
        const auto back = parse_manifest(write_manifest_toml(manifest));
        // Stops the whole test at the first row that fails to parse, since the next line reads
        // through the result.
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(back->accent, c.text);
    }
}

TEST(WriteManifest, KeysWithQuotesBackslashesAndReturnsReadBack) {
    Manifest manifest = minimal_record();
    manifest.tagline = "The \"best\" demo";
    manifest.publisher = "Maker's \"own\"";
    manifest.exe = "bin\\Demo.exe";
    // TOML allows no bare carriage return inside a string, so this value can only be written with
    // an escape.
    manifest.accent = "cy\ran";
    const std::string text = write_manifest_toml(manifest);
    EXPECT_NE(text.find("tagline = 'The \"best\" demo'\n"), std::string::npos) << text;
    // The text itself ends in a double quote, so four quotes end the line: one of the text and
    // three that close it.
    EXPECT_NE(text.find("publisher = \"\"\"Maker's \"own\"\"\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("exe = 'bin\\Demo.exe'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("accent = \"cy\\ran\"\n"), std::string::npos) << text;
    EXPECT_EQ(parse_manifest(text), manifest);
}

TEST(WriteManifest, UnvalidatedTextsAreWrittenBackUnchanged) {
    Manifest manifest = minimal_record();
    manifest.accent = "no such palette";
    manifest.icon = "two\nlines";
    // The length 10 is needed because of the leading NUL; built from the pointer alone, the string
    // would be empty.
    manifest.hero = std::string("\0'''\"\"\"\\\r\n", 10);
    EXPECT_EQ(parse_manifest(write_manifest_toml(manifest)), manifest);
}

// ---- Random round trip ---------------------------------------------------------------------------

class ManifestMaker {
  public:
    // With the same seed and toolchain the records repeat exactly, so a failing case number can be
    // run again. Another standard library may map the same random numbers to other choices.
    explicit ManifestMaker(unsigned seed) : random_(seed) {}

    Manifest make() {
        Manifest manifest;
        manifest.id = id();
        // until_valid checks a whole record, so the id has to be set before the name is drawn.
        manifest.name = until_valid(manifest, &Manifest::name, [this] { return name(); });
        manifest.version = from_alphabet("0123456789.+-abcXYZ", 1, 32);
        manifest.exe = path(1, 3) + pick<std::string>({".exe", ".EXE", ".Exe"});
        manifest.kana = maybe_line_text();
        manifest.publisher = maybe_line_text();
        manifest.tagline = maybe_line_text();
        manifest.homepage = maybe_line_text();
        manifest.accent = chance(4) ? std::string(default_accent()) : any_text();
        // Gives 0 to 3 entries, so the empty array is covered too.
        const int entries = below(4);
        for (int i = 0; i < entries; ++i) {
            manifest.data.push_back(pick<std::string>({"roaming", "local"}) + separator() + path(1, 3));
        }
        manifest.shortcuts.start_menu = choice();
        manifest.shortcuts.desktop = choice();
        manifest.all_users = choice();
        if (chance(2)) {
            manifest.icon = any_text();
        }
        if (chance(2)) {
            manifest.hero = any_text();
        }
        return manifest;
    }

  private:
    // The result runs from 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int one_in) { return below(one_in) == 0; }

    // Callers name T themselves, so string literals become std::string before one is picked. The
    // result is a copy and doesn't refer to the list.
    template <class T>
    T pick(std::initializer_list<T> items) {
        return *(items.begin() + below(static_cast<int>(items.size())));
    }

    std::string from_alphabet(std::string_view alphabet, int min, int max) {
        // Both bounds are included: for 0 and 63, below(64) adds 0 to 63 characters.
        const int length = min + below(max - min + 1);
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        }
        return text;
    }

    // The first character comes from an alphabet without the hyphen; with up to 63 more, an id has
    // at most 64 characters.
    std::string id() { return from_alphabet("abcxyz0189", 1, 1) + from_alphabet("abcxyz0189-", 0, 63); }

    std::string name() {
        std::string text;
        const int parts = 1 + below(6);
        for (int i = 0; i < parts; ++i) {
            // Some parts, such as a space or a dot, may make a name that fails validation,
            // depending on where they land. The caller draws again in that case.
            text +=
                pick<std::string>({"Demo", " ", ".", "'", "'''", "é", "日本", "-", "(x)", "#", "\xc2\xa0"});
        }
        return text;
    }

    // Regenerates a field until the record passes validation with it.
    template <class Make>
    std::string until_valid(Manifest manifest, std::string Manifest::*field, Make make) {
        // The record was passed by value, so these fixed values fill the fields not drawn yet
        // without reaching the caller's manifest.
        manifest.version = "1";
        manifest.exe = "a.exe";
        // There is no limit on the attempts: if another field of the record were invalid, no value
        // of this one could end the loop.
        while (true) {
            manifest.*field = make();
            if (validate_manifest(manifest)) {
                return manifest.*field;
            }
        }
    }

    std::string separator() { return chance(2) ? "/" : "\\"; }

    std::string path(int min_parts, int max_parts) {
        const int parts = min_parts + below(max_parts - min_parts + 1);
        std::string text;
        for (int i = 0; i < parts; ++i) {
            if (i > 0) {
                // The separator is drawn anew at each joint, so one path can mix slashes and
                // backslashes.
                text += separator();
            }
            text += pick<std::string>(
                {"bin", "App", "My App", "it's", "'''", "a'b", ".config", "é", "日本", "x-1"});
        }
        return text;
    }

    // Texts that pass the one-line rule: no control character, at most 200 bytes.
    std::optional<std::string> maybe_line_text() {
        // One text in three is absent. A present one can still be empty, when no parts are drawn,
        // and the two must stay distinct after the round trip.
        if (chance(3)) {
            return std::nullopt;
        }
        std::string text;
        const int parts = below(30);
        for (int i = 0; i < parts; ++i) {
            // Items such as a backslash followed by "n" are ordinary characters here and must not
            // come back decoded as an escape.
            const std::string part = pick<std::string>(
                {"a",   "Z",        "0",  " ",    "\"",  "'",       "\"\"", "''",       "\"\"\"",
                 "'''", "\"\"\"\"", "\\", "\\\\", "é",   "日本",    "😀",    "\xc2\xa0", "#",
                 "=",   "[]",       "{}", ",",    "\\n", "\\u0041", "\\\"", "'\\'"});
            // The check comes before appending, so a part is added whole or not at all and no
            // multi-byte character is cut.
            if (text.size() + part.size() > 200) {
                break;
            }
            text += part;
        }
        return text;
    }

    // Any text at all, control characters and line feeds included.
    std::string any_text() {
        std::string text;
        const int parts = below(30);
        for (int i = 0; i < parts; ++i) {
            // The NUL needs a counted string, as a literal would end before it. The pieces with a
            // backslash before a line feed matter because a triple double-quoted TOML string
            // treats that pair as a line continuation and drops it.
            text += pick<std::string>({"a",        "Z",        " ",      "\"",   "'",
                                       "\"\"",     "''",       "\"\"\"", "'''",  "\"\"\"\"",
                                       "''''",     "\\",       "\\\\",   "\n",   "\r",
                                       "\r\n",     "\t",       "\b",     "\f",   std::string(1, '\0'),
                                       "\x01",     "\x1b",     "\x1f",   "\x7f", "\xc2\x80",
                                       "\xc2\x85", "\xc2\x9f", "é",      "日本", "😀",
                                       "\\\n",     "\"\n",     "'\n",    "\n\""});
        }
        return text;
    }

    Choice choice() { return pick<Choice>({Choice::Yes, Choice::No, Choice::Ask}); }

    std::mt19937 random_;
};

TEST(WriteManifest, RandomManifestsReadBackEqual) {
    constexpr unsigned kSeed = 20240611;
    ManifestMaker maker(kSeed);
    for (int i = 0; i < 3000; ++i) {
        const Manifest manifest = maker.make();
        // Checked before writing, so a mistake in the generator isn't taken for one in the writer
        // or the parser.
        ASSERT_TRUE(validate_manifest(manifest)) << "case " << i << " is not a valid record";
        const std::string text = write_manifest_toml(manifest);
        const auto back = parse_manifest(text);
        ASSERT_TRUE(back) << "case " << i << ": " << back.error().message() << "\n" << text;
        ASSERT_EQ(*back, manifest) << "case " << i << "\n" << text;
    }
}

}  // namespace
}  // namespace kavrel::bundle
