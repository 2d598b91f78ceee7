/*
 * Maps a requested icon name to the name that should be drawn under a theme. One constant table
 * holds the semantic icons, a row for each key and a column for each family; the default list and
 * the lookup map are both derived from it, so a row number means the same icon in all three. A
 * request goes through `find_default_icon` to a row, from the row to its key, and from there to an
 * override or to another column of the same row. Names outside the first column find no row and
 * come back as they were given.
 */
#include "vemo_ui/src/components/icon/icon_family.hpp"

#include <string>
#include <unordered_map>

namespace vemo_ui::components::icon {

namespace {

// Columns in IconFamily order.
constexpr FamilyRow kFamilyTable[] = {
    {"arrowDown",
     {"i-lucide-arrow-down", "i-bi-arrow-down", "i-heroicons-arrow-down", "i-iconoir-arrow-down",
      "i-material-symbols-arrow-downward-rounded", "i-ph-arrow-down", "i-pixelarticons-arrow-down",
      "i-ri-arrow-down-line", "i-tabler-arrow-down"}},
    {"arrowLeft",
     {"i-lucide-arrow-left", "i-bi-arrow-left", "i-heroicons-arrow-left", "i-iconoir-arrow-left",
      "i-material-symbols-arrow-back-rounded", "i-ph-arrow-left", "i-pixelarticons-arrow-left",
      "i-ri-arrow-left-line", "i-tabler-arrow-left"}},
    {"arrowRight",
     {"i-lucide-arrow-right", "i-bi-arrow-right", "i-heroicons-arrow-right", "i-iconoir-arrow-right",
      "i-material-symbols-arrow-forward-rounded", "i-ph-arrow-right", "i-pixelarticons-arrow-right",
      "i-ri-arrow-right-line", "i-tabler-arrow-right"}},
    {"arrowUp",
     {"i-lucide-arrow-up", "i-bi-arrow-up", "i-heroicons-arrow-up", "i-iconoir-arrow-up",
      "i-material-symbols-arrow-upward-rounded", "i-ph-arrow-up", "i-pixelarticons-arrow-up",
      "i-ri-arrow-up-line", "i-tabler-arrow-up"}},
    {"caution",
     {"i-lucide-circle-alert", "i-bi-exclamation-circle", "i-heroicons-exclamation-circle",
      "i-iconoir-warning-circle", "i-material-symbols-error-outline-rounded", "i-ph-warning-circle",
      "i-pixelarticons-square-alert", "i-ri-error-warning-line", "i-tabler-alert-square-rounded"}},
    {"check",
     {"i-lucide-check", "i-bi-check", "i-heroicons-check", "i-iconoir-check",
      "i-material-symbols-check-rounded", "i-ph-check", "i-pixelarticons-check", "i-ri-check-line",
      "i-tabler-check"}},
    {"chevronDoubleLeft",
     {"i-lucide-chevrons-left", "i-bi-chevron-double-left", "i-heroicons-chevron-double-left",
      "i-iconoir-fast-arrow-left", "i-material-symbols-keyboard-double-arrow-left-rounded",
      "i-ph-caret-double-left", "i-pixelarticons-chevron-left", "i-ri-arrow-left-double-line",
      "i-tabler-chevrons-left"}},
    {"chevronDoubleRight",
     {"i-lucide-chevrons-right", "i-bi-chevron-double-right", "i-heroicons-chevron-double-right",
      "i-iconoir-fast-arrow-right", "i-material-symbols-keyboard-double-arrow-right-rounded",
      "i-ph-caret-double-right", "i-pixelarticons-chevron-right", "i-ri-arrow-right-double-line",
      "i-tabler-chevrons-right"}},
    {"chevronDown",
     {"i-lucide-chevron-down", "i-bi-chevron-down", "i-heroicons-chevron-down", "i-iconoir-nav-arrow-down",
      "i-material-symbols-keyboard-arrow-down-rounded", "i-ph-caret-down", "i-pixelarticons-chevron-down",
      "i-ri-arrow-down-s-line", "i-tabler-chevron-down"}},
    {"chevronLeft",
     {"i-lucide-chevron-left", "i-bi-chevron-left", "i-heroicons-chevron-left", "i-iconoir-nav-arrow-left",
      "i-material-symbols-chevron-left-rounded", "i-ph-caret-left", "i-pixelarticons-chevron-left",
      "i-ri-arrow-left-s-line", "i-tabler-chevron-left"}},
    {"chevronRight",
     {"i-lucide-chevron-right", "i-bi-chevron-right", "i-heroicons-chevron-right",
      "i-iconoir-nav-arrow-right", "i-material-symbols-chevron-right-rounded", "i-ph-caret-right",
      "i-pixelarticons-chevron-right", "i-ri-arrow-right-s-line", "i-tabler-chevron-right"}},
    {"chevronUp",
     {"i-lucide-chevron-up", "i-bi-chevron-up", "i-heroicons-chevron-up", "i-iconoir-nav-arrow-up",
      "i-material-symbols-keyboard-arrow-up-rounded", "i-ph-caret-up", "i-pixelarticons-chevron-up",
      "i-ri-arrow-up-s-line", "i-tabler-chevron-up"}},
    {"close",
     {"i-lucide-x", "i-bi-x", "i-heroicons-x-mark", "i-iconoir-xmark", "i-material-symbols-close-rounded",
      "i-ph-x", "i-pixelarticons-close", "i-ri-close-line", "i-tabler-x"}},
    {"copy",
     {"i-lucide-copy", "i-bi-clipboard", "i-heroicons-clipboard", "i-iconoir-copy",
      "i-material-symbols-content-copy-outline-rounded", "i-ph-copy", "i-pixelarticons-clipboard",
      "i-ri-file-copy-line", "i-tabler-copy"}},
    {"copyCheck",
     {"i-lucide-copy-check", "i-bi-clipboard-check", "i-heroicons-clipboard-document-check",
      "i-iconoir-clipboard-check", "i-material-symbols-inventory-rounded", "i-ph-check-circle",
      "i-pixelarticons-clipboard-note", "i-ri-checkbox-multiple-line", "i-tabler-copy-check"}},
    {"dark",
     {"i-lucide-moon", "i-bi-moon", "i-heroicons-moon", "i-iconoir-half-moon",
      "i-material-symbols-dark-mode-outline-rounded", "i-ph-moon", "i-pixelarticons-moon", "i-ri-moon-line",
      "i-tabler-moon"}},
    {"drag",
     {"i-lucide-grip-vertical", "i-bi-grip-vertical", "i-heroicons-bars-3", "i-iconoir-menu",
      "i-material-symbols-drag-indicator", "i-ph-dots-six-vertical", "i-pixelarticons-more-vertical",
      "i-ri-draggable", "i-tabler-grip-vertical"}},
    {"ellipsis",
     {"i-lucide-ellipsis", "i-bi-three-dots", "i-heroicons-ellipsis-horizontal", "i-iconoir-more-horiz",
      "i-material-symbols-more-horiz", "i-ph-dots-three", "i-pixelarticons-more-horizontal", "i-ri-more-line",
      "i-tabler-dots"}},
    {"error",
     {"i-lucide-circle-x", "i-bi-x-circle", "i-heroicons-x-circle", "i-iconoir-xmark-circle",
      "i-material-symbols-cancel-outline-rounded", "i-ph-x-circle", "i-pixelarticons-letter-x-circle",
      "i-ri-close-circle-line", "i-tabler-square-rounded-x"}},
    {"external",
     {"i-lucide-arrow-up-right", "i-bi-box-arrow-up-right", "i-heroicons-arrow-up-right",
      "i-iconoir-arrow-up-right", "i-material-symbols-arrow-outward-rounded", "i-ph-arrow-up-right",
      "i-pixelarticons-external-link", "i-ri-external-link-line", "i-tabler-external-link"}},
    {"eye",
     {"i-lucide-eye", "i-bi-eye", "i-heroicons-eye", "i-iconoir-eye",
      "i-material-symbols-visibility-outline-rounded", "i-ph-eye", "i-pixelarticons-eye", "i-ri-eye-line",
      "i-tabler-eye"}},
    {"eyeOff",
     {"i-lucide-eye-off", "i-bi-eye-slash", "i-heroicons-eye-slash", "i-iconoir-eye-closed",
      "i-material-symbols-visibility-off-outline-rounded", "i-ph-eye-slash", "i-pixelarticons-eye-off",
      "i-ri-eye-off-line", "i-tabler-eye-off"}},
    {"file",
     {"i-lucide-file", "i-bi-file-earmark", "i-heroicons-document", "i-iconoir-page",
      "i-material-symbols-description-outline-rounded", "i-ph-file", "i-pixelarticons-file", "i-ri-file-line",
      "i-tabler-file"}},
    {"folder",
     {"i-lucide-folder", "i-bi-folder", "i-heroicons-folder", "i-iconoir-folder",
      "i-material-symbols-folder-outline-rounded", "i-ph-folder", "i-pixelarticons-folder",
      "i-ri-folder-line", "i-tabler-folder"}},
    {"folderOpen",
     {"i-lucide-folder-open", "i-bi-folder2-open", "i-heroicons-folder-open", "i-iconoir-folder",
      "i-material-symbols-folder-open-outline-rounded", "i-ph-folder-open", "i-pixelarticons-folder",
      "i-ri-folder-open-line", "i-tabler-folder-open"}},
    {"hash",
     {"i-lucide-hash", "i-bi-hash", "i-heroicons-hashtag", "i-iconoir-hashtag",
      "i-material-symbols-tag-rounded", "i-ph-hash", "i-pixelarticons-hash", "i-ri-hashtag",
      "i-tabler-hash"}},
    {"info",
     {"i-lucide-info", "i-bi-info-circle", "i-heroicons-information-circle", "i-iconoir-info-circle",
      "i-material-symbols-info-outline-rounded", "i-ph-info", "i-pixelarticons-info-box",
      "i-ri-information-line", "i-tabler-info-square-rounded"}},
    {"light",
     {"i-lucide-sun", "i-bi-sun", "i-heroicons-sun", "i-iconoir-sun-light",
      "i-material-symbols-light-mode-outline-rounded", "i-ph-sun", "i-pixelarticons-sun", "i-ri-sun-line",
      "i-tabler-sun"}},
    {"loading",
     {"i-lucide-loader-circle", "i-bi-arrow-repeat", "i-heroicons-arrow-path", "i-iconoir-refresh",
      "i-material-symbols-progress-activity", "i-ph-circle-notch", "i-pixelarticons-loader",
      "i-ri-loader-4-line", "i-tabler-loader-2"}},
    {"menu",
     {"i-lucide-menu", "i-bi-list", "i-heroicons-bars-3", "i-iconoir-menu", "i-material-symbols-menu-rounded",
      "i-ph-list", "i-pixelarticons-menu", "i-ri-menu-line", "i-tabler-menu"}},
    {"minus",
     {"i-lucide-minus", "i-bi-dash", "i-heroicons-minus", "i-iconoir-minus",
      "i-material-symbols-remove-rounded", "i-ph-minus", "i-pixelarticons-minus", "i-ri-subtract-line",
      "i-tabler-minus"}},
    {"panelClose",
     {"i-lucide-panel-left-close", "i-bi-arrow-bar-left", "i-heroicons-chevron-left",
      "i-iconoir-sidebar-collapse", "i-material-symbols-left-panel-close-outline-rounded", "i-ph-caret-left",
      "i-pixelarticons-chevron-left", "i-ri-sidebar-fold-line", "i-tabler-layout-sidebar-left-collapse"}},
    {"panelOpen",
     {"i-lucide-panel-left-open", "i-bi-arrow-bar-right", "i-heroicons-chevron-right",
      "i-iconoir-sidebar-expand", "i-material-symbols-left-panel-open-outline-rounded", "i-ph-caret-right",
      "i-pixelarticons-chevron-right", "i-ri-sidebar-unfold-line", "i-tabler-layout-sidebar-left-expand"}},
    {"plus",
     {"i-lucide-plus", "i-bi-plus", "i-heroicons-plus", "i-iconoir-plus", "i-material-symbols-add-rounded",
      "i-ph-plus", "i-pixelarticons-plus", "i-ri-add-line", "i-tabler-plus"}},
    {"reload",
     {"i-lucide-rotate-ccw", "i-bi-arrow-counterclockwise", "i-heroicons-arrow-uturn-left", "i-iconoir-undo",
      "i-material-symbols-refresh-rounded", "i-ph-arrow-counter-clockwise", "i-pixelarticons-reload",
      "i-ri-arrow-go-back-line", "i-tabler-reload"}},
    {"search",
     {"i-lucide-search", "i-bi-search", "i-heroicons-magnifying-glass", "i-iconoir-search",
      "i-material-symbols-search-rounded", "i-ph-magnifying-glass", "i-pixelarticons-search",
      "i-ri-search-line", "i-tabler-search"}},
    {"stop",
     {"i-lucide-square", "i-bi-square", "i-heroicons-stop", "i-iconoir-square",
      "i-material-symbols-stop-outline-rounded", "i-ph-square", "i-pixelarticons-square", "i-ri-stop-line",
      "i-tabler-player-stop"}},
    {"star",
     {"i-lucide-star", "i-bi-star", "i-heroicons-star", "i-iconoir-star",
      "i-material-symbols-star-outline-rounded", "i-ph-star", "i-pixelarticons-star", "i-ri-star-line",
      "i-tabler-star"}},
    {"success",
     {"i-lucide-circle-check", "i-bi-check-circle", "i-heroicons-check-circle", "i-iconoir-check-circle",
      "i-material-symbols-check-circle-outline-rounded", "i-ph-check-circle", "i-pixelarticons-check",
      "i-ri-checkbox-circle-line", "i-tabler-square-rounded-check"}},
    {"system",
     {"i-lucide-monitor", "i-bi-display", "i-heroicons-computer-desktop", "i-iconoir-computer",
      "i-material-symbols-desktop-windows-outline-rounded", "i-ph-monitor", "i-pixelarticons-monitor",
      "i-ri-computer-line", "i-tabler-device-desktop"}},
    {"tip",
     {"i-lucide-lightbulb", "i-bi-lightbulb", "i-heroicons-light-bulb", "i-iconoir-light-bulb",
      "i-material-symbols-lightbulb-outline-rounded", "i-ph-lightbulb", "i-pixelarticons-lightbulb",
      "i-ri-lightbulb-line", "i-tabler-bulb"}},
    {"upload",
     {"i-lucide-upload", "i-bi-upload", "i-heroicons-arrow-up-tray", "i-iconoir-upload",
      "i-material-symbols-upload-rounded", "i-ph-upload", "i-pixelarticons-upload", "i-ri-upload-2-line",
      "i-tabler-upload"}},
    {"warning",
     {"i-lucide-triangle-alert", "i-bi-exclamation-triangle", "i-heroicons-exclamation-triangle",
      "i-iconoir-warning-triangle", "i-material-symbols-warning-outline-rounded", "i-ph-warning",
      "i-pixelarticons-warning-diamond", "i-ri-alert-line", "i-tabler-alert-triangle"}},
};
// The count is written by hand in the header and sizes the arrays and spans there, so a row added
// or removed here without changing it stops the build. The check covers rows only. The nine names
// inside a row are matched to families by position alone, so they have to be kept in IconFamily
// order by hand.
static_assert(std::size(kFamilyTable) == kDefaultIconCount);

// Takes the key and the first name of each table row, at compile time, into an array of its own.
// The row order is kept, which the lookup depends on: an index found through the default names is
// later used on the family table. Row 12, for example, is "close" with "i-lucide-x" here and
// "close" with all nine names there.
constexpr std::array<DefaultIcon, kDefaultIconCount> make_default_icons() {
    std::array<DefaultIcon, kDefaultIconCount> icons{};
    for (std::size_t i = 0; i < kDefaultIconCount; ++i) {
        // Column 0 is the Lucide column, because IconFamily gives Lucide the value 0. Another
        // order of the enum would make another family the default.
        icons[i] = {kFamilyTable[i].key, kFamilyTable[i].names[0]};
    }
    return icons;
}
// Being a namespace constant, it lives as long as the program, so the spans and the text views
// handed out from it stay valid for any caller.
constexpr std::array<DefaultIcon, kDefaultIconCount> kDefaultIcons = make_default_icons();

}  // namespace

// The range check has to come before the cast. The enum has a fixed underlying type, so the cast
// accepts any byte and would yield a value that matches no family, later used as an index into a
// row's names. 8 gives Tabler, the last one; 9 gives no family, and the name resolution then keeps
// the requested name.
std::optional<IconFamily> icon_family_from_byte(std::uint8_t value) {
    if (value >= kIconFamilyCount) {
        return std::nullopt;
    }
    return static_cast<IconFamily>(value);
}

// The span has the count in its type, so a caller's loop bound is known at compile time. It refers
// to the constant array and copies nothing.
std::span<const DefaultIcon, kDefaultIconCount> default_icons() {
    return kDefaultIcons;
}

// Row `i` here and entry `i` of `default_icons` describe the same icon, since the one list is
// built from the other. Code that holds an index from `find_default_icon` may use it on either.
std::span<const FamilyRow, kDefaultIconCount> family_table() {
    return std::span<const FamilyRow, kDefaultIconCount>(kFamilyTable);
}

// The map holds Lucide names alone. Other families can't serve as keys, because some use one
// drawing for two meanings: "i-heroicons-bars-3" stands for both "drag" and "menu". A request for
// "i-tabler-x" therefore finds nothing, while "i-lucide-x" finds row 12. The map is a local
// static, so it is built at the first call, and the language makes that first call sound when
// several threads arrive together.
std::optional<std::size_t> find_default_icon(std::string_view name) {
    // Built once; names are the table's own constant texts.
    static const std::unordered_map<std::string_view, std::size_t> rows = [] {
        std::unordered_map<std::string_view, std::size_t> map;
        for (std::size_t i = 0; i < kDefaultIcons.size(); ++i) {
            // `emplace` leaves an existing entry alone, so if two rows shared a default name the
            // earlier row would win. The present names are all different. The keys are views of
            // string literals, which outlive the map.
            map.emplace(kDefaultIcons[i].icon_name, i);
        }
        return map;
    }();
    // The comparison is exact: case, the "i-" prefix and the family part all count, so "lucide-x"
    // or a bare "close" is not found.
    const auto found = rows.find(name);
    if (found == rows.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Hands the theme's two settings to the template, which does the choosing. With family 8 and no
// override, "i-lucide-x" finds row 12, whose last name is "i-tabler-x". An override with the key
// "close" is looked at before the family and replaces that result. The returned view can point at
// the caller's `name` or at the theme's override text, so both have to outlive its use.
std::string_view resolve_icon_name(const theme::Theme& theme, std::string_view name) {
    // The list may be absent and must not be dereferenced then. An empty span takes its place: the
    // template's loop runs zero times and the family decides alone.
    if (!theme.icon_overrides) {
        return resolve_icon_name_with(std::span<const theme::IconOverride>(), theme.icon_family, name);
    }
    return resolve_icon_name_with(*theme.icon_overrides, theme.icon_family, name);
}

}  // namespace vemo_ui::components::icon
