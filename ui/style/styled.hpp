/*
 * Turns chained calls into writes on one StyleRefinement that the element itself owns or can
 * reach; the mix-in has no data of its own. A call goes through refinement() to the element's
 * base_style(), assigns the fields that builder names, then returns the element through self()
 * cast to an rvalue. Nothing is checked, queued or laid out here: the writes take effect at once
 * and in call order, so where two builders touch the same field the later one wins. Most builders
 * are stamped out by one macro, while style() takes a callable for changes that have no builder.
 */
#pragma once

// Style builders for elements: `div().flex_col().gap(rems(0.5)).p(px(8)).bg(color)`. Each sets one
// property of the element's base StyleRefinement and hands the element on as an rvalue, so that a
// chain can be given straight to a parent. On a variable they change it in place: `d.bg(color);`
// (never assign the result back to the same variable).
//
// A mix-in: the element provides `StyleRefinement& base_style()`.

#include <utility>
#include <vector>

#include "ui/style/style.hpp"

namespace ui {

// D is the element's own class, passed back in as `class Box : public Styled<Box>`, so that a
// chain keeps the concrete type instead of decaying to this base. The type kept is exactly D: for
// a class derived further from Box, the builders still return Box&&, and its own methods can't
// follow them in a chain. The result is a reference, not a new element. A chain begun on a
// temporary must therefore be consumed in the same full expression; binding it to `auto&&` for
// later use leaves a dangling reference.
template <class D>
class Styled {
  public:
// `params` carries its own parentheses, so commas between parameters don't split the macro's
// arguments; a comma in `body` outside parentheses would. `body` may hold several statements, and
// the macro adds the last semicolon: size becomes `s.width = v; s.height = v;`. The name `s` is
// taken by the refinement, so no parameter may use it. Fields a body doesn't name keep their
// values: flex_col() leaves display as it was. Order matters where builders overlap:
// p(px(8)).p_x(px(4)) ends with 8 above and below and 4 at the sides, while p_x(px(4)).p(px(8))
// ends with 8 on all four.
#define UI_STYLE_BUILDER(name, params, body) \
    D&& name params {                        \
        StyleRefinement& s = refinement();   \
        body;                                \
        return std::move(self());            \
    }

    // Any change at once: `f(StyleRefinement&)`.
    template <class F>
    D&& style(F&& f) {
        // The callable runs here, before the chain goes on, and sees what earlier builders have
        // set. It is invoked with the value category it was passed with, and its return value is
        // dropped. It gets the live refinement and not a copy, so it should not keep the
        // reference: the element is often moved into a parent right after. If it throws, the
        // fields it has already written stay written.
        std::forward<F>(f)(refinement());
        // std::move is only a cast, so the element is still whole after this line. Its contents
        // move only if the receiver constructs or assigns from the result, which is why a bare
        // `d.style(f);` leaves d usable.
        return std::move(self());
    }
    // How the two refinements combine is decided by StyleRefinement::refine, not here. It happens
    // at this point of the chain, so builders placed after it have the last word:
    // refine(other).w(px(4)) ends with a width of 4 whatever `other` held.
    UI_STYLE_BUILDER(refine, (const StyleRefinement& other), s.refine(other))

    // --- Display and direction ------------------------------------------------------------------
    UI_STYLE_BUILDER(flex, (), s.display = BoxDisplay::Flex)
    UI_STYLE_BUILDER(hidden, (), s.display = BoxDisplay::None)
    UI_STYLE_BUILDER(rtl, (), s.direction = Direction::RightToLeft)
    UI_STYLE_BUILDER(ltr, (), s.direction = Direction::LeftToRight)

    // --- Sizes ------------------------------------------------------------------------------------
    UI_STYLE_BUILDER(w, (Length v), s.width = v)
    UI_STYLE_BUILDER(h, (Length v), s.height = v)
    UI_STYLE_BUILDER(size, (Length v), s.width = v; s.height = v)
    UI_STYLE_BUILDER(w_full, (), s.width = full())
    UI_STYLE_BUILDER(h_full, (), s.height = full())
    UI_STYLE_BUILDER(size_full, (), s.width = full(); s.height = full())
    UI_STYLE_BUILDER(min_w, (Length v), s.min_width = v)
    UI_STYLE_BUILDER(min_h, (Length v), s.min_height = v)
    UI_STYLE_BUILDER(max_w, (Length v), s.max_width = v)
    UI_STYLE_BUILDER(max_h, (Length v), s.max_height = v)

