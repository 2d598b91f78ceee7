/*
 * Computes the size of one flex container and, when perform_ is set, the places of its children.
 * run() calls the steps in a fixed order, and each reads item and line fields that earlier ones
 * filled in. The steps work in main and cross terms, mapped to width and height by is_row_;
 * reversed and right-to-left layouts are computed forwards and their positions flipped afterwards.
 * Children are sized through engine_.compute, possibly several times with different inputs, and
 * calls with true as the last argument lay them out. Sizes include padding and border, while the
 * inner_ fields leave them out.
 */
#include "ui/layout/flex_layout.hpp"

// The flex algorithm, step by step as CSS Flexbox numbers them: items and their flex base sizes
// (9.2), the main size of the container and its lines (9.3), flexible lengths (9.7), cross sizes
// (9.4), alignment (9.5, 9.6), then absolutely positioned children.

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Tolerance for rounding errors in float sums, used when breaking lines and when testing whether
// clamping has evened out.
constexpr float kEpsilon = 1e-4f;

// Where the first of `count` boxes starts and the space added between neighbours, for free space
// `free` left in a line (justify-content) or between lines (align-content). The spacings fall back
// to the start or the centre when there is no free space.
struct FreeSpace {
    // The offset applies once, before the first box; between is added on top of the gap, which the
    // callers have already taken out of the free space.
    float offset = 0;
    float between = 0;
};

// With 90 free and 3 boxes, SpaceBetween puts 45 between them, SpaceAround 30 with 15 at each end,
// and SpaceEvenly 22.5 everywhere. End and Center also accept negative free space, and the boxes
// then stick out at the start or at both sides.
template <class Align>
FreeSpace distribute_free_space(Align align, float free, std::size_t count) {
    const auto n = static_cast<float>(count);
    FreeSpace space;
    switch (align) {
        case Align::End:
            space.offset = free;
            break;
        case Align::Center:
            space.offset = free / 2;
            break;
        case Align::SpaceBetween:
            // A single box has no neighbour, and n - 1 would be a division by zero.
            if (free > 0 && count > 1) {
                space.between = free / (n - 1);
            }
            break;
        case Align::SpaceAround:
            if (free > 0) {
                space.between = free / n;
                space.offset = space.between / 2;
            } else {
                space.offset = free / 2;
            }
            break;
        case Align::SpaceEvenly:
            if (free > 0) {
                space.between = free / (n + 1);
                space.offset = space.between;
            } else {
                space.offset = free / 2;
            }
            break;
        case Align::Start:
        default:  // AlignContent::Stretch, which grows the lines instead
            break;
    }
    return space;
}

// Most items have no auto margin: one look at their margins spares them the rest of that work.
bool has_auto_margin(const LayoutStyle& s) {
    // An auto margin may come from a physical side or from a logical inline one, so both kinds are
    // tested. Missing one would leave mark_auto_margins uncalled for that item.
    return s.margin_top.is_auto() || s.margin_right.is_auto() || s.margin_bottom.is_auto() ||
           s.margin_left.is_auto() || (s.margin_inline_start && s.margin_inline_start->is_auto()) ||
           (s.margin_inline_end && s.margin_inline_end->is_auto());
}
}  // namespace

// Resolves all that can be known before looking at the children. An empty optional means a size
// that depends on content or on an unknown parent size, and later steps fill it in.
FlexLayout::FlexLayout(LayoutEngine& engine, std::uint32_t node, const Input& input, bool perform)
    : engine_(engine),
      node_(node),
      input_(input),
      perform_(perform),
      style_(engine.nodes_[node].style),
      direction_(engine.nodes_[node].direction),
      mirror_(direction_ == Direction::RightToLeft),
      is_row_(style_.flex_direction == FlexDirection::Row ||
              style_.flex_direction == FlexDirection::RowReverse),
      reverse_(style_.flex_direction == FlexDirection::RowReverse ||
               style_.flex_direction == FlexDirection::ColumnReverse),
      items_(engine.scratch_->items),
      absolute_(engine.scratch_->absolute),
      lines_(engine.scratch_->lines) {
    // With mirror_ set, left and right are exchanged here, so the steps can treat every container
    // as left-to-right until the x positions are flipped at the end.
    pb_ = layout::padding_border(style_, input.parent_width, mirror_);
    min_width_ = style_.min_width.resolve(input.parent_width);
    max_width_ = style_.max_width.resolve(input.parent_width);
    min_height_ = style_.min_height.resolve(input.parent_height);
    max_height_ = style_.max_height.resolve(input.parent_height);
    // Set by a flex parent that measures this node for a base size. The parent applies the limits
    // itself later, and clamping here would hide the real content size from it.
    if (input.unclamped_width) {
        min_width_.reset();
        max_width_.reset();
    }
    if (input.unclamped_height) {
        min_height_.reset();
        max_height_.reset();
    }
    // For content sizing the node's own width and height are ignored, but its minimum and maximum
    // still apply.
    const Length style_width = input.content_sizing ? auto_length() : style_.width;
    const Length style_height = input.content_sizing ? auto_length() : style_.height;
    // A size imposed by the caller wins as it is, without clamping, because the caller has already
    // settled it. Otherwise the style's own size is used if it resolves, held within its limits.
    width_ = input.known_width
                 ? input.known_width
                 : layout::clamp_optional(style_width.resolve(input.parent_width), min_width_, max_width_);
    height_ = input.known_height ? input.known_height
                                 : layout::clamp_optional(style_height.resolve(input.parent_height),
                                                          min_height_, max_height_);
    // A box narrower than its own padding and border has an inner size of zero, not a negative
    // one.
    if (width_) {
        inner_width_ = std::max(0.0f, *width_ - pb_.horizontal());
    }
    if (height_) {
        inner_height_ = std::max(0.0f, *height_ - pb_.vertical());
    }
    // Prefers the container's own inner size, then the offered space less padding and border: 300
    // offered with edges of 20 leaves 280. Min-content and max-content requests pass through
    // unchanged.
    const auto inner_space = [](std::optional<float> inner, AvailableSpace available, float edges) {
        if (inner) {
            return AvailableSpace::definite(*inner);
        }
        if (available.is_definite()) {
            return AvailableSpace::definite(std::max(0.0f, available.value - edges));
        }
        return available;
    };
    available_inner_width_ = inner_space(inner_width_, input.available_width, pb_.horizontal());
    available_inner_height_ = inner_space(inner_height_, input.available_height, pb_.vertical());
    // A percentage gap needs the inner size; while that is unknown the gap counts as zero.
    const float column_gap = style_.column_gap.resolve_or_zero(inner_width_);
    const float row_gap = style_.row_gap.resolve_or_zero(inner_height_);
    main_gap_ = is_row_ ? column_gap : row_gap;
    cross_gap_ = is_row_ ? row_gap : column_gap;
}

