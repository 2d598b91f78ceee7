/*
 * Holds the state and the steps of laying out one container with the flex algorithm. The
 * constructor takes the node and its input, and run() returns the output. Most steps take no
 * arguments and return nothing: they pass their results on through the members, above all the
 * items and the lines, so a step relies on the ones that ran before it. Sizes are kept per main
 * and cross axis, which lets one set of steps serve rows and columns.
 */
#pragma once

// Private to the layout engine: one run of the flex algorithm for one container.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/layout_box.hpp"
#include "ui/layout_engine.hpp"

namespace ui {

class FlexLayout {
  public:
    using Input = LayoutEngine::Input;
    using Output = LayoutEngine::Output;

    FlexLayout(LayoutEngine& engine, std::uint32_t node, const Input& input, bool perform);
    Output run();

  private:
    struct Item {
        std::uint32_t node = 0;
        const Style* style = nullptr;
        Direction direction = Direction::LeftToRight;
        layout::Sides margin;
        float margin_main_start = 0;  // the margin on the main-start side
        float margin_main = 0;        // both main-axis margins
        float margin_cross_start = 0;
        float margin_cross = 0;
        float pb_main = 0;
        float pb_cross = 0;
        // Optional, so that a missing limit stays distinct from a limit of 0.
        std::optional<float> min_main, max_main, min_cross, max_cross;
        std::optional<float> style_cross;  // a definite cross size from the item's style
        AlignSelf align = AlignSelf::Stretch;
        float base = 0;
        // In the flexbox algorithm this is the base size clamped to the limits: a base of 50 with
        // a minimum of 80 gives 80.
        float hypothetical = 0;
        float target = 0;
        // In the flexbox algorithm a frozen item keeps its target size while the remaining free
        // space is shared among the others.
        bool frozen = false;
        float cross = 0;
        std::optional<float> baseline;
        float main_position = 0;
        float cross_position = 0;
    };
    struct Line {
        // Positions rather than pointers, so they stay meaningful if the vector they index
        // reallocates.
        std::size_t begin = 0;
        std::size_t end = 0;
        float cross = 0;
        float position = 0;
        float max_above = 0;  // for baseline alignment: the largest margin-top-to-baseline distance
    };

    // --- Axes ---------------------------------------------------------------------------------
    float main_of(Size size) const { return is_row_ ? size.width : size.height; }
    // A size of 30 by 10 has a cross size of 10 in a row and 30 in a column.
    float cross_of(Size size) const { return is_row_ ? size.height : size.width; }
    Input item_input(const Item& item, std::optional<float> main, std::optional<float> cross,
                     AvailableSpace available_main, AvailableSpace available_cross) const;
    AvailableSpace cross_space_for(const Item& item) const;

    // --- Steps --------------------------------------------------------------------------------
    void collect_items();
    void determine_base_sizes();
    std::optional<float> automatic_min_main(const Item& item);
    void determine_inner_main();
    void collect_lines();
    void resolve_flexible_lengths(Line& line);
    void determine_cross_sizes();
    void determine_line_cross_sizes();
    void align_content();
    void stretch_and_lay_out_items();
    void position_main(const Line& line);
    void position_cross(const Line& line);
    void place_items();
    void place_absolute_children();
    std::optional<float> first_baseline() const;

    // The engine and the style are held by reference and must outlive this object; the input is a
    // copy.
    LayoutEngine& engine_;
    std::uint32_t node_;
    Input input_;
    bool perform_;
    // Members are initialised in declaration order, so the engine and the node are ready before
    // this reference is bound.
    const Style& style_;
    Direction direction_;
    bool mirror_;
    bool is_row_;
    bool reverse_;
    layout::Sides pb_;
    std::optional<float> width_;  // the container's border box, when decided
    std::optional<float> height_;
    std::optional<float> inner_width_;  // definite content-box sizes
    std::optional<float> inner_height_;
    AvailableSpace available_inner_width_;
    AvailableSpace available_inner_height_;
    std::optional<float> min_width_, max_width_, min_height_, max_height_;
    float main_gap_ = 0;
    float cross_gap_ = 0;
    // Plain numbers starting at 0, unlike the optional sizes above, so they cannot tell "not
    // decided yet" from zero.
    float inner_main_ = 0;
    float inner_cross_ = 0;
    Size size_;  // the container's border box, once decided
    std::vector<Item> items_;
    std::vector<std::uint32_t> absolute_;
    std::vector<Line> lines_;
};

}  // namespace ui