    // --- Flex -----------------------------------------------------------------------------------------
    UI_STYLE_BUILDER(flex_row, (), s.flex_direction = FlexDirection::Row)
    UI_STYLE_BUILDER(flex_col, (), s.flex_direction = FlexDirection::Column)
    UI_STYLE_BUILDER(flex_row_reverse, (), s.flex_direction = FlexDirection::RowReverse)
    UI_STYLE_BUILDER(flex_col_reverse, (), s.flex_direction = FlexDirection::ColumnReverse)
    UI_STYLE_BUILDER(flex_wrap, (), s.flex_wrap = FlexWrap::Wrap)
    UI_STYLE_BUILDER(flex_wrap_reverse, (), s.flex_wrap = FlexWrap::WrapReverse)
    UI_STYLE_BUILDER(flex_nowrap, (), s.flex_wrap = FlexWrap::NoWrap)
    UI_STYLE_BUILDER(flex_grow, (float grow = 1), s.flex_grow = grow)
    UI_STYLE_BUILDER(flex_shrink, (float shrink = 1), s.flex_shrink = shrink)
    UI_STYLE_BUILDER(flex_shrink_0, (), s.flex_shrink = 0.0f)
    UI_STYLE_BUILDER(flex_basis, (Length v), s.flex_basis = v)
    // Grow and shrink from nothing: equal shares of the line.
    UI_STYLE_BUILDER(flex_1, (), s.flex_grow = 1.0f; s.flex_shrink = 1.0f; s.flex_basis = percent(0))
    UI_STYLE_BUILDER(flex_none, (), s.flex_grow = 0.0f; s.flex_shrink = 0.0f)
    UI_STYLE_BUILDER(gap, (Length v), s.row_gap = v; s.column_gap = v)
    UI_STYLE_BUILDER(gap_x, (Length v), s.column_gap = v)
    UI_STYLE_BUILDER(gap_y, (Length v), s.row_gap = v)

    // --- Alignment ("start" and "end" are the flex line's start and end) -------------------------
    UI_STYLE_BUILDER(items_start, (), s.align_items = AlignItems::Start)
    UI_STYLE_BUILDER(items_end, (), s.align_items = AlignItems::End)
    UI_STYLE_BUILDER(items_center, (), s.align_items = AlignItems::Center)
    UI_STYLE_BUILDER(items_stretch, (), s.align_items = AlignItems::Stretch)
    UI_STYLE_BUILDER(items_baseline, (), s.align_items = AlignItems::Baseline)
    UI_STYLE_BUILDER(self_start, (), s.align_self = AlignSelf::Start)
    UI_STYLE_BUILDER(self_end, (), s.align_self = AlignSelf::End)
    UI_STYLE_BUILDER(self_center, (), s.align_self = AlignSelf::Center)
    UI_STYLE_BUILDER(self_stretch, (), s.align_self = AlignSelf::Stretch)
    UI_STYLE_BUILDER(self_baseline, (), s.align_self = AlignSelf::Baseline)
    UI_STYLE_BUILDER(justify_start, (), s.justify_content = JustifyContent::Start)
    UI_STYLE_BUILDER(justify_end, (), s.justify_content = JustifyContent::End)
    UI_STYLE_BUILDER(justify_center, (), s.justify_content = JustifyContent::Center)
    UI_STYLE_BUILDER(justify_between, (), s.justify_content = JustifyContent::SpaceBetween)
    UI_STYLE_BUILDER(justify_around, (), s.justify_content = JustifyContent::SpaceAround)
    UI_STYLE_BUILDER(justify_evenly, (), s.justify_content = JustifyContent::SpaceEvenly)
    UI_STYLE_BUILDER(content_start, (), s.align_content = AlignContent::Start)
    UI_STYLE_BUILDER(content_end, (), s.align_content = AlignContent::End)
    UI_STYLE_BUILDER(content_center, (), s.align_content = AlignContent::Center)
    UI_STYLE_BUILDER(content_stretch, (), s.align_content = AlignContent::Stretch)
    UI_STYLE_BUILDER(content_between, (), s.align_content = AlignContent::SpaceBetween)
    UI_STYLE_BUILDER(content_around, (), s.align_content = AlignContent::SpaceAround)
    UI_STYLE_BUILDER(content_evenly, (), s.align_content = AlignContent::SpaceEvenly)