FlexLayout::Input FlexLayout::item_input(const Item&, std::optional<float> main, std::optional<float> cross,
                                         AvailableSpace available_main,
                                         AvailableSpace available_cross) const {
    // Turns main and cross values into width and height. An empty main or cross size leaves that
    // side for the child to work out within the available space.
    Input input;
    input.known_width = is_row_ ? main : cross;
    input.known_height = is_row_ ? cross : main;
    input.parent_width = inner_width_;
    input.parent_height = inner_height_;
    input.available_width = is_row_ ? available_main : available_cross;
    input.available_height = is_row_ ? available_cross : available_main;
    return input;
}

AvailableSpace FlexLayout::cross_space_for(const Item& item) const {
    // The item's margins use up part of a definite cross space. A min-content or max-content
    // request has no amount to subtract from.
    const AvailableSpace cross = is_row_ ? available_inner_height_ : available_inner_width_;
    if (cross.is_definite()) {
        return AvailableSpace::definite(std::max(0.0f, cross.value - item.margin_cross));
    }
    return cross;
}

FlexLayout::Output FlexLayout::run() {
    collect_items();
    determine_base_sizes();
    determine_inner_main();
    collect_lines();
    for (Line& line : lines_) {
        resolve_flexible_lengths(line);
    }
    determine_cross_sizes();
    determine_line_cross_sizes();
    align_content();
    stretch_and_lay_out_items();
    // Positions are worked out even when only measuring, because first_baseline reads them.
    for (const Line& line : lines_) {
        position_main(line);
        position_cross(line);
    }
    Output output;
    const float content_w = is_row_ ? inner_main_ : inner_cross_;
    const float content_h = is_row_ ? inner_cross_ : inner_main_;
    // Content 100 wide with edges of 20 gives 120 when the width is open. A width of 10 with the
    // same edges gives 20, since a box cannot be smaller than its padding and border.
    output.size.width =
        std::max(width_.value_or(layout::clamp_size(content_w + pb_.horizontal(), min_width_, max_width_)),
                 pb_.horizontal());
    output.size.height =
        std::max(height_.value_or(layout::clamp_size(content_h + pb_.vertical(), min_height_, max_height_)),
                 pb_.vertical());
    // Must be set before the children are placed: mirroring and absolute positioning both measure
    // from the final size.
    size_ = output.size;
    if (perform_) {
        place_items();
        place_absolute_children();
    }
    output.baseline = first_baseline();
    return output;
}

// --- 9.1: the items ---------------------------------------------------------------------------------

