// The setup window's icon set as the build made it, registered over the built-in Lucide names.

#include "src/setup/window/setup_icons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/src/components/icon/iconify_reader.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace kavrel::setup {
namespace {

namespace icon = vemo_ui::components::icon;

// The names the window draws, in the list's order.
const std::vector<std::string> kIcons = {
    "arrow-right",   "check",    "circle",       "circle-alert",   "circle-arrow-up",
    "circle-check",  "download", "file-warning", "folder",         "layout-grid",
    "loader-circle", "monitor",  "package-open", "refresh-cw",     "rotate-cw",
    "shield",        "sparkles", "trash",        "triangle-alert", "user-round-check",
    "users-round",   "x"};

std::string document(std::string_view body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + std::string(body) + "</svg>";
}

TEST(SetupIcons, TheEmbeddedSetHoldsTheWindowsNamesAndOneAlias) {
    const auto read = icon::read_iconify_collection(setup_icon_collection());
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->prefix, "lucide");
    EXPECT_EQ(read->width, 24u);
    EXPECT_EQ(read->height, 24u);
    std::vector<std::string> names;
    for (const auto& [name, glyph] : read->icons) {
        names.push_back(name);
        // Lucide's outline style: stroked in the text colour, so every icon is tinted.
        EXPECT_NE(glyph.body.find("currentColor"), std::string::npos) << name;
    }
    EXPECT_EQ(names, kIcons);
    ASSERT_EQ(read->aliases.size(), 1u);
    EXPECT_EQ(read->aliases[0].first, "trash-2");
    EXPECT_EQ(read->aliases[0].second.parent, "trash");
}

TEST(SetupIcons, AllTwentyThreeNamesResolveToTheSetsDocuments) {
    ui::testing::HeadlessApp h;
    icon::init_icon_registry(h.app);
    const auto builtin_x = icon::lookup_icon_svg(h.app, "i-lucide-x");
    const auto builtin_star = icon::lookup_icon_svg(h.app, "i-lucide-star");
    register_setup_icons(h.app);

    const auto read = icon::read_iconify_collection(setup_icon_collection());
    ASSERT_TRUE(read);
    for (const auto& [name, glyph] : read->icons) {
        const auto found = icon::lookup_icon_svg(h.app, "i-lucide-" + name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->text, document(glyph.body)) << name;
        EXPECT_FALSE(icon::icon_registry(h.app).color_images.contains("i-lucide-" + name)) << name;
    }
    const auto trash_2 = icon::lookup_icon_svg(h.app, "i-lucide-trash-2");
    ASSERT_TRUE(trash_2);
    EXPECT_EQ(trash_2->text, icon::lookup_icon_svg(h.app, "i-lucide-trash")->text);
    // The set's entries replace the built-in ones of the same name (from the same package, so the
    // texts agree); names it lacks keep theirs.
    EXPECT_NE(icon::lookup_icon_svg(h.app, "i-lucide-x"), builtin_x);
    EXPECT_EQ(icon::lookup_icon_svg(h.app, "i-lucide-star"), builtin_star);
}

TEST(SetupIconsDeathTest, AnEmbeddedTextThatIsNoCollectionStopsTheProgram) {
    ui::testing::HeadlessApp h;
    EXPECT_DEATH(register_embedded_icons(h.app, R"({"prefix": "lucide"})"),
                 "embedded icon collection is not IconifyJSON: missing field \"icons\"");
}

}  // namespace
}  // namespace kavrel::setup
