/*
 * Exercises the registry that maps full icon names to SVG documents, from the built-in collections
 * to ones registered later. A collection is read from JSON, its bodies are wrapped in an svg root
 * and stored under "i-", the prefix and the name, and its aliases are then pointed at their
 * parents' documents. Documents that don't mention currentColor also get an entry among the colour
 * images, and both maps must agree after each change. Some tests use a bare IconifyRegistry,
 * others the one held as a global of the application, which is created on first use and announces
 * changes to observers.
 */
#include "vemo_ui/src/components/icon/registry.hpp"

#include "ui/core/fnv1a.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/svg/svg.hpp"
#include "ui/testing/headless_app.hpp"
#include "vemo_ui/src/components/icon/icon_family.hpp"

namespace vemo_ui::components::icon {
namespace {

using ui::testing::HeadlessApp;

// Copies the text, so a result taken before a registration can be compared with one taken after
// it. A missing name gives "(none)", which no document can equal since they start with an svg tag.
std::string document_of(ui::App& app, std::string_view name) {
    const auto found = lookup_icon_svg(app, name);
    return found ? found->text : std::string("(none)");
}

std::string view_box(std::string_view document) {
    const auto start = document.find("viewBox=\"");
    if (start == std::string_view::npos) {
        return {};
    }
    // 9 is the length of viewBox=" with its opening quote, so both the search and the cut begin at
    // the first character of the value: viewBox="0 0 24 7" gives 0 0 24 7.
    const auto end = document.find('"', start + 9);
    return std::string(document.substr(start + 9, end - start - 9));
}

TEST(IconRegistry, BuiltInCollectionsHoldTheirNames) {
    HeadlessApp h;
    init_icon_registry(h.app);
    const IconifyRegistry& registry = icon_registry(h.app);

    // The expected contents of one built-in collection. Adding or removing a built-in icon means
    // changing its row here.
    struct Count {
        std::string_view prefix;
        std::size_t names;          // icons plus aliases
        std::string_view view_box;  // of every document
    };
    const Count counts[] = {
        {"material-symbols", 42, "0 0 24 24"},
        {"pixelarticons", 38, "0 0 24 24"},
        {"simple-icons", 8, "0 0 24 24"},
        {"vscode-icons", 69, "0 0 32 32"},
        {"heroicons", 40, "0 0 24 24"},
        {"iconoir", 42, "0 0 24 24"},
        {"lucide", 154 + 2 + 1, "0 0 24 24"},
        {"tabler", 44, "0 0 24 24"},
        {"logos", 1, "0 0 256 168"},
        {"bi", 44, "0 0 16 16"},
        {"ph", 41, "0 0 256 256"},
        {"ri", 44, "0 0 24 24"},
    };
    std::size_t total = 0;
    for (const Count& count : counts) {
        SCOPED_TRACE(count.prefix);
        const std::string start = "i-" + std::string(count.prefix) + "-";
        std::size_t names = 0;
        for (const auto& [name, document] : registry.documents) {
            // "i-lucide-…" also starts other prefixes' names only where one prefix extends another:
            // none of the twelve does.
            if (!name.starts_with(start)) {
                continue;
            }
            ++names;
            EXPECT_EQ(view_box(document->text), count.view_box) << name;
        }
        EXPECT_EQ(names, count.names);
        total += names;
    }
    // The prefixes don't overlap, so this sum of 570 equals the size of the map only if no
    // document lies outside the twelve collections.
    EXPECT_EQ(registry.documents.size(), total);
    // The 69 file type icons and the logo. A monochrome icon whose body lost its currentColor
    // would be counted here and raise the number.
    EXPECT_EQ(registry.color_images.size(), 70u);
    for (const auto& [name, image] : registry.color_images) {
        EXPECT_TRUE(name.starts_with("i-vscode-icons-file-type-") || name == "i-logos-vemo-icon") << name;
        // Compares pointers: a colour image refers to the document in the other map and has no
        // copy of its own. The hash is that of the full document text, root included.
        EXPECT_EQ(image.source, registry.documents.at(name)) << name;
        EXPECT_EQ(image.hash, ui::fnv1a_64(image.source->text)) << name;
    }
    // One document is spelled out in full, so a change in how the root is written or how a body is
    // stored shows up as a plain difference.
    EXPECT_EQ(
        document_of(h.app, "i-lucide-star-filled"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"currentColor\" "
        "stroke=\"currentColor\" stroke-linejoin=\"round\" d=\"M12 2L15.09 8.26L22 9.27L17 14.14L18.18 21L12 "
        "17.77L5.82 21L7 14.14L2 9.27L8.91 8.26Z\"/></svg>");
    // Names found in the package only as aliases are icons with their parent's body.
    EXPECT_NE(document_of(h.app, "i-lucide-circle-alert"), "(none)");
    EXPECT_EQ(document_of(h.app, "i-lucide-grid"), document_of(h.app, "i-lucide-grid-3x3"));
    EXPECT_EQ(document_of(h.app, "i-lucide-trash-2"), document_of(h.app, "i-lucide-trash"));
}

// No init call comes first: asking for the registry builds it with the built-in collections.
// Parsing matters because a document is stored as text without being checked, and a broken one
// would come to light only when drawn.
TEST(IconRegistry, EveryDocumentParses) {
    HeadlessApp h;
    for (const auto& [name, document] : icon_registry(h.app).documents) {
        EXPECT_TRUE(ui::SvgDocument::parse(document->text)) << name;
    }
}

TEST(IconRegistry, ServesTheFamiliesTheComponentsAndTheSetupWindow) {
    HeadlessApp h;
    const IconifyRegistry& registry = icon_registry(h.app);
    // Ties the family table to the collections: a name in the table without a document would make
    // that family silently fall back to the requested icon.
    for (const FamilyRow& row : family_table()) {
        for (std::string_view name : row.names) {
            if (name == "i-material-symbols-light-mode-outline-rounded") {
                continue;  // left out: the family falls back to the Lucide sun
            }
            EXPECT_TRUE(icon_svg(registry, name)) << name;
        }
    }
    for (std::string_view name : {"x",
                                  "check",
                                  "triangle-alert",
                                  "loader-circle",
                                  "minus",
                                  "square",
                                  "copy",
                                  "arrow-right",
                                  "circle",
                                  "circle-alert",
                                  "circle-arrow-up",
                                  "circle-check",
                                  "download",
                                  "file-warning",
                                  "folder",
                                  "layout-grid",
                                  "monitor",
                                  "package-open",
                                  "refresh-cw",
                                  "rotate-cw",
                                  "shield",
                                  "sparkles",
                                  "trash",
                                  "user-round-check",
                                  "users-round",
                                  "grid-3x3",
                                  "grid",
                                  "trash-2"}) {
        EXPECT_TRUE(icon_svg(registry, "i-lucide-" + std::string(name))) << name;
    }
    for (std::string_view name :
         {"i-bi-bootstrap", "i-iconoir-iconoir", "i-ph-phosphor-logo", "i-pixelarticons-pixelarticons",
          "i-ri-remixicon-line", "i-tabler-brand-tabler"}) {
        EXPECT_TRUE(icon_svg(registry, name)) << name;
    }
}

TEST(IconRegistry, DocumentIsTheBodyInARoot) {
    EXPECT_EQ(icon_document(24, 7, "<g/>"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 7\"><g/></svg>");
    IconifyRegistry registry;
    // Width and height fall back separately. "w" sets just its height and takes 256 for the width;
    // "v" sets just its width of 3 and takes 256 for the height.
    const auto read = read_iconify_collection(
        R"({"prefix": "t", "width": 256, "height": 256, "icons": {"w": {"body": "<g/>", "height": 168}, "v": {"body": "<a/>", "width": 3}}})");
    ASSERT_TRUE(read);
    // The result is the number of names written, icons and aliases together.
    EXPECT_EQ(add_collection(registry, *read), 2u);
    EXPECT_EQ(view_box(registry.documents.at("i-t-w")->text), "0 0 256 168");
    EXPECT_EQ(view_box(registry.documents.at("i-t-v")->text), "0 0 3 256");
}

// Registering a name again replaces its document, and the colour entry has to follow: the first
// body is a colour icon, the second a monochrome one under the same name. A leftover entry would
// go on drawing the old picture.
TEST(IconRegistry, ColourImagesFollowTheLatestDocument) {
    HeadlessApp h;
    ASSERT_TRUE(register_icon_collection(
        h.app, R"({"prefix": "t", "icons": {"a": {"body": "<path fill='red'/>"}}})"));
    const auto colour = icon_registry(h.app).color_images.find("i-t-a");
    ASSERT_NE(colour, icon_registry(h.app).color_images.end());
    // Takes a share of the document before the next registration. That registration removes the
    // entry the iterator points to, so colour must not be used after it.
    const auto held = colour->second.source;
    // The substring test: any mention of currentColor makes the document monochrome.
    ASSERT_TRUE(register_icon_collection(
        h.app, R"({"prefix": "t", "icons": {"a": {"body": "<!-- currentColor --><path fill='red'/>"}}})"));
    EXPECT_FALSE(icon_registry(h.app).color_images.contains("i-t-a"));
    // What an element held stays as it was.
    EXPECT_EQ(held->text,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path fill='red'/></svg>");
}

TEST(IconRegistry, ColourImagesAreTheirOwnIdentityWhateverTheirHash) {
    IconifyRegistry registry;
    store_icon(registry, "i-t-a", "<svg><path fill='red'/></svg>");
    store_icon(registry, "i-t-b", "<svg><path fill='red'/></svg>");
    const ColorImage& a = registry.color_images.at("i-t-a");
    const ColorImage& b = registry.color_images.at("i-t-b");
    // Equal texts give equal hashes, yet the two images stay separate documents with separate ids.
    // The hash alone therefore can't tell which icon an image belongs to.
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_NE(a.source, b.source);
    EXPECT_NE(a.source->id, b.source->id);  // the renderer's caches key on the id
    // Fixed values pin the 64-bit FNV-1a function itself; the checks above would still pass if the
    // function changed, since they compare its results with each other.
    EXPECT_EQ(ui::fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(ui::fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
}

// The setup window's own subset, shaped as it registers it.
std::string setup_like_collection() {
    const char* names[] = {"arrow-right",   "check",    "circle",       "circle-alert",   "circle-arrow-up",
                           "circle-check",  "download", "file-warning", "folder",         "layout-grid",
                           "loader-circle", "monitor",  "package-open", "refresh-cw",     "rotate-cw",
                           "shield",        "sparkles", "trash",        "triangle-alert", "user-round-check",
                           "users-round",   "x"};
    std::string json = R"({"prefix": "lucide", "width": 24, "height": 24, "icons": {)";
    for (const char* name : names) {
        // A comma goes before each entry except the first, which is recognised by the opening
        // brace still being the last character.
        if (json.back() != '{') {
            json += ",";
        }
        json += "\"" + std::string(name) + R"(": {"body": "<path stroke=\"currentColor\" d=\"M1 1\"/>")";
        // One icon is marked hidden. It must be registered and counted like the others.
        json += std::string(name) == "file-warning" ? R"(, "hidden": true})" : "}";
    }
    // One alias has its parent in this collection, the other names a parent that exists nowhere.
    json += R"(}, "aliases": {"trash-2": {"parent": "trash"}, "gone": {"parent": "not-here"}}})";
    return json;
}

TEST(IconRegistry, RegisteringASubsetReplacesAndAdds) {
    HeadlessApp h;
    // Both texts are taken before the registration: "x" is in the subset and must change, "star"
    // is not and must stay.
    const std::string builtin_x = document_of(h.app, "i-lucide-x");
    const std::string builtin_star = document_of(h.app, "i-lucide-star");
    int changes = 0;
    // The subscription is held in a variable for the rest of the test, so that it is still there
    // when the collection is registered.
    auto watching = h.app.observe_global<IconifyRegistry>([&](ui::App&) { ++changes; });
    const auto count = register_icon_collection(h.app, setup_like_collection());
    ASSERT_TRUE(count) << count.error().text();
    EXPECT_EQ(*count, 23u);  // 22 icons and the alias whose parent is there
    // One notification for the whole collection and not one per name, so observers refresh once
    // for 23 names.
    EXPECT_EQ(changes, 1);
    EXPECT_NE(document_of(h.app, "i-lucide-x"), builtin_x);
    EXPECT_EQ(document_of(h.app, "i-lucide-x"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path stroke=\"currentColor\" "
              "d=\"M1 1\"/></svg>");
    EXPECT_EQ(document_of(h.app, "i-lucide-trash-2"), document_of(h.app, "i-lucide-trash"));
    // An alias without a parent is left out quietly: the rest of the collection is registered and
    // the call succeeds.
    EXPECT_EQ(document_of(h.app, "i-lucide-gone"), "(none)");
    EXPECT_EQ(document_of(h.app, "i-lucide-star"), builtin_star);
}

TEST(IconRegistry, AliasesOfAliasesResolveWhereverTheyStand) {
    IconifyRegistry registry;
    // The chain d, c, b, a is listed with the furthest alias first, so a single pass in the
    // written order would meet "d" before its parent is known. "e" is its own parent: it must end
    // the search instead of looping, and it gets no document.
    const auto read = read_iconify_collection(R"({"prefix": "t", "icons": {"a": {"body": "<g/>"}},
        "aliases": {"d": {"parent": "c"}, "c": {"parent": "b"}, "b": {"parent": "a"}, "e": {"parent": "e"}}})");
    ASSERT_TRUE(read);
    // "a", "b", "c" and "d"; the alias that names itself isn't counted.
    EXPECT_EQ(add_collection(registry, *read), 4u);
    for (const char* name : {"i-t-b", "i-t-c", "i-t-d"}) {
        ASSERT_TRUE(registry.documents.contains(name)) << name;
        EXPECT_EQ(registry.documents.at(name)->text, registry.documents.at("i-t-a")->text);
    }
    EXPECT_FALSE(registry.documents.contains("i-t-e"));
}

// An earlier collection of the same prefix already holds the names an alias chain goes through: each
// alias takes the document its parent has in this collection, not the earlier one, in either order;
// a parent of this collection that can't be resolved leaves the earlier name to be found.
TEST(IconRegistry, AliasesOfAliasesTakeThisCollectionsParentOverAnEarlierOnesName) {
    struct Case {
        const char* name;
        const char* aliases;
        const char* c_shows;  // the icon whose document "c" ends with
        std::uint32_t written;
    };
    // The earlier collection holds "b" as old and "c" as stale. In the first two cases "b" becomes
    // "a", so "c" ends as new and three names are written. In the third "b" finds no parent and
    // keeps its old document, which "c" then takes; "a" and "c" make two written. Stale must not
    // survive in any of them.
    const Case cases[] = {
        {"child first", R"("c": {"parent": "b"}, "b": {"parent": "a"})", "new", 3},
        {"parent first", R"("b": {"parent": "a"}, "c": {"parent": "b"})", "new", 3},
        {"the parent has no parent here", R"("c": {"parent": "b"}, "b": {"parent": "missing"})", "old", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry per case, since the outcome depends on exactly what the earlier
        // collection left there.
        IconifyRegistry registry;
        const auto earlier = read_iconify_collection(
            R"({"prefix": "t", "icons": {"b": {"body": "<g id=\"old\"/>"}, "c": {"body": "<g id=\"stale\"/>"}}})");
        ASSERT_TRUE(earlier);
        ASSERT_EQ(add_collection(registry, *earlier), 2u);
        const auto later = read_iconify_collection(
            std::string(R"({"prefix": "t", "icons": {"a": {"body": "<g id=\"new\"/>"}}, "aliases": {)") +
            c.aliases + "}}");
        ASSERT_TRUE(later) << later.error().text();
        EXPECT_EQ(add_collection(registry, *later), c.written);
        const std::string shown = registry.documents.at("i-t-c")->text;
        EXPECT_NE(shown.find(std::string("id=\"") + c.c_shows + "\""), std::string::npos) << shown;
        if (std::string_view(c.c_shows) == "new") {
            // Beyond equal text, the names must refer to the same document object, so an alias
            // costs no second copy in the registry.
            EXPECT_EQ(registry.documents.at("i-t-c").get(), registry.documents.at("i-t-a").get());
            EXPECT_EQ(registry.documents.at("i-t-b").get(), registry.documents.at("i-t-a").get());
        } else {
            EXPECT_EQ(registry.documents.at("i-t-c").get(), registry.documents.at("i-t-b").get());
        }
    }
}

TEST(IconRegistry, AliasesShareTheirParentsDocumentAndColourImage) {
    IconifyRegistry registry;
    // A long chain listed child first, ending on a colour icon.
    std::string aliases;
    // Long enough to show that resolving depends neither on a short chain nor on a favourable
    // order: "a0" is 2000 steps away from the icon, and it is listed first.
    constexpr int kChain = 2000;
    for (int i = 0; i < kChain; ++i) {
        // The first round writes "a0" with parent "a1", the last writes "a1999" with parent
        // "base". The inner parentheses make the key a std::string first, so the leading separator
        // can be joined to it with +.
        aliases += (i == 0 ? "" : ", ") + ("\"a" + std::to_string(i) + "\": {\"parent\": \"") +
                   (i + 1 < kChain ? "a" + std::to_string(i + 1) : std::string("base")) + "\"}";
    }
    const auto read = read_iconify_collection(
        R"({"prefix": "t", "icons": {"base": {"body": "<path fill=\"#f00\" d=\"M0 0h9v9z\"/>"}}, "aliases": {)" +
        aliases + "}}");
    ASSERT_TRUE(read) << read.error().text();
    // The icon itself and its 2000 aliases, 2001 names.
    EXPECT_EQ(add_collection(registry, *read), 1u + kChain);
    const auto& base = registry.documents.at("i-t-base");
    for (const char* name : {"i-t-a0", "i-t-a1000", "i-t-a1999"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registry.documents.at(name).get(), base.get());  // one document, not a copy
        // A colour icon needs an entry under each alias too, because colour images are looked up
        // by name; without one the alias would be treated as monochrome.
        ASSERT_TRUE(registry.color_images.contains(name));
        EXPECT_EQ(registry.color_images.at(name).source.get(), base.get());
        EXPECT_EQ(registry.color_images.at(name).hash, registry.color_images.at("i-t-base").hash);
    }
}

TEST(IconRegistry, AFailedRegistrationTouchesNothing) {
    HeadlessApp h;
    const auto failed = register_icon_collection(h.app, R"({"prefix": "t"})");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "missing field \"icons\" at line 1 column 15");
    // The text is read before the registry is touched, so a failure doesn't even create it.
    // Observers have nothing to hear about either.
    EXPECT_FALSE(h.app.has_global<IconifyRegistry>());