void FlexLayout::collect_items() {
    const LayoutEngine::Node& container = engine_.nodes_[node_];
    const AlignItems align_items = style_.align_items;
    const bool wrap_reverse = style_.flex_wrap == FlexWrap::WrapReverse;
    for (const std::uint32_t child : engine_.children(container)) {
        LayoutEngine::Node& child_node = engine_.nodes_[child];
        const LayoutStyle& cs = child_node.style;
        // Children inherit the container's resolved direction, and this has to be stored before
        // the margins below and the child's own layout use it.
        LayoutEngine::set_direction(child_node,
                                    cs.direction == Direction::Inherit ? direction_ : cs.direction);
        // The node is marked hidden only in a performing run, so measuring leaves results of an
        // earlier layout alone.
        if (cs.display == BoxDisplay::None) {
            if (perform_) {
                engine_.hide(child);
            }
            continue;
        }
        // Absolute children take no part in sizing or lines. They wait until the container's final
        // size is known.
        if (cs.position == Position::Absolute) {
            absolute_.push_back(child);
            continue;
        }
        // Filled in place: an item is large, and this runs for every child of every run.
        Item& item = items_.emplace_back();
        item.node = child;
        item.style = &cs;
        item.direction = child_node.direction;
        item.margin = layout::margins(cs, inner_width_, item.direction, mirror_);
        // Only the sums of opposite sides are used, so exchanging left and right would make no
        // difference here.
        const layout::Sides pb = layout::padding_border(cs, inner_width_, false);
        const auto& m = item.margin;
        if (is_row_) {
            // Start means the side where the main axis begins. For row-reverse that is the right,
            // because position_main computes forwards and flips the result.
            item.margin_main_start = reverse_ ? m.right : m.left;
            item.margin_main = m.horizontal();
            // Wrap-reverse turns the cross axis round in the same way, and position_cross flips it
            // back.
            item.margin_cross_start = wrap_reverse ? m.bottom : m.top;
            item.margin_cross = m.vertical();
            item.pb_main = pb.horizontal();
            item.pb_cross = pb.vertical();
            item.min_main = cs.min_width.resolve(inner_width_);
            item.max_main = cs.max_width.resolve(inner_width_);
            item.min_cross = cs.min_height.resolve(inner_height_);
            item.max_cross = cs.max_height.resolve(inner_height_);
            item.style_cross =
                layout::clamp_optional(cs.height.resolve(inner_height_), item.min_cross, item.max_cross);
        } else {
            item.margin_main_start = reverse_ ? m.bottom : m.top;
            item.margin_main = m.vertical();
            item.margin_cross_start = wrap_reverse ? m.right : m.left;
            item.margin_cross = m.horizontal();
            item.pb_main = pb.vertical();
            item.pb_cross = pb.horizontal();
            item.min_main = cs.min_height.resolve(inner_height_);
            item.max_main = cs.max_height.resolve(inner_height_);
            item.min_cross = cs.min_width.resolve(inner_width_);
            item.max_cross = cs.max_width.resolve(inner_width_);
            item.style_cross =
                layout::clamp_optional(cs.width.resolve(inner_width_), item.min_cross, item.max_cross);
        }
        if (item.style_cross) {
            // A definite cross size smaller than the item's padding and border is raised to fit
            // them.
            item.style_cross = std::max(*item.style_cross, item.pb_cross);
        }
        switch (cs.align_self) {
            case AlignSelf::Auto:
                // Turns an AlignItems value into the matching AlignSelf. This relies on AlignSelf
                // listing the same values in the same order after one extra leading entry, so the
                // two enums must change together.
                item.align = static_cast<AlignSelf>(static_cast<int>(align_items) + 1);
                break;
            default:
                item.align = cs.align_self;
        }
        if (item.align == AlignSelf::Baseline && !is_row_) {
            item.align = AlignSelf::Start;  // baselines align along a horizontal main axis only
        }
        if (has_auto_margin(cs)) {
            mark_auto_margins(item, wrap_reverse);
        }
    }
}

void FlexLayout::mark_auto_margins(Item& item, bool wrap_reverse) {
    // Lets the position steps skip all auto-margin work when no item in the container has one.
    auto_margins_ = true;
    const layout::AutoSides a = layout::auto_margins(*item.style, item.direction, mirror_);
    if (is_row_) {
        // Start and end follow the same reversal as the margin fields filled in by collect_items,
        // so the later flip puts the space on the proper side.
        item.auto_main_start = reverse_ ? a.right : a.left;
        item.auto_main_end = reverse_ ? a.left : a.right;
        item.auto_cross_start = wrap_reverse ? a.bottom : a.top;
        item.auto_cross_end = wrap_reverse ? a.top : a.bottom;
    } else {
        item.auto_main_start = reverse_ ? a.bottom : a.top;
        item.auto_main_end = reverse_ ? a.top : a.bottom;
        item.auto_cross_start = wrap_reverse ? a.right : a.left;
        item.auto_cross_end = wrap_reverse ? a.left : a.right;
    }
    // An auto cross margin places the item itself: it is neither stretched nor baseline-aligned.
    if ((item.auto_cross_start || item.auto_cross_end) &&
        (item.align == AlignSelf::Stretch || item.align == AlignSelf::Baseline)) {
        item.align = AlignSelf::Start;
    }
}

// --- 9.2: flex base sizes and hypothetical main sizes -----------------------------------------------

void FlexLayout::determine_base_sizes() {
    const std::optional<float> main_reference = is_row_ ? inner_width_ : inner_height_;
    const std::optional<float> cross_definite = is_row_ ? inner_height_ : inner_width_;
    const AvailableSpace container_main = is_row_ ? available_inner_width_ : available_inner_height_;
    for (Item& item : items_) {
        const LayoutStyle& cs = *item.style;
        std::optional<float> basis = cs.flex_basis.resolve(main_reference);
        // Only an auto basis falls back to the width or height. A percentage basis that cannot be
        // resolved goes on to content measurement instead.
        if (!basis && cs.flex_basis.is_auto()) {
            basis = (is_row_ ? cs.width : cs.height).resolve(main_reference);
        }
        if (basis) {
            item.base = *basis;
        } else {
            std::optional<float> known_cross = item.style_cross;
            // An item that will be stretched on a single line has a cross size that is already
            // certain, and content such as wrapped text needs it to measure properly. A cross size
            // of 100 with margins of 10 gives 90.
            if (!known_cross && item.align == AlignSelf::Stretch && style_.flex_wrap == FlexWrap::NoWrap &&
                cross_definite) {
                known_cross = std::max(item.pb_cross, layout::clamp_size(*cross_definite - item.margin_cross,
                                                                         item.min_cross, item.max_cross));
            }
            // A min-content request is passed down to the items; otherwise they are measured at
            // their full content size and shrink later if they must.
            const AvailableSpace main_space = container_main.kind == AvailableSpace::Kind::MinContent
                                                  ? AvailableSpace::min_content()
                                                  : AvailableSpace::max_content();
            // The item's own min and max main sizes clamp the hypothetical main size, not this.
            Input input = item_input(item, std::nullopt, known_cross, main_space, cross_space_for(item));
            (is_row_ ? input.unclamped_width : input.unclamped_height) = true;
            // Measures without laying out. The limits on the main axis were switched off for this
            // call, so the base is the size before any clamping.
            const Output measured = engine_.compute(item.node, input, false);
            item.base = main_of(measured.size);
            item.content_measured = true;
        }
        item.base = std::max(item.base, item.pb_main);
        // Replaces the plain style minimum from collect_items, which is empty for auto, with one
        // that may come from the content. Flexing and line sizing below use the replaced value.
        const auto min_main = automatic_min_main(item);
        item.min_main = min_main;
        // The size the item would have without flexing: a base of 200 with a maximum of 150 gives
        // 150. The base itself stays at 200, since flexing starts from it.
        item.hypothetical =
            std::max(item.pb_main, layout::clamp_size(item.base, item.min_main, item.max_main));
    }
}

