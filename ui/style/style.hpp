/*
 * Generates the style structs from two property lists, one for box and layout, one for inherited
 * text. Each list is expanded twice: once into plain fields with defaults, giving Style and
 * TextStyle, and once into optional fields, giving the refinements. The list macros stay defined
 * after this header because style.cpp expands them again for refine and is_empty, while the two
 * field macros are undefined at the end. Values flow one way: refinements merge into each other,
 * then into a Style or TextStyle, which has a value for every property.
 */
#pragma once

// Styles. An element's look and layout are a `Style`: every property with its default. What code
// writes is a `StyleRefinement`: the same properties, each optional; refinements merge with "later
// wins" (`refine`), and `refinement.X.has_value()` says whether a refinement sets X. Text
// properties are inherited: a `TextStyleRefinement` refines the text style of everything inside.
//
// Properties follow CSS Flexbox and the CSS box model with box-sizing border-box: width and height
// include padding and border. Percentages of sizes and insets refer to the containing block;
// paddings and margins to its width.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"
#include "ui/style/cursor.hpp"
#include "ui/text/font.hpp"

namespace ui {

enum class BoxDisplay : std::uint8_t { Flex, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class Direction : std::uint8_t { Inherit, LeftToRight, RightToLeft };
enum class FlexDirection : std::uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
enum class AlignItems : std::uint8_t { Stretch, Start, End, Center, Baseline };
// Auto, the default, defers to the parent's align_items as in CSS. It also shifts the values by
// one against AlignItems (Stretch is 1 here and 0 there), so the two convert by name and not by
// cast.
enum class AlignSelf : std::uint8_t { Auto, Stretch, Start, End, Center, Baseline };
enum class AlignContent : std::uint8_t {
    Stretch,
    Start,
    End,
    Center,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
// Has no Stretch, so its values are one lower than the same names in AlignContent: Center is 2
// here and 3 there.
enum class JustifyContent : std::uint8_t { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : std::uint8_t { Visible, Hidden, Scroll };

// A style holds these in a vector that a refinement replaces as a whole: shadows are not appended,
// and a refinement set to an empty vector removes them all.
struct BoxShadow {
    Hsla color;
    Point offset;
    float blur_radius = 0;
    float spread_radius = 0;
    bool inset = false;
    // The defaulted comparisons of Style and StyleRefinement compare the shadow vectors and so
    // depend on this one.
    bool operator==(const BoxShadow&) const = default;
};

// Line height: the font's own ("normal": ascent + descent + line gap), pixels, or a multiple of
// the font size.
struct LineHeight {
    enum class Kind : std::uint8_t { Normal, Px, Relative };
    Kind kind = Kind::Normal;
    // Read according to kind: pixels(24) means 24 pixels, while relative(1.5f) with a 16 pixel
    // font also means 24. The two still compare unequal, since equality looks at kind and value
    // and not at the resulting height. Normal leaves it at 0.
    float value = 0;
    bool operator==(const LineHeight&) const = default;
    static constexpr LineHeight normal() { return {}; }
    static constexpr LineHeight pixels(float px) { return {Kind::Px, px}; }
    static constexpr LineHeight relative(float factor) { return {Kind::Relative, factor}; }
};

enum class TextAlign : std::uint8_t { Start, Center, End };
enum class WhiteSpace : std::uint8_t { Normal, NoWrap };
enum class TextOverflow : std::uint8_t { Clip, Ellipsis };

// Layout and box properties: type, name, default.
#define UI_STYLE_PROPERTIES(X)                                  \
    X(BoxDisplay, display, BoxDisplay::Flex)                    \
    X(Position, position, Position::Relative)                   \
    X(Direction, direction, Direction::Inherit)                 \
    X(FlexDirection, flex_direction, FlexDirection::Row)        \
    X(FlexWrap, flex_wrap, FlexWrap::NoWrap)                    \
    X(float, flex_grow, 0.0f)                                   \
    X(float, flex_shrink, 1.0f)                                 \
    X(Length, flex_basis, auto_length())                        \
    X(AlignItems, align_items, AlignItems::Stretch)             \
    X(AlignSelf, align_self, AlignSelf::Auto)                   \
    X(AlignContent, align_content, AlignContent::Stretch)       \
    X(JustifyContent, justify_content, JustifyContent::Start)   \
    X(Length, width, auto_length())                             \
    X(Length, height, auto_length())                            \
    X(Length, min_width, auto_length())                         \
    X(Length, min_height, auto_length())                        \
    X(Length, max_width, auto_length())                         \
    X(Length, max_height, auto_length())                        \
    X(Length, padding_top, px(0))                               \
    X(Length, padding_right, px(0))                             \
    X(Length, padding_bottom, px(0))                            \
    X(Length, padding_left, px(0))                              \
    X(Length, margin_top, px(0))                                \
    X(Length, margin_right, px(0))                              \
    X(Length, margin_bottom, px(0))                             \
    X(Length, margin_left, px(0))                               \
    X(std::optional<Length>, margin_inline_start, std::nullopt) \
    X(std::optional<Length>, margin_inline_end, std::nullopt)   \
    X(float, border_top, 0.0f)                                  \
    X(float, border_right, 0.0f)                                \
    X(float, border_bottom, 0.0f)                               \
    X(float, border_left, 0.0f)                                 \
    X(Length, top, auto_length())                               \
    X(Length, right, auto_length())                             \
    X(Length, bottom, auto_length())                            \
    X(Length, left, auto_length())                              \
    X(Length, column_gap, px(0))                                \
    X(Length, row_gap, px(0))                                   \
    X(Overflow, overflow_x, Overflow::Visible)                  \
    X(Overflow, overflow_y, Overflow::Visible)                  \
    X(bool, restrict_scroll_to_axis, false)                     \
    X(bool, snap_children_to_pixels, false)                     \
    X(Hsla, background, transparent_black())                    \
    X(Hsla, border_color, transparent_black())                  \
    X(float, radius_top_left, 0.0f)                             \
    X(float, radius_top_right, 0.0f)                            \
    X(float, radius_bottom_right, 0.0f)                         \
    X(float, radius_bottom_left, 0.0f)                          \
    X(std::vector<BoxShadow>, box_shadows, {})                  \
    X(float, opacity, 1.0f)                                     \
    X(std::optional<CursorStyle>, cursor, std::nullopt)

// Inherited text properties.
#define UI_TEXT_STYLE_PROPERTIES(X)                  \
    X(std::string, font_family, "")                  \
    X(FontWeight, font_weight, FontWeight::normal()) \
    X(FontStyle, font_style, FontStyle::Normal)      \
    X(float, font_size, kRemPixels)                  \
    X(LineHeight, line_height, LineHeight::normal()) \
    X(Hsla, color, black())                          \
    X(TextAlign, text_align, TextAlign::Start)       \
    X(WhiteSpace, white_space, WhiteSpace::Normal)   \
    X(TextOverflow, text_overflow, TextOverflow::Clip)

// The list entries are split at commas by the preprocessor, so a type or default with a comma
// outside parentheses would not expand; it needs an alias or a helper function.
#define UI_STYLE_FIELD(type, name, initial) type name = initial;
// The default is dropped, because an unset property has no value here. Where the type is itself
// optional, as with cursor, the field nests two optionals: an empty outer one leaves the property
// alone, while a set outer one with an empty inner one resets it to none. Assigning std::nullopt
// empties the outer one.
#define UI_STYLE_OPTIONAL_FIELD(type, name, initial) std::optional<type> name;

struct TextStyleRefinement {
    UI_TEXT_STYLE_PROPERTIES(UI_STYLE_OPTIONAL_FIELD)
    // Later wins: every property `other` sets replaces this one's.
    void refine(const TextStyleRefinement& other);
    // True only if no property is set. One set to its default value counts as set, so a refinement
    // with font_weight normal is not empty.
    bool is_empty() const;
    bool operator==(const TextStyleRefinement&) const = default;
};

// The resolved text style: every property has a value, and refine overwrites just those the
// refinement sets, leaving the others as they were.
struct TextStyle {
    UI_TEXT_STYLE_PROPERTIES(UI_STYLE_FIELD)
    void refine(const TextStyleRefinement& refinement);
    // Picks the three properties that select a font; size and line height are not part of it, so a
    // change of font_size alone gives an equal set of arguments.
    Font font() const { return {font_family, font_weight, font_style}; }
    bool operator==(const TextStyle&) const = default;
};

// The text part is nested and merged property by property, not replaced: if this one sets the text
// color and other sets only font_size, the result has both.
struct StyleRefinement {
    UI_STYLE_PROPERTIES(UI_STYLE_OPTIONAL_FIELD)
    TextStyleRefinement text;
    void refine(const StyleRefinement& other);
    // Covers the text part too: a refinement that sets only a text color is not empty.
    bool is_empty() const;
    bool operator==(const StyleRefinement&) const = default;
};

// The box properties are resolved here, but text stays a refinement, since its unset properties
// come from the surrounding elements and a default in their place would cut off the inheritance.
struct Style {
    UI_STYLE_PROPERTIES(UI_STYLE_FIELD)
    TextStyleRefinement text;  // what this element refines of the inherited text style
    // Applies on top of the current values without going back to defaults: after opacity 0.5, a
    // refinement that sets only flex_grow leaves opacity at 0.5. Refinements must therefore be
    // applied from weakest to strongest.
    void refine(const StyleRefinement& refinement);
    bool operator==(const Style&) const = default;

    // Clockwise from the top left. The values are passed by position, so the order matters.
    Corners corner_radii() const {
        return {radius_top_left, radius_top_right, radius_bottom_right, radius_bottom_left};
    }
    // In the CSS order top, right, bottom, left, again by position.
    Edges border_widths() const { return {border_top, border_right, border_bottom, border_left}; }
    // One side wider than 0 is enough. Color plays no part, so a border with the default
    // transparent color still counts.
    bool has_border() const {
        return border_top > 0 || border_right > 0 || border_bottom > 0 || border_left > 0;
    }
    // One scrolling axis is enough; Hidden does not count here, though it does in clips().
    bool is_scroll_container() const {
        return overflow_x == Overflow::Scroll || overflow_y == Overflow::Scroll;
    }
    // A single answer for both axes: overflow_x Hidden with overflow_y Visible gives true. Every
    // scroll container clips as well, since Scroll is not Visible.
    bool clips() const { return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible; }
};

#undef UI_STYLE_FIELD
#undef UI_STYLE_OPTIONAL_FIELD

}  // namespace ui