    // --- Padding and margins -------------------------------------------------------------------------
    UI_STYLE_BUILDER(p, (Length v), s.padding_top = v; s.padding_right = v; s.padding_bottom = v;
                     s.padding_left = v)
    UI_STYLE_BUILDER(p_x, (Length v), s.padding_right = v; s.padding_left = v)
    UI_STYLE_BUILDER(p_y, (Length v), s.padding_top = v; s.padding_bottom = v)
    UI_STYLE_BUILDER(p_t, (Length v), s.padding_top = v)
    UI_STYLE_BUILDER(p_r, (Length v), s.padding_right = v)
    UI_STYLE_BUILDER(p_b, (Length v), s.padding_bottom = v)
    UI_STYLE_BUILDER(p_l, (Length v), s.padding_left = v)
    UI_STYLE_BUILDER(m, (Length v), s.margin_top = v; s.margin_right = v; s.margin_bottom = v;
                     s.margin_left = v)
    UI_STYLE_BUILDER(m_x, (Length v), s.margin_right = v; s.margin_left = v)
    UI_STYLE_BUILDER(m_y, (Length v), s.margin_top = v; s.margin_bottom = v)
    UI_STYLE_BUILDER(m_t, (Length v), s.margin_top = v)
    UI_STYLE_BUILDER(m_r, (Length v), s.margin_right = v)
    UI_STYLE_BUILDER(m_b, (Length v), s.margin_bottom = v)
    UI_STYLE_BUILDER(m_l, (Length v), s.margin_left = v)
    // The margins at the inline start and end: left and right, swapped in right-to-left layout.
    UI_STYLE_BUILDER(m_start, (Length v), s.margin_inline_start = std::optional<Length>(v))
    UI_STYLE_BUILDER(m_end, (Length v), s.margin_inline_end = std::optional<Length>(v))

    // --- Positioning ------------------------------------------------------------------------------------
    UI_STYLE_BUILDER(absolute, (), s.position = Position::Absolute)
    UI_STYLE_BUILDER(relative, (), s.position = Position::Relative)
    UI_STYLE_BUILDER(top, (Length v), s.top = v)
    UI_STYLE_BUILDER(right, (Length v), s.right = v)
    UI_STYLE_BUILDER(bottom, (Length v), s.bottom = v)
    UI_STYLE_BUILDER(left, (Length v), s.left = v)
    UI_STYLE_BUILDER(inset, (Length v), s.top = v; s.right = v; s.bottom = v; s.left = v)

    // --- Overflow
    // -------------------------------------------------------------------------------------------
    UI_STYLE_BUILDER(overflow_hidden, (), s.overflow_x = Overflow::Hidden; s.overflow_y = Overflow::Hidden)
    UI_STYLE_BUILDER(overflow_x_hidden, (), s.overflow_x = Overflow::Hidden)
    UI_STYLE_BUILDER(overflow_y_hidden, (), s.overflow_y = Overflow::Hidden)
    UI_STYLE_BUILDER(overflow_scroll, (), s.overflow_x = Overflow::Scroll; s.overflow_y = Overflow::Scroll)
    UI_STYLE_BUILDER(overflow_x_scroll, (), s.overflow_x = Overflow::Scroll)
    UI_STYLE_BUILDER(overflow_y_scroll, (), s.overflow_y = Overflow::Scroll)
    // Wheel scrolling only on the axis the wheel event names.
    UI_STYLE_BUILDER(restrict_scroll_to_axis, (), s.restrict_scroll_to_axis = true)
    // Its children's origins on whole device pixels, and with them everything inside: for boxes it
    // places at a fraction (centred), whose hairlines and text would otherwise fall between pixels.
    UI_STYLE_BUILDER(snap_children_to_pixels, (), s.snap_children_to_pixels = true)