// Gives the smallest main size an item may shrink to. Empty means no limit other than its padding
// and border, which callers enforce separately.
std::optional<float> FlexLayout::automatic_min_main(const Item& item) {
    const LayoutStyle& cs = *item.style;
    const std::optional<float> main_reference = is_row_ ? inner_width_ : inner_height_;
    const Length& min_style = is_row_ ? cs.min_width : cs.min_height;
    if (!min_style.is_auto()) {
        return min_style.resolve(main_reference);
    }
    // An item that clips or scrolls can shrink below its content, so it gets no content minimum.
    if ((is_row_ ? cs.overflow_x : cs.overflow_y) != Overflow::Visible) {
        return std::nullopt;
    }
    const LayoutEngine::Node& node = engine_.nodes_[item.node];
    const std::optional<float> specified = (is_row_ ? cs.width : cs.height).resolve(main_reference);
    // A node with no children and no measure function has no content, so its padding and border
    // are its minimum and no measuring is needed.
    float content = item.pb_main;
    if (node.child_count != 0 || node.measure != nullptr) {
        if (!is_row_ && item.content_measured) {
            // A block-axis size has no min-content of its own: it is the content's height at the width
            // it was measured with.
            content = item.base;
        } else {
            Input input = item_input(item, std::nullopt, item.known_cross,
                                     is_row_ ? AvailableSpace::min_content() : AvailableSpace::max_content(),
                                     cross_space_for(item));
            // Ignores the item's own width or height, so that the content itself is measured; the
            // specified size is compared just below.
            input.content_sizing = true;
            content = main_of(engine_.compute(item.node, input, false).size);
        }
    }
    // The smaller of specified and content size wins: width 80 with content 120 gives 80, and
    // width 200 with content 120 gives 120. A maximum then caps it, so the minimum cannot exceed
    // the maximum.
    float minimum = specified ? std::min(*specified, content) : content;
    if (item.max_main) {
        minimum = std::min(minimum, *item.max_main);
    }
    return minimum;
}

// --- 9.3: the container's main size and its lines ---------------------------------------------------

void FlexLayout::determine_inner_main() {
    // A definite size ends the work at once. Otherwise the size comes from the items' hypothetical
    // sizes, gaps and margins.
    const std::optional<float> main_definite = is_row_ ? inner_width_ : inner_height_;
    if (main_definite) {
        inner_main_ = *main_definite;
        return;
    }
    const AvailableSpace available = is_row_ ? available_inner_width_ : available_inner_height_;
    float sum = 0;
    float sum_min = 0;
    float largest = 0;
    for (const Item& item : items_) {
        sum += item.hypothetical + item.margin_main;
        sum_min += std::max(item.pb_main, item.min_main.value_or(item.pb_main)) + item.margin_main;
        largest = std::max(largest, item.hypothetical + item.margin_main);
    }
    // With no items, size() - 1 would wrap round to a huge unsigned number.
    if (!items_.empty()) {
        sum += main_gap_ * static_cast<float>(items_.size() - 1);
        sum_min += main_gap_ * static_cast<float>(items_.size() - 1);
    }
    float main = sum;
    // When the items may wrap, the narrowest useful size puts each on a line of its own, so the
    // largest one decides.
    if (style_.flex_wrap != FlexWrap::NoWrap && available.kind == AvailableSpace::Kind::MinContent) {
        main = largest;
    } else if (available.is_definite()) {
        // With a sum of 500 and minimum sizes adding to 200, an available 300 gives 300, but an
        // available 100 gives 200 and the container overflows.
        main = std::min(sum, std::max(sum_min, available.value));  // fit-content
    }
    const float edges = is_row_ ? pb_.horizontal() : pb_.vertical();
    const auto min = is_row_ ? min_width_ : min_height_;
    const auto max = is_row_ ? max_width_ : max_height_;
    // The limits include padding and border, so the edges are added for the comparison and taken
    // off again.
    main = layout::clamp_size(main + edges, min, max) - edges;
    inner_main_ = std::max(0.0f, main);
}

