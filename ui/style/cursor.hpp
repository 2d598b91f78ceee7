/*
 * Lists the cursor shapes a style can ask for and maps each to a fixed text through a constexpr
 * table indexed by the enum's value.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

enum class CursorStyle : std::uint8_t {
    Arrow,
    IBeam,
    Crosshair,
    PointingHand,
    ClosedHand,
    OpenHand,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeUpLeftDownRight,
    ResizeUpRightDownLeft,
    NotAllowed,
    // Not a style but the size of the table: new styles go before it, with their name at the same
    // position there.
    Count,
};

// One row per cursor style, in enum order.
inline constexpr std::array<std::string_view, static_cast<std::size_t>(CursorStyle::Count)>
    kCursorStyleNames = {
        "arrow",
        "i-beam",
        "crosshair",
        "pointing-hand",
        "closed-hand",
        "open-hand",
        "resize-left-right",
        "resize-up-down",
        "resize-up-left-down-right",
        "resize-up-right-down-left",
        "not-allowed",
};
static_assert(kCursorStyleNames.size() == static_cast<std::size_t>(CursorStyle::Count));

// The index is not checked, so style must be below Count: IBeam is 1 and gives "i-beam".
constexpr std::string_view cursor_style_name(CursorStyle style) {
    return kCursorStyleNames[static_cast<std::size_t>(style)];
}

}  // namespace ui
