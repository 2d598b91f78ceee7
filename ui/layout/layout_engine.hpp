#pragma once

// ui::LayoutEngine: our flexbox layout, following CSS Flexbox for the properties of style.hpp.
//
// Each frame the element tree requests one node per element, children before their parent
// (`request_layout`, `request_measured_layout` for leaves that measure their content, such as text).
// `compute_layout` then sizes and places every node under a root, and `bounds` reads a node's
// border box in the root's coordinates. Nodes live until `clear`, at the start of the next frame.
//
// Sizing follows CSS with box-sizing border-box: the flex base size and hypothetical main size,
// lines, the resolution of flexible lengths with min/max clamping and freezing (an item's automatic
// minimum size is its min-content size unless it clips), cross sizes with stretch and baseline
// alignment, auto margins on both axes (they take the positive free space before justify-content
// and cross alignment, and turn off stretch and baseline), justify-content and align-content, gaps,
// reverse directions, and absolutely positioned children placed in the padding box by their insets
// (or at their static position; their auto margins count as 0). A right-to-left container lays its
// children out mirrored.
//
// Results are cached per node for the inputs it was sized with, so nested content is measured once
// per distinct question. A pass begun with `begin_pass` keeps those results from the last pass for
// every node that is requested as it was then (see begin_pass), so laying out a tree that changed
// little, or not at all, recomputes only the nodes that changed and their ancestors.

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/style/style.hpp"

namespace ui {

struct LayoutId {
    std::uint32_t value = std::numeric_limits<std::uint32_t>::max();
    constexpr bool operator==(const LayoutId&) const = default;
    constexpr bool is_valid() const { return value != std::numeric_limits<std::uint32_t>::max(); }
};

// The space a node may take on one axis: a definite number of pixels, or its min- or max-content.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;
    bool operator==(const AvailableSpace&) const = default;
    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    constexpr bool is_definite() const { return kind == Kind::Definite; }
    constexpr std::optional<float> definite_value() const {
        return kind == Kind::Definite ? std::optional<float>(value) : std::nullopt;
    }
};

// What a measured leaf is asked: its content-box size on the axes already decided, and the space
// available to its content on the others. Answers its content-box size and, for text, the offset of
// its first baseline from the content box's top.
struct MeasureRequest {
    std::optional<float> known_width;
    std::optional<float> known_height;
    AvailableSpace available_width;
    AvailableSpace available_height;
};
struct Measured {
    Size size;
    std::optional<float> baseline;
};

// What a measure's answers depend on, written as words. The engine keeps the words of every
// measured node from one pass to the next, so it can tell that a leaf answers as the last pass's did
// without that pass's measure having to live on: an element may replace its children while laid out
// again. A pointer written must point to something that outlives the next pass (as the text cache
// keeps every line the last frame used), so that one address in two passes is one thing.
class MeasureKey {
  public:
    void add(std::uint64_t word) { words_->push_back(word); }
    void add(float value) { add(std::uint64_t{std::bit_cast<std::uint32_t>(value)}); }
    void add(const void* pointer) { add(std::uint64_t{reinterpret_cast<std::uintptr_t>(pointer)}); }

  private:
    friend class LayoutEngine;
    explicit MeasureKey(std::vector<std::uint64_t>& words) : words_(&words) {}
    std::vector<std::uint64_t>* words_;
};

class LayoutMeasure {
  public:
    virtual Measured measure(const MeasureRequest& request) = 0;
    // Whether the answers never depend on `available_height` (lets layout share them).
    virtual bool ignores_available_height() const { return false; }
    // Writes what every answer depends on and says yes; a node whose measure writes the words it
    // wrote in the engine's last pass keeps its results from that pass (LayoutEngine::begin_pass).
    // The default says no: such a node is measured afresh each pass.
    virtual bool write_key(MeasureKey& key) const {
        (void)key;
        return false;
    }

  protected:
    ~LayoutMeasure() = default;
};

namespace layout {
struct FlexScratch;
}

// What layout reads of a style, kept beside the node (the element's own Style lies elsewhere in
// memory, and layout visits each node several times).
struct LayoutStyle {
#define UI_LAYOUT_STYLE_FIELDS(X)                                                                            \
    X(BoxDisplay, display)                                                                                   \
    X(Position, position)                                                                                    \
    X(Direction, direction)                                                                                  \
    X(FlexDirection, flex_direction)                                                                         \
    X(FlexWrap, flex_wrap) X(float, flex_grow) X(float, flex_shrink) X(Length, flex_basis)                   \
        X(AlignItems, align_items) X(AlignSelf, align_self) X(AlignContent, align_content)                   \
            X(JustifyContent, justify_content) X(Length, width) X(Length, height) X(Length, min_width)       \
                X(Length, min_height) X(Length, max_width) X(Length, max_height) X(Length, padding_top)      \
                    X(Length, padding_right) X(Length, padding_bottom) X(Length, padding_left)               \
                        X(Length, margin_top) X(Length, margin_right) X(Length, margin_bottom)               \
                            X(Length, margin_left) X(std::optional<Length>, margin_inline_start)             \
                                X(std::optional<Length>, margin_inline_end) X(float, border_top)             \
                                    X(float, border_right) X(float, border_bottom) X(float, border_left)     \
                                        X(Length, top) X(Length, right) X(Length, bottom) X(Length, left)    \
                                            X(Length, column_gap) X(Length, row_gap) X(Overflow, overflow_x) \
                                                X(Overflow, overflow_y) X(bool, snap_children_to_pixels)
#define UI_LAYOUT_STYLE_FIELD(type, name) type name{};
    UI_LAYOUT_STYLE_FIELDS(UI_LAYOUT_STYLE_FIELD)
#undef UI_LAYOUT_STYLE_FIELD
    static LayoutStyle of(const Style& style);
};