void FlexLayout::collect_lines() {
    // An empty container still gets one empty line. Later steps use lines_[0] and lines_.size() -
    // 1, which need at least one.
    if (style_.flex_wrap == FlexWrap::NoWrap || items_.empty()) {
        lines_.push_back({0, items_.size()});
        return;
    }
    Line line;
    float used = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const float outer = items_[i].hypothetical + items_[i].margin_main;
        // The first item of a line is accepted whatever its size, so an oversized item cannot
        // cause endless empty lines. With 100 of room, a gap of 10 and items of 45, two fit
        // exactly (45 + 10 + 45) and the third starts a new line.
        if (i > line.begin && used + main_gap_ + outer > inner_main_ + kEpsilon) {
            line.end = i;
            lines_.push_back(line);
            line = Line{i, i};
            used = 0;
        }
        used += (i > line.begin ? main_gap_ : 0) + outer;
    }
    line.end = items_.size();
    lines_.push_back(line);
}

// --- 9.7: flexible lengths -----------------------------------------------------------------------------

void FlexLayout::resolve_flexible_lengths(Line& line) {
    // Shares the line's free or missing space by factor, clamps each item to its limits, freezes
    // those that hit one and repeats with what is left. The final sizes end up in target.
    const std::size_t count = line.end - line.begin;
    if (count == 0) {
        return;
    }
    const float gaps = main_gap_ * static_cast<float>(count - 1);
    float used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items_[i].hypothetical + items_[i].margin_main;
    }
    // Decided once from the hypothetical sizes and kept for all rounds, so a line either grows or
    // shrinks and does not switch midway.
    const bool growing = used < inner_main_;
    const auto factor = [&](const Item& item) {
        return growing ? item.style->flex_grow : item.style->flex_shrink;
    };
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        // Frozen from the start are items that cannot flex, and those whose clamping already moved
        // them against the line's direction. They keep their hypothetical size.
        item.frozen = factor(item) == 0 || (growing && item.base > item.hypothetical) ||
                      (!growing && item.base < item.hypothetical);
        item.target = item.frozen ? item.hypothetical : item.base;
    }
    // Frozen items count with their settled size and the others with their base, so each round
    // hands out the whole remainder afresh instead of adding to the previous round.
    const auto free_space = [&] {
        float space = inner_main_ - gaps;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items_[i];
            space -= (item.frozen ? item.target : item.base) + item.margin_main;
        }
        return space;
    };
    // Taken before the first round because factors that sum to less than 1 are applied to this
    // amount, not to a later remainder.
    const float initial_free = free_space();
    for (int round = 0; round < 64; ++round) {
        float sum_factors = 0;
        bool all_frozen = true;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (!items_[i].frozen) {
                all_frozen = false;
                sum_factors += factor(items_[i]);
            }
        }
        if (all_frozen) {
            break;
        }
        float remaining = free_space();
        // Factors below 1 in total hand out only that fraction: a single item with grow 0.5 and
        // 100 free takes 50. The smaller amount wins, so no more is given than remains.
        if (sum_factors < 1) {
            const float scaled = initial_free * sum_factors;
            if (std::fabs(scaled) < std::fabs(remaining)) {
                remaining = scaled;
            }
        }
        float sum_scaled_shrink = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items_[i];
            if (!item.frozen) {
                // Shrinking is weighted by size without padding and border, so large items give up
                // more than small ones with the same factor.
                sum_scaled_shrink += item.style->flex_shrink * (item.base - item.pb_main);
            }
        }
        float total_violation = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            if (item.frozen) {
                continue;
            }
            float target = item.base;
            if (remaining != 0 && sum_factors > 0) {
                if (growing) {
                    target = item.base + remaining * item.style->flex_grow / sum_factors;
                } else if (sum_scaled_shrink > 0) {
                    // With -60 remaining, equal shrink factors and content bases of 200 and 100,
                    // the weights are 2 to 1 and the items lose 40 and 20.
                    target = item.base + remaining * item.style->flex_shrink * (item.base - item.pb_main) /
                                             sum_scaled_shrink;
                }
            }
            const float clamped =
                std::max(item.pb_main, layout::clamp_size(target, item.min_main, item.max_main));
            // Positive when a minimum raised the item, negative when a maximum cut it. The sum
            // tells which kind prevails in this round.
            item.violation = clamped - target;
            total_violation += clamped - target;
            item.target = clamped;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            if (item.frozen) {
                continue;
            }
            const float violation = item.violation;
            // If minimums took more than maximums released, only items raised by a minimum are
            // frozen, and the reverse likewise. The rest get another round, as their share has
            // changed. A sum near zero means that the space is fully used, and all are frozen.
            if (std::fabs(total_violation) < kEpsilon || (total_violation > 0 && violation > 0) ||
                (total_violation < 0 && violation < 0)) {
                item.frozen = true;
            }
        }
    }
}

// --- 9.4: cross sizes ---------------------------------------------------------------------------------

void FlexLayout::determine_cross_sizes() {
    const std::optional<float> cross_definite = is_row_ ? inner_height_ : inner_width_;
    const bool single = style_.flex_wrap == FlexWrap::NoWrap;
    for (Item& item : items_) {
        // A stretched item of a single line with a definite cross size takes the line's size: its own
        // does not matter (it is laid out at the stretched size below).
        // (The first item still measures: the container's baseline may come from it.)
        if (item.align == AlignSelf::Stretch && !item.style_cross && single && cross_definite &&
            &item != &items_[0]) {
            item.cross = *item.known_cross;
            continue;
        }
        // Measured at the flexed main size, because the cross size can depend on it: text in a
        // narrower item takes more lines.
        const Output measured =
            engine_.compute(item.node,
                            item_input(item, item.target, item.style_cross,
                                       AvailableSpace::definite(item.target), cross_space_for(item)),
                            false);
        item.cross = std::max(item.pb_cross,
                              layout::clamp_size(cross_of(measured.size), item.min_cross, item.max_cross));
        // Kept for the line's baseline computation, which needs it before the final layout takes
        // place.
        item.baseline = measured.baseline;
    }
}