    // --- Look
    // ---------------------------------------------------------------------------------------------------
    UI_STYLE_BUILDER(bg, (Hsla color), s.background = color)
    UI_STYLE_BUILDER(border, (float width), s.border_top = width; s.border_right = width;
                     s.border_bottom = width; s.border_left = width)
    UI_STYLE_BUILDER(border_t, (float width), s.border_top = width)
    UI_STYLE_BUILDER(border_r, (float width), s.border_right = width)
    UI_STYLE_BUILDER(border_b, (float width), s.border_bottom = width)
    UI_STYLE_BUILDER(border_l, (float width), s.border_left = width)
    UI_STYLE_BUILDER(border_color, (Hsla color), s.border_color = color)
    UI_STYLE_BUILDER(rounded, (float radius), s.radius_top_left = radius; s.radius_top_right = radius;
                     s.radius_bottom_right = radius; s.radius_bottom_left = radius)
    UI_STYLE_BUILDER(rounded_corners, (Corners radii), s.radius_top_left = radii.top_left;
                     s.radius_top_right = radii.top_right; s.radius_bottom_right = radii.bottom_right;
                     s.radius_bottom_left = radii.bottom_left)
    UI_STYLE_BUILDER(shadow, (std::vector<BoxShadow> shadows), s.box_shadows = std::move(shadows))
    UI_STYLE_BUILDER(opacity, (float value), s.opacity = value)
    UI_STYLE_BUILDER(cursor, (CursorStyle style), s.cursor = std::optional<CursorStyle>(style))
    UI_STYLE_BUILDER(cursor_pointer, (), s.cursor = std::optional<CursorStyle>(CursorStyle::PointingHand))

    // --- Text (inherited by everything inside)
    // -------------------------------------------------------------------
    UI_STYLE_BUILDER(text_color, (Hsla color), s.text.color = color)
    UI_STYLE_BUILDER(text_size, (Length size), s.text.font_size = size.resolve_or_zero(std::nullopt))
    UI_STYLE_BUILDER(font_family, (std::string family), s.text.font_family = std::move(family))
    UI_STYLE_BUILDER(font_weight, (FontWeight weight), s.text.font_weight = weight)
    UI_STYLE_BUILDER(italic, (), s.text.font_style = FontStyle::Italic)
    UI_STYLE_BUILDER(line_height, (LineHeight height), s.text.line_height = height)
    UI_STYLE_BUILDER(text_align, (TextAlign align), s.text.text_align = align)
    UI_STYLE_BUILDER(whitespace_nowrap, (), s.text.white_space = WhiteSpace::NoWrap)
    // One line, cut with "…" where it does not fit.
    UI_STYLE_BUILDER(truncate, (), s.text.white_space = WhiteSpace::NoWrap;
                     s.text.text_overflow = TextOverflow::Ellipsis)

#undef UI_STYLE_BUILDER

  private:
    // Gets from the mix-in to the element that contains it, without a virtual call or a stored
    // pointer. The members that use it are instantiated only when called, by which time D is a
    // complete class, although it was still incomplete when it named Styled<D> as its base.
    D& self() {
        // The cast is unchecked. It holds only if this object really is the base part of a D: a
        // class Panel deriving from Styled<Box> would compile where Box is itself a Styled<Box>,
        // yet every builder called on a Panel would treat it as a Box, which is undefined
        // behaviour. D must also inherit non-virtually, since static_cast can't go down from a
        // virtual base.
        return static_cast<D&>(*this);
    }
    // The one way the builders reach the style. It is not const, so builders can't be called on a
    // const element. The reference is fetched anew for every call and never cached, because an
    // address kept across calls could still point into the old object once the element had been
    // moved.
    StyleRefinement& refinement() {
        // base_style() is looked up by name in D at compile time, so it need not be virtual but
        // must be accessible from this class. It has to return a reference to lasting storage: a
        // StyleRefinement returned by value would not bind here. An element without it fails to
        // compile only once one of its builders is used.
        return self().base_style();
    }
};

}  // namespace ui
