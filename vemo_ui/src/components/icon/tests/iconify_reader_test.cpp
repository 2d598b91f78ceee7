/*
 * Reads icon collections from JSON text and checks both the resulting records and the exact error
 * messages. A collection may be written as an object with named fields or as an array with fixed
 * positions, and both give the same record. The reader keeps icons and aliases in the order
 * written and leaves aliases as plain parent names; resolving them and choosing sizes is left to
 * the code that adds the collection to a registry. A failed read gives a single message with the
 * line and column where the problem was noticed.
 */
#include "vemo_ui/src/components/icon/iconify_reader.hpp"

#include <gtest/gtest.h>

namespace vemo_ui::components::icon {
namespace {

TEST(IconifyReader, ReadsTheObjectForm) {
    // Fields the reader doesn't know, such as "lastModified", "hidden", "rotate" and the nested
    // "extra", are passed over without an error, so collections with additional data can still be
    // read.
    const auto read = read_iconify_collection(R"({
        "prefix": "t", "lastModified": 1700000000, "width": 24, "height": 20,
        "icons": {
            "a": {"body": "<path d='M0 0h1'/>", "hidden": true},
            "b": {"body": "<g/>", "width": 32, "height": null, "extra": {"nested": [1, {"x": null}]}}
        },
        "aliases": {"c": {"parent": "a", "rotate": 1}, "d": {"parent": "c"}}
    })");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->prefix, "t");
    EXPECT_EQ(read->width, 24u);
    EXPECT_EQ(read->height, 20u);
    ASSERT_EQ(read->icons.size(), 2u);
    EXPECT_EQ(read->icons[0].first, "a");
    EXPECT_EQ(read->icons[0].second.body, "<path d='M0 0h1'/>");
    // An absent size and a null one both come out as no value, which is different from 0 and from
    // the collection's size. The collection's own width may not be null, as the error cases show.
    EXPECT_FALSE(read->icons[0].second.width);
    EXPECT_EQ(read->icons[1].first, "b");
    EXPECT_EQ(read->icons[1].second.width, 32u);
    EXPECT_FALSE(read->icons[1].second.height);
    ASSERT_EQ(read->aliases.size(), 2u);
    EXPECT_EQ(read->aliases[0].first, "c");
    EXPECT_EQ(read->aliases[0].second.parent, "a");
    // "d" still names "c" and not "a": chains are not followed while reading.
    EXPECT_EQ(read->aliases[1].second.parent, "c");
}

TEST(IconifyReader, ReadsTheArrayForm) {
    // Positions replace names here: prefix, width, height, icons and aliases for the collection;
    // body, width and height for an icon; the parent for an alias. 4294967295 is the largest value
    // 32 unsigned bits can hold, and 0 is accepted as a size too.
    const auto read =
        read_iconify_collection(R"(["t", 4294967295, 0, {"a": ["<g/>", null, 8]}, {"b": ["a"]}])");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, 4294967295u);
    EXPECT_EQ(read->height, 0u);
    ASSERT_EQ(read->icons.size(), 1u);
    EXPECT_FALSE(read->icons[0].second.width);
    EXPECT_EQ(read->icons[0].second.height, 8u);
    ASSERT_EQ(read->aliases.size(), 1u);
    EXPECT_EQ(read->aliases[0].second.parent, "a");

    // A collection may stop after its icons; sizes default to 16 in the object form.
    const auto short_form = read_iconify_collection(R"(["t", 1, 2, {}])");
    ASSERT_TRUE(short_form) << short_form.error().text();
    EXPECT_TRUE(short_form->aliases.empty());
    // The prefix comes after the icons here, so fields can't depend on the order in which they
    // stand.
    const auto defaults = read_iconify_collection(R"({"icons": {}, "prefix": "bi"})");
    ASSERT_TRUE(defaults) << defaults.error().text();
    EXPECT_EQ(defaults->width, 16u);
    EXPECT_EQ(defaults->height, 16u);
}