void FlexLayout::determine_line_cross_sizes() {
    const std::optional<float> cross_definite = is_row_ ? inner_height_ : inner_width_;
    const bool single = style_.flex_wrap == FlexWrap::NoWrap;
    for (Line& line : lines_) {
        float max_outer = 0;
        float max_above = 0;
        float max_below = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items_[i];
            const float outer = item.cross + item.margin_cross;
            if (item.align == AlignSelf::Baseline) {
                // Splits the item's outer size at its baseline. An item without one uses its
                // bottom edge, so its whole height lies above.
                const float above = item.margin.top + item.baseline.value_or(item.cross);
                max_above = std::max(max_above, above);
                max_below = std::max(max_below, outer - above);
            } else {
                max_outer = std::max(max_outer, outer);
            }
        }
        line.max_above = max_above;
        // A single line in a container with a definite cross size fills it, whatever the items
        // need.
        if (single && cross_definite) {
            line.cross = *cross_definite;
            continue;
        }
        // Baseline items may need more than the tallest of them: with 30 above and 10 below in
        // one, and 15 above and 25 below in another, the line needs 30 + 25 = 55.
        line.cross = std::max(max_outer, max_above + max_below);
        if (single) {
            const float edges = is_row_ ? pb_.vertical() : pb_.horizontal();
            const auto min = is_row_ ? min_height_ : min_width_;
            const auto max = is_row_ ? max_height_ : max_width_;
            // An only line is held to the container's limits here, so that items stretch to the
            // clamped size and not to the content size.
            line.cross = std::max(0.0f, layout::clamp_size(line.cross + edges, min, max) - edges);
        }
    }
    if (cross_definite) {
        inner_cross_ = *cross_definite;
        return;
    }
    float sum = 0;
    for (const Line& line : lines_) {
        sum += line.cross;
    }
    // Gaps lie between lines, so there is one fewer than there are lines.
    sum += cross_gap_ * static_cast<float>(lines_.size() - 1);
    const float edges = is_row_ ? pb_.vertical() : pb_.horizontal();
    const auto min = is_row_ ? min_height_ : min_width_;
    const auto max = is_row_ ? max_height_ : max_width_;
    inner_cross_ = std::max(0.0f, layout::clamp_size(sum + edges, min, max) - edges);
}

// --- 9.6: align-content -------------------------------------------------------------------------------

void FlexLayout::align_content() {
    // A container that does not wrap has one line, which already holds the whole cross size.
    if (style_.flex_wrap == FlexWrap::NoWrap) {
        lines_[0].position = 0;
        return;
    }
    const auto count = static_cast<float>(lines_.size());
    float sum = cross_gap_ * (count - 1);
    for (const Line& line : lines_) {
        sum += line.cross;
    }
    const float free = inner_cross_ - sum;
    // Equal shares go to all lines: 60 free over 3 lines adds 20 to each. This must come before
    // stretched items take their size from the line.
    if (style_.align_content == AlignContent::Stretch && free > 0) {
        for (Line& line : lines_) {
            line.cross += free / count;
        }
    }
    const FreeSpace space = distribute_free_space(style_.align_content, free, lines_.size());
    float position = space.offset;
    for (Line& line : lines_) {
        line.position = position;
        // Positions run forwards even for wrap-reverse; position_cross turns them round for each
        // item.
        position += line.cross + cross_gap_ + space.between;
    }
}

// --- 9.4 (11) stretch, and the items' own layout -----------------------------------------------------------

void FlexLayout::stretch_and_lay_out_items() {
    for (const Line& line : lines_) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            // Only an item without a cross size of its own is stretched. In a line of 100 with
            // margins of 10 it becomes 90, unless its limits say otherwise.
            if (item.align == AlignSelf::Stretch && !item.style_cross) {
                item.cross = std::max(item.pb_cross, layout::clamp_size(line.cross - item.margin_cross,
                                                                        item.min_cross, item.max_cross));
            }
        }
    }
    if (!perform_) {
        return;
    }
    // Percentages inside the items refer to the container's final size.
    const float final_inner_width = is_row_ ? inner_main_ : inner_cross_;
    const float final_inner_height = is_row_ ? inner_cross_ : inner_main_;
    for (Item& item : items_) {
        // Both sizes are imposed now, so the child takes them as given and lays out its own
        // content inside them.
        Input input = item_input(item, item.target, item.cross, AvailableSpace::definite(item.target),
                                 AvailableSpace::definite(item.cross));
        input.parent_width = final_inner_width;
        input.parent_height = final_inner_height;
        item.baseline = engine_.compute(item.node, input, true).baseline;
    }
}

// --- 9.5 and 9.6: positions ---------------------------------------------------------------------------