class LayoutEngine {
  public:
    LayoutEngine();
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Forgets every node: the next requests make a tree afresh.
    void clear();
    // Starts a pass over a tree like the last one. A node requested at the place (the order of
    // requests) of one of the last pass, with the same layout style and the same children, each of
    // them kept, and for a measured leaf a measure that answers like the one it had then, is kept:
    // it keeps its cached sizes, its layout and its children's places, so that only changed nodes
    // and their ancestors are computed again. The last pass's measures need not live on: their
    // keys are kept.
    void begin_pass();

    LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
    // A leaf sized by `measure` (which must live until the layout is computed).
    LayoutId request_measured_layout(const Style& style, LayoutMeasure& measure);

    // Lays out the tree under `root` in a viewport of `available` pixels: the root takes the
    // width of the viewport unless its style sets one, and the height of its content unless its
    // style sets one. Percentages of the root refer to the viewport. The children of a node that
    // snaps them are placed on whole pixels of `scale_factor`.
    void compute_layout(LayoutId root, Size available, Direction direction = Direction::LeftToRight,
                        float scale_factor = 1);

    // The node's border box from the viewport's origin (the root sits at its margins).
    Bounds bounds(LayoutId id) const;
    // Relative to the node's parent's border box.
    Bounds local_bounds(LayoutId id) const;
    // The first baseline, from the border box's top, if the node has one.
    std::optional<float> baseline(LayoutId id) const;
    // The extent of the node's content (children's margin boxes and its padding) from its border
    // box's origin: larger than its size when the content overflows.
    Size content_size(LayoutId id) const;
    std::size_t node_count() const { return requested_; }
    // Whether the node kept its results from the last pass (see begin_pass).
    bool kept(LayoutId id) const { return id.value < requested_ && nodes_[id.value].kept; }

  private:
    struct Input {
        std::optional<float> known_width;
        std::optional<float> known_height;
        std::optional<float> parent_width;  // the containing block, for percentages
        std::optional<float> parent_height;
        AvailableSpace available_width;
        AvailableSpace available_height;
        // Size the content: the node's own width and height are taken as auto (the content size
        // suggestion of an automatic minimum size).
        bool content_sizing = false;
        // Leave the node's own min and max on that axis out: a flex base size measured from the
        // content is not clamped (the hypothetical main size is).
        bool unclamped_width = false;
        bool unclamped_height = false;
        bool operator==(const Input&) const = default;
    };
    struct Output {
        Size size;
        std::optional<float> baseline;
    };
    struct CacheEntry {
        Input input;
        Output output;
        bool valid = false;
    };
    struct Node {
        LayoutStyle style;
        LayoutMeasure* measure = nullptr;  // this pass's; a node of the last pass may hold a dead one
        std::uint32_t first_key = 0;       // its measure's key in measure_keys_
        std::uint32_t key_size = 0;
        bool keyed = false;
        std::uint32_t first_child = 0;
        std::uint32_t child_count = 0;
        std::uint32_t parent = std::numeric_limits<std::uint32_t>::max();
        Direction direction = Direction::LeftToRight;  // resolved during compute
        // Whether its own sizes resolve against the containing block (percentages).
        bool uses_parent_size = false;
        // Whether its size never depends on the height available to it.
        bool ignores_available_height = true;
        // Results of the last layout pass.
        Point location;
        Size size;
        std::optional<float> baseline;
        Size content_size;
        Point absolute;
        // Cache: sizes for the last few inputs, and the input of the last layout pass.
        std::array<CacheEntry, 4> sizes;
        std::uint8_t next_size_slot = 0;
        CacheEntry layout;
        // Requested as in the last pass: the cache above still answers for it.
        bool kept = false;
        void forget_results() {
            for (CacheEntry& entry : sizes) {
                entry.valid = false;
            }
            layout.valid = false;
        }
    };

    friend class FlexLayout;

    // A node made afresh at the next place, whatever the last pass had there.
    LayoutId add_node(const Style& style, std::span<const LayoutId> children);
    // Keeps the last pass's node at `index` for the request when it answers for it (see begin_pass).
    bool keep(std::uint32_t index, const Style& style, std::span<const LayoutId> children,
              LayoutMeasure* measure, std::uint32_t first_key = 0, std::uint32_t key_size = 0);
    // A node's direction, inherited or its own: results laid out in another direction are forgotten.
    static void set_direction(Node& node, Direction direction) {
        if (node.direction != direction) [[unlikely]] {
            node.direction = direction;
            node.forget_results();
        }
    }
    Output compute(std::uint32_t node, const Input& input, bool perform);
    Output compute_leaf(Node& node, const Input& input);
    void hide(std::uint32_t node);
    std::span<const std::uint32_t> children(const Node& node) const {
        return {child_ids_.data() + node.first_child, node.child_count};
    }

    std::vector<Node> nodes_;  // the first requested_ are this pass's; the rest, the last pass's
    std::uint32_t requested_ = 0;
    std::vector<std::uint32_t> child_ids_;
    std::vector<std::uint32_t> last_child_ids_;  // the last pass's, for begin_pass's comparisons
    std::vector<std::uint64_t> measure_keys_;    // this pass's measured nodes' keys
    std::vector<std::uint64_t> last_measure_keys_;
    std::unique_ptr<layout::FlexScratch> scratch_;
    std::vector<std::uint32_t> walk_;
};

}  // namespace ui