// The message is compared as a whole, so a change of wording or position in the reader has to be
// repeated in these rows.
struct BadCase {
    const char* what;
    const char* json;
    const char* error;
};

TEST(IconifyReader, NamesWhatIsWrongAndWhere) {
    // Columns count from 1 and show where the reader stood when it noticed. A missing field is
    // noticed at the closing brace, column 13 of the 13 characters in the first case. A repeated
    // key is reported at its closing quote, and a string or null at its last character. A number
    // ends only when the next character is read, so -1 in columns 26 and 27 is reported at 28.
    const BadCase cases[] = {
        {"no prefix", R"({"icons": {}})", "missing field \"prefix\" at line 1 column 13"},
        {"no icons", R"({"prefix": "t"})", "missing field \"icons\" at line 1 column 15"},
        {"no body", R"({"prefix": "t", "icons": {"a": {"width": 1}}})",
         "missing field \"body\" at line 1 column 43"},
        {"no parent", R"({"prefix": "t", "icons": {}, "aliases": {"a": {}}})",
         "missing field \"parent\" at line 1 column 48"},
        {"a field twice", R"({"prefix": "t", "prefix": "u", "icons": {}})",
         "duplicate field \"prefix\" at line 1 column 24"},
        {"an icon twice", R"({"prefix": "t", "icons": {"a": {"body": ""}, "a": {"body": ""}}})",
         "duplicate key \"a\" at line 1 column 48"},
        {"negative width", R"({"prefix": "t", "width": -1, "icons": {}})",
         "invalid value: integer -1, expected u32 at line 1 column 28"},
        {"width past u32", R"({"prefix": "t", "width": 4294967296, "icons": {}})",
         "invalid value: integer 4294967296, expected u32 at line 1 column 36"},
        {"fractional width", R"({"prefix": "t", "width": 1.5, "icons": {}})",
         "invalid type: floating point 1.5, expected u32 at line 1 column 29"},
        {"width as text", R"({"prefix": "t", "width": "16", "icons": {}})",
         "invalid type: string \"16\", expected u32 at line 1 column 29"},
        {"null collection width", R"({"prefix": "t", "width": null, "icons": {}})",
         "invalid type: null, expected u32 at line 1 column 29"},
        {"prefix as number", R"({"prefix": 1, "icons": {}})",
         "invalid type: integer 1, expected a string at line 1 column 13"},
        {"icons as array", R"({"prefix": "t", "icons": []})",
         "invalid type: sequence, expected a map at line 1 column 26"},
        {"glyph as text", R"({"prefix": "t", "icons": {"a": "<g/>"}})",
         "invalid type: string \"<g/>\", expected struct IconifyGlyph at line 1 column 37"},
        {"alias as number", R"({"prefix": "t", "icons": {}, "aliases": {"a": 1}})",
         "invalid type: integer 1, expected struct IconifyAlias at line 1 column 48"},
        {"not a record", R"(true)",
         "invalid type: boolean true, expected struct IconifyCollection at line 1 column 4"},
        {"short glyph", R"(["t", 1, 1, {"a": ["<g/>", null]}])",
         "invalid length 2, expected struct IconifyGlyph with 3 elements at line 1 column 32"},
        {"long alias", R"(["t", 1, 1, {}, {"a": ["b", "c"]}])",
         "invalid length 2, expected struct IconifyAlias with 1 element at line 1 column 31"},
        {"short collection", R"(["t", 1, 1])",
         "invalid length 3, expected struct IconifyCollection with 5 elements at line 1 column 11"},
        {"trailing text", "{\"prefix\": \"t\", \"icons\": {}}\n x", "trailing characters at line 2 column 2"},
        {"not JSON", "{\"prefix\": \"t\",\n \"icons\": {]}",
         "invalid JSON: syntax error while parsing object key - unexpected ']'; expected string literal at "
         "line 2 "
         "column 12"},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.what);
        const auto read = read_iconify_collection(bad.json);
        // Stops here if the read succeeded, since there would be no error to read on the next
        // line.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(), bad.error);
    }
}

}  // namespace
}  // namespace vemo_ui::components::icon