void FlexLayout::position_main(const Line& line) {
    const std::size_t count = line.end - line.begin;
    if (count == 0) {
        return;
    }
    // Gaps and margins are taken out first; what is left may be negative when the items could not
    // shrink enough.
    float used = main_gap_ * static_cast<float>(count - 1);
    for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items_[i].target + items_[i].margin_main;
    }
    float free = inner_main_ - used;
    // Auto margins take positive free space first, in equal shares; justify-content gets the rest.
    float share = 0;
    if (auto_margins_ && free > 0) {
        int auto_margins = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            auto_margins += (items_[i].auto_main_start ? 1 : 0) + (items_[i].auto_main_end ? 1 : 0);
        }
        if (auto_margins > 0) {
            // With 60 free and three auto margins on the line each gets 20, and justify-content
            // then has nothing to distribute.
            share = free / static_cast<float>(auto_margins);
            free = 0;
        }
    }
    const FreeSpace space = distribute_free_space(style_.justify_content, free, count);
    float position = space.offset;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        // Points at the item's box after its leading margin, while position advances by the full
        // outer size. An auto margin at the start moves this item and those after it, one at the
        // end just those after it.
        item.main_position = position + item.margin_main_start;
        position += item.target + item.margin_main + main_gap_ + space.between;
        if (share > 0) {
            const float start = item.auto_main_start ? share : 0;
            item.main_position += start;
            position += start + (item.auto_main_end ? share : 0);
        }
        // Measured from the far end instead: in 300 of room an item of 50 at position 0 lands at
        // 250. The running position stays unflipped for the next item.
        if (reverse_) {
            item.main_position = inner_main_ - item.main_position - item.target;
        }
    }
}

void FlexLayout::position_cross(const Line& line) {
    const bool wrap_reverse = style_.flex_wrap == FlexWrap::WrapReverse;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        const float outer = item.cross + item.margin_cross;
        // Negative when the item is taller than its line; End and Center then let it stick out.
        const float free = line.cross - outer;
        float position = item.margin_cross_start;
        if (auto_margins_ && (item.auto_cross_start || item.auto_cross_end)) {
            // Overflowing, the start one is 0 (only a single line can be smaller than an item, and
            // wrap-reverse always makes several).
            if (free > 0) {
                // Two auto margins centre the item, one at the start pushes it to the end, and one
                // at the end leaves it at the start.
                position += item.auto_cross_start ? (item.auto_cross_end ? free / 2 : free) : 0;
            }
        } else {
            switch (item.align) {
                case AlignSelf::End:
                    position = free + item.margin_cross_start;
                    break;
                case AlignSelf::Center:
                    position = free / 2 + item.margin_cross_start;
                    break;
                case AlignSelf::Baseline:
                    // Puts the item's baseline max_above below the line's start. The item with the
                    // greatest distance above lands exactly at its own top margin.
                    position = line.max_above - item.baseline.value_or(item.cross);
                    break;
                default:
                    break;
            }
        }
        item.cross_position = line.position + position;
        // Flips within the whole container, not within the line, so the order of the lines is
        // reversed together with the items.
        if (wrap_reverse) {
            item.cross_position = inner_cross_ - item.cross_position - item.cross;
        }
    }
}

void FlexLayout::place_items() {
    LayoutEngine::Node& container = engine_.nodes_[node_];
    float extent_x = 0;
    float extent_y = 0;
    for (const Item& item : items_) {
        LayoutEngine::Node& child = engine_.nodes_[item.node];
        Point location = is_row_ ? Point{pb_.left + item.main_position, pb_.top + item.cross_position}
                                 : Point{pb_.left + item.cross_position, pb_.top + item.main_position};
        // Earlier steps worked with exchanged sides, so one flip about the final width gives the
        // real x. It uses the child's laid-out width, so the child must have been laid out first.
        if (mirror_) {
            location.x = size_.width - location.x - child.size.width;
        }
        child.location = location;
        // The flipped x is a real coordinate, so the margins are exchanged back before the right
        // one is added.
        const layout::Sides physical =
            mirror_ ? layout::Sides{item.margin.top, item.margin.left, item.margin.bottom, item.margin.right}
                    : item.margin;
        extent_x = std::max(extent_x, location.x + child.size.width + physical.right);
        extent_y = std::max(extent_y, location.y + child.size.height + physical.bottom);
    }
    // The scrollable content reaches to the furthest child edge plus the end padding and border,
    // but is at least the container's own size. Absolute children do not add to it.
    const layout::Sides padding = layout::padding(style_, input_.parent_width, false);
    container.content_size = {std::max(size_.width, extent_x + padding.right + style_.border_right),
                              std::max(size_.height, extent_y + padding.bottom + style_.border_bottom)};
}

// --- Absolutely positioned children ---------------------------------------------------------------------

