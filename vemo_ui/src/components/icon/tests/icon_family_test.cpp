/*
 * Checks the two constant icon tables and the rule that turns a requested icon name into the name
 * to draw. The tables are compared row by row, because a row's index is what links a default name
 * to its counterparts in the other families. Resolution then runs through a list of cases: an
 * override for the row's key comes first, then the family's column, then the requested name
 * unchanged. No application or registry is needed, since this step works on strings alone.
 */
#include "vemo_ui/src/components/icon/icon_family.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vemo_ui::components::icon {
namespace {

// Passed directly to resolve_icon_name_with, so these tests need no theme type to describe an
// override.
struct Override {
    std::string key;
    std::string icon_name;
};

// The family goes in as a raw byte, the form the resolver takes. The result is copied into a
// string while overrides is still alive, so it can't outlast storage it may point into.
std::string resolve(std::vector<Override> overrides, IconFamily family, std::string_view name) {
    return std::string(resolve_icon_name_with(overrides, static_cast<std::uint8_t>(family), name));
}

TEST(IconFamily, TablesHoldTheRowsInTheirOrder) {
    ASSERT_EQ(default_icons().size(), 43u);
    EXPECT_EQ(default_icons().front().key, "arrowDown");
    EXPECT_EQ(default_icons().front().icon_name, "i-lucide-arrow-down");
    EXPECT_EQ(default_icons().back().key, "warning");
    EXPECT_EQ(default_icons().back().icon_name, "i-lucide-triangle-alert");
    // Not byte order: "stop" stands before "star".
    EXPECT_EQ(default_icons()[36].key, "stop");
    EXPECT_EQ(default_icons()[37].key, "star");
    // Looking up a row's default name must give back that row's index, which also proves the
    // default names unique: a repeated name could return just one of its two indices.
    for (std::size_t i = 0; i < default_icons().size(); ++i) {
        EXPECT_EQ(find_default_icon(default_icons()[i].icon_name), i) << default_icons()[i].icon_name;
        EXPECT_EQ(family_table()[i].names[0], default_icons()[i].icon_name);
    }
    EXPECT_EQ(family_table()[12].key, "close");
    EXPECT_EQ(family_table()[12].names[static_cast<std::size_t>(IconFamily::Heroicons)],
              "i-heroicons-x-mark");
    EXPECT_EQ(family_table()[12].names[static_cast<std::size_t>(IconFamily::MaterialSymbols)],
              "i-material-symbols-close-rounded");
    EXPECT_FALSE(find_default_icon("i-lucide-download"));
    EXPECT_FALSE(icon_family_from_byte(9));
}

TEST(IconFamily, ResolvesOverridesThenFamiliesThenTheName) {
    struct Case {
        const char* what;
        std::vector<Override> overrides;
        IconFamily family;
        const char* name;
        const char* drawn;
    };
    // "i-lucide-x" belongs to the row keyed "close", so an override for "close" gives "i-ph-x"
    // even under Tabler. One keyed "x" matches no row key and leaves the name as it is.
    const Case cases[] = {
        {"defaults pass", {}, IconFamily::Lucide, "i-lucide-x", "i-lucide-x"},
        {"a family", {}, IconFamily::Tabler, "i-lucide-loader-circle", "i-tabler-loader-2"},
        {"not a default icon", {}, IconFamily::Tabler, "i-lucide-download", "i-lucide-download"},
        {"material sun",
         {},
         IconFamily::MaterialSymbols,
         "i-lucide-sun",
         "i-material-symbols-light-mode-outline-rounded"},
        {"an override wins", {{"close", "i-ph-x"}}, IconFamily::Tabler, "i-lucide-x", "i-ph-x"},
        {"the first override wins",
         {{"close", "i-ph-x"}, {"close", "i-bi-x"}},
         IconFamily::Lucide,
         "i-lucide-x",
         "i-ph-x"},
        {"an override keyed by a name", {{"x", "i-ph-x"}}, IconFamily::Lucide, "i-lucide-x", "i-lucide-x"},
        {"another key's override", {{"check", "i-ph-check"}}, IconFamily::Bi, "i-lucide-x", "i-bi-x"},
        {"names are exact", {}, IconFamily::Bi, "i-lucide-X", "i-lucide-X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolve(c.overrides, c.family, c.name), c.drawn);
    }
    // 200 is not a family, and the resolver takes the byte unchecked, so it has to hand the name
    // back and not index a column with it.
    EXPECT_EQ(std::string(resolve_icon_name_with(std::vector<Override>{}, 200, "i-lucide-x")), "i-lucide-x");
}

}  // namespace
}  // namespace vemo_ui::components::icon
