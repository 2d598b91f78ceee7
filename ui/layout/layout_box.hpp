#pragma once

// Private to the layout engine: a node's box model resolved for one layout (paddings, borders and
// margins in pixels, and sizes resolved against the containing block), with right-to-left mirroring
// applied to the left and right sides.

#include <algorithm>
#include <optional>

#include "ui/layout/layout_engine.hpp"

namespace ui::layout {

struct Sides {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

inline float clamp_size(float value, std::optional<float> min, std::optional<float> max) {
    if (max) {
        value = std::min(value, *max);
    }
    if (min) {
        value = std::max(value, *min);
    }
    return value;
}

inline std::optional<float> clamp_optional(std::optional<float> value, std::optional<float> min,
                                           std::optional<float> max) {
    if (!value) {
        return value;
    }
    return clamp_size(*value, min, max);
}

// Padding plus border, in pixels. Percentages refer to the containing block's width. In a
// right-to-left `mirror` the left and right sides change places.
inline Sides padding_border(const LayoutStyle& style, std::optional<float> parent_width, bool mirror) {
    Sides sides{style.padding_top.resolve_or_zero(parent_width) + style.border_top,
                style.padding_right.resolve_or_zero(parent_width) + style.border_right,
                style.padding_bottom.resolve_or_zero(parent_width) + style.border_bottom,
                style.padding_left.resolve_or_zero(parent_width) + style.border_left};
    if (mirror) {
        std::swap(sides.left, sides.right);
    }
    return sides;
}

inline Sides padding(const LayoutStyle& style, std::optional<float> parent_width, bool mirror) {
    Sides sides{
        style.padding_top.resolve_or_zero(parent_width), style.padding_right.resolve_or_zero(parent_width),
        style.padding_bottom.resolve_or_zero(parent_width), style.padding_left.resolve_or_zero(parent_width)};
    if (mirror) {
        std::swap(sides.left, sides.right);
    }
    return sides;
}

inline Sides border(const LayoutStyle& style, bool mirror) {
    Sides sides{style.border_top, style.border_right, style.border_bottom, style.border_left};
    if (mirror) {
        std::swap(sides.left, sides.right);
    }
    return sides;
}

// Margins of an item: the inline-start and inline-end margins replace the physical sides that the
// item's own direction makes them; then a right-to-left container mirrors left and right.
inline Sides margins(const LayoutStyle& style, std::optional<float> parent_width, Direction own,
                     bool mirror) {
    Sides sides{
        style.margin_top.resolve_or_zero(parent_width), style.margin_right.resolve_or_zero(parent_width),
        style.margin_bottom.resolve_or_zero(parent_width), style.margin_left.resolve_or_zero(parent_width)};
    const bool rtl = own == Direction::RightToLeft;
    if (style.margin_inline_start) {
        (rtl ? sides.right : sides.left) = style.margin_inline_start->resolve_or_zero(parent_width);
    }
    if (style.margin_inline_end) {
        (rtl ? sides.left : sides.right) = style.margin_inline_end->resolve_or_zero(parent_width);
    }
    if (mirror) {
        std::swap(sides.left, sides.right);
    }
    return sides;
}

// Which of an item's margins are auto, with the sides placed as `margins` places them.
struct AutoSides {
    bool top = false;
    bool right = false;
    bool bottom = false;
    bool left = false;
};

inline AutoSides auto_margins(const LayoutStyle& style, Direction own, bool mirror) {
    AutoSides sides{style.margin_top.is_auto(), style.margin_right.is_auto(), style.margin_bottom.is_auto(),
                    style.margin_left.is_auto()};
    const bool rtl = own == Direction::RightToLeft;
    if (style.margin_inline_start) {
        (rtl ? sides.right : sides.left) = style.margin_inline_start->is_auto();
    }
    if (style.margin_inline_end) {
        (rtl ? sides.left : sides.right) = style.margin_inline_end->is_auto();
    }
    if (mirror) {
        std::swap(sides.left, sides.right);
    }
    return sides;
}

}  // namespace ui::layout