void FlexLayout::place_absolute_children() {
    // Absolute children resolve percentages and insets against the padding box, that is the
    // container without its borders. The inner size, without padding too, serves only for static
    // positions.
    const layout::Sides border = layout::border(style_, mirror_);
    const float padding_box_w = std::max(0.0f, size_.width - border.horizontal());
    const float padding_box_h = std::max(0.0f, size_.height - border.vertical());
    const float inner_w = std::max(0.0f, size_.width - pb_.horizontal());
    const float inner_h = std::max(0.0f, size_.height - pb_.vertical());
    for (const std::uint32_t index : absolute_) {
        LayoutEngine::Node& child = engine_.nodes_[index];
        const LayoutStyle& cs = child.style;
        const layout::Sides margin = layout::margins(cs, padding_box_w, child.direction, mirror_);
        std::optional<float> left = cs.left.resolve(padding_box_w);
        std::optional<float> right = cs.right.resolve(padding_box_w);
        // Exchanged like the margins, so the rest can work left to right and flip x at the end.
        // Where both insets compete, this makes the right one win in a right-to-left container.
        if (mirror_) {
            std::swap(left, right);
        }
        const std::optional<float> top = cs.top.resolve(padding_box_h);
        const std::optional<float> bottom = cs.bottom.resolve(padding_box_h);
        const auto min_w = cs.min_width.resolve(padding_box_w);
        const auto max_w = cs.max_width.resolve(padding_box_w);
        const auto min_h = cs.min_height.resolve(padding_box_h);
        const auto max_h = cs.max_height.resolve(padding_box_h);
        std::optional<float> width = layout::clamp_optional(cs.width.resolve(padding_box_w), min_w, max_w);
        // Insets on both sides fix an open width: in a padding box of 200 with left 20, right 30
        // and no margins it is 150.
        if (!width && left && right) {
            width = layout::clamp_size(std::max(0.0f, padding_box_w - *left - *right - margin.horizontal()),
                                       min_w, max_w);
        }
        std::optional<float> height = layout::clamp_optional(cs.height.resolve(padding_box_h), min_h, max_h);
        if (!height && top && bottom) {
            height = layout::clamp_size(std::max(0.0f, padding_box_h - *top - *bottom - margin.vertical()),
                                        min_h, max_h);
        }
        Input input;
        input.known_width = width;
        input.known_height = height;
        input.parent_width = padding_box_w;
        input.parent_height = padding_box_h;
        input.available_width = AvailableSpace::definite(
            std::max(0.0f, padding_box_w - left.value_or(0) - right.value_or(0) - margin.horizontal()));
        input.available_height = AvailableSpace::definite(
            std::max(0.0f, padding_box_h - top.value_or(0) - bottom.value_or(0) - margin.vertical()));
        // Measured first to find any size still open, then laid out with both sizes fixed.
        const Output measured = engine_.compute(index, input, false);
        input.known_width = measured.size.width;
        input.known_height = measured.size.height;
        const Output laid_out = engine_.compute(index, input, true);
        const Size size = laid_out.size;

        // Static position: where the child would go as the container's only item.
        const auto static_offset = [](int alignment, float space, float extent, float start_margin) {
            // alignment: 0 start, 1 centre, 2 end
            return alignment == 0   ? start_margin
                   : alignment == 1 ? (space - extent) / 2 + start_margin
                                    : space - extent + start_margin;
        };
        const auto justify_alignment = [&] {
            int a = style_.justify_content == JustifyContent::End      ? 2
                    : style_.justify_content == JustifyContent::Center ? 1
                                                                       : 0;
            // Reversal exchanges start (0) and end (2) and leaves the centre (1) where it is.
            if (reverse_ && a != 1) {
                a = 2 - a;
            }
            return a;
        };
        const auto align_alignment = [&] {
            // Uses the same step from AlignItems to AlignSelf as collect_items. Stretch and
            // baseline count as start here.
            const AlignSelf self = cs.align_self == AlignSelf::Auto
                                       ? static_cast<AlignSelf>(static_cast<int>(style_.align_items) + 1)
                                       : cs.align_self;
            int a = self == AlignSelf::End ? 2 : self == AlignSelf::Center ? 1 : 0;
            if (style_.flex_wrap == FlexWrap::WrapReverse && a != 1) {
                a = 2 - a;
            }
            return a;
        };
        const int horizontal = is_row_ ? justify_alignment() : align_alignment();
        const int vertical = is_row_ ? align_alignment() : justify_alignment();
        Point location;
        // An inset at the start has priority, so with a given width and both insets the other one
        // has no effect.
        if (left) {
            location.x = border.left + *left + margin.left;
        } else if (right) {
            location.x = size_.width - border.right - *right - margin.right - size.width;
        } else {
            location.x = pb_.left + static_offset(horizontal, inner_w, size.width + margin.horizontal(),
                                                  horizontal == 2 ? margin.left : margin.left);
        }
        // The vertical axis follows the same rules but is not mirrored, since direction affects
        // only x.
        if (top) {
            location.y = border.top + *top + margin.top;
        } else if (bottom) {
            location.y = size_.height - border.bottom - *bottom - margin.bottom - size.height;
        } else {
            location.y =
                pb_.top + static_offset(vertical, inner_h, size.height + margin.vertical(), margin.top);
        }
        if (mirror_) {
            location.x = size_.width - location.x - size.width;
        }
        child.location = location;
    }
}

std::optional<float> FlexLayout::first_baseline() const {
    // No items means no baseline to offer, and the caller has to use its own fallback, as this
    // class does with value_or.
    if (items_.empty()) {
        return std::nullopt;
    }
    const Line& line = lines_.front();
    if (is_row_) {
        // In a row the first baseline-aligned item of the first line speaks for the container; if
        // there is none, the line's first item does.
        const Item* chosen = &items_[line.begin];
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (items_[i].align == AlignSelf::Baseline) {
                chosen = &items_[i];
                break;
            }
        }
        // An item without a baseline contributes its bottom edge: at cross position 5 with height
        // 20 and a top edge of 10, the result is 35.
        return pb_.top + chosen->cross_position + chosen->baseline.value_or(chosen->cross);
    }
    const Item& first = items_.front();
    // In a column the items stack along y, so the main position and main size take the place of
    // the cross ones.
    return pb_.top + first.main_position + first.baseline.value_or(first.target);
}

}  // namespace ui
