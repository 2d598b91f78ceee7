#pragma once

// Private to the layout engine: one run of the flex algorithm for one container.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/core/contract.hpp"
#include "ui/layout/layout_box.hpp"
#include "ui/layout/layout_engine.hpp"

namespace ui {

namespace layout {

struct FlexItem {
    std::uint32_t node = 0;
    const LayoutStyle* style = nullptr;
    Direction direction = Direction::LeftToRight;
    layout::Sides margin;
    float margin_main_start = 0;  // the margin on the main-start side
    float margin_main = 0;        // both main-axis margins
    float margin_cross_start = 0;
    float margin_cross = 0;
    // Auto margins: 0 in `margin`, they take the free space left when the items are placed.
    bool auto_main_start = false;
    bool auto_main_end = false;
    bool auto_cross_start = false;
    bool auto_cross_end = false;
    float pb_main = 0;
    float pb_cross = 0;
    std::optional<float> min_main, max_main, min_cross, max_cross;
    std::optional<float> style_cross;  // a definite cross size from the item's style
    AlignSelf align = AlignSelf::Stretch;
    float base = 0;
    float hypothetical = 0;
    float target = 0;
    bool frozen = false;
    float cross = 0;
    float violation = 0;
    bool content_measured = false;     // `base` is the item's max-content main size
    std::optional<float> known_cross;  // the cross size its content was measured with
    std::optional<float> baseline;
    float main_position = 0;
    float cross_position = 0;
};
struct FlexLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross = 0;
    float position = 0;
    float max_above = 0;  // for baseline alignment: the largest margin-top-to-baseline distance
};

// The stacks that the runs of one layout share (see ScratchList).
struct FlexScratch {
    std::vector<FlexItem> items;
    std::vector<std::uint32_t> absolute;
    std::vector<FlexLine> lines;
    void reserve(std::size_t nodes) {
        items.reserve(nodes + 1);
        absolute.reserve(nodes + 1);
        lines.reserve(nodes + 1);
    }
};

}  // namespace layout

// A list that lives on a stack shared by the nested runs of one layout: a run pushes its entries
// before the runs it starts and drops them when it ends, so the stack never holds more than the
// tree's node count, and its storage (reserved for that) never moves.
template <class T>
class ScratchList {
  public:
    explicit ScratchList(std::vector<T>& pool) : pool_(pool), start_(pool.size()) {}
    ~ScratchList() { pool_.resize(start_); }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    void push_back(T value) { emplace_back() = std::move(value); }
    // A new entry, filled in place.
    T& emplace_back() {
        expect(pool_.size() == start_ + size_ && pool_.size() < pool_.capacity(),
               "a layout scratch list was pushed out of turn");
        ++size_;
        return pool_.emplace_back();
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return pool_[start_ + i]; }
    const T& operator[](std::size_t i) const { return pool_[start_ + i]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T* begin() { return pool_.data() + start_; }
    T* end() { return begin() + size_; }
    const T* begin() const { return pool_.data() + start_; }
    const T* end() const { return begin() + size_; }

  private:
    std::vector<T>& pool_;
    std::size_t start_;
    std::size_t size_ = 0;
};

class FlexLayout {
  public:
    using Input = LayoutEngine::Input;
    using Output = LayoutEngine::Output;

    FlexLayout(LayoutEngine& engine, std::uint32_t node, const Input& input, bool perform);
    Output run();

  private:
    using Item = layout::FlexItem;
    using Line = layout::FlexLine;

    // --- Axes ---------------------------------------------------------------------------------
    float main_of(Size size) const { return is_row_ ? size.width : size.height; }
    float cross_of(Size size) const { return is_row_ ? size.height : size.width; }
    Input item_input(const Item& item, std::optional<float> main, std::optional<float> cross,
                     AvailableSpace available_main, AvailableSpace available_cross) const;
    AvailableSpace cross_space_for(const Item& item) const;

    // --- Steps --------------------------------------------------------------------------------
    void collect_items();
    // Sets the item's auto-margin flags on the flex axes (an item whose style has one).
    void mark_auto_margins(Item& item, bool wrap_reverse);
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

    LayoutEngine& engine_;
    std::uint32_t node_;
    Input input_;
    bool perform_;
    const LayoutStyle& style_;
    Direction direction_;
    bool mirror_;
    bool is_row_;
    bool reverse_;
    bool auto_margins_ = false;  // some item has an auto margin (most containers: none)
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
    float inner_main_ = 0;
    float inner_cross_ = 0;
    Size size_;  // the container's border box, once decided
    ScratchList<Item> items_;
    ScratchList<std::uint32_t> absolute_;
    ScratchList<Line> lines_;
};

}  // namespace ui