    init_icon_registry(h.app);
    const std::size_t before = icon_registry(h.app).documents.size();
    // Here the registry exists and the prefix is a built-in one, so a registration that wrote
    // before it had finished reading could damage real icons. The body is a number, which the
    // reader refuses.
    EXPECT_FALSE(register_icon_collection(h.app, R"({"prefix": "lucide", "icons": {"x": {"body": 1}}})"));
    EXPECT_EQ(icon_registry(h.app).documents.size(), before);
}

TEST(IconRegistry, LookupsCreateTheRegistryAndInitReplacesIt) {
    HeadlessApp h;
    EXPECT_FALSE(h.app.has_global<IconifyRegistry>());
    // This lookup is the first use and creates the registry, built-in icons included.
    EXPECT_TRUE(lookup_icon_svg(h.app, "i-lucide-x"));
    EXPECT_FALSE(lookup_icon_svg(h.app, "i-lucide-X"));  // exact keys
    ASSERT_TRUE(register_icon_collection(h.app, R"({"prefix": "t", "icons": {"a": {"body": "<g/>"}}})"));
    EXPECT_TRUE(lookup_icon_svg(h.app, "i-t-a"));
    // Initialising starts again from the built-in collections and drops what was registered since,
    // so an application has to call it before it registers its own icons.
    init_icon_registry(h.app);
    EXPECT_FALSE(lookup_icon_svg(h.app, "i-t-a"));
}

TEST(IconRegistry, AZeroSizeDrawsNothing) {
    // A document with an empty view box is no drawing: the SVG path refuses it instead of dividing
    // by its size.
    IconifyRegistry registry;
    // The width of 0 is accepted and stored, and the height defaults to 16, so the view box is "0
    // 0 0 16". Refusing it is left to the parser, which returns an error when the document is
    // about to be used.
    const auto read = read_iconify_collection(
        R"({"prefix": "t", "width": 0, "icons": {"a": {"body": "<path d='M0 0h9v9z'/>"}}})");
    ASSERT_TRUE(read);
    add_collection(registry, *read);
    EXPECT_FALSE(ui::SvgDocument::parse(registry.documents.at("i-t-a")->text));
}

}  // namespace
}  // namespace vemo_ui::components::icon
