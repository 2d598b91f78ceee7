/*
 * Turns a frame's node requests into sized and placed boxes. Requests fill a flat array, children
 * before parents, and each one either takes over the node the last pass had at the same index or
 * builds a new one there. compute_layout then settles the root's size and calls compute, which
 * answers from the node's cache, sizes a leaf, or starts a FlexLayout run for a node with
 * children. A final walk adds parent-relative locations up into viewport coordinates. Reuse
 * depends on the order of calls: begin_pass, the requests, compute_layout, then the getters.
 */
#include "ui/layout/layout_engine.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "ui/core/contract.hpp"
#include "ui/layout/flex_layout.hpp"
#include "ui/layout/layout_box.hpp"

namespace ui {

// Copies through the same field list that declares LayoutStyle and that `keep` compares, so a
// field added to the list is copied and compared without further edits.
LayoutStyle LayoutStyle::of(const Style& style) {
    LayoutStyle layout;
#define UI_COPY_FIELD(type, name) layout.name = style.name;
    UI_LAYOUT_STYLE_FIELDS(UI_COPY_FIELD)
#undef UI_COPY_FIELD
    return layout;
}

// Constructor and destructor are defined here because the header only forward-declares
// FlexScratch, and the unique_ptr needs the complete type to destroy it.
LayoutEngine::LayoutEngine() : scratch_(std::make_unique<layout::FlexScratch>()) {}

LayoutEngine::~LayoutEngine() = default;

// With nodes_ empty no index can match in the next requests, so every node is built afresh even if
// the tree is the same.
void LayoutEngine::clear() {
    nodes_.clear();
    requested_ = 0;
    child_ids_.clear();
    last_child_ids_.clear();
    measure_keys_.clear();
    last_measure_keys_.clear();
}

void LayoutEngine::begin_pass() {
    // Must come before requested_ is reset: it cuts off nodes left from an earlier, longer pass,
    // whose first_child and first_key do not refer to the lists swapped below.
    nodes_.resize(requested_);
    requested_ = 0;
    // The old nodes' first_child and first_key now index the `last_` lists, while this pass fills
    // the emptied ones. Swapping also reuses the storage of both.
    std::swap(child_ids_, last_child_ids_);
    child_ids_.clear();
    std::swap(measure_keys_, last_measure_keys_);
    measure_keys_.clear();
}

// Flattened: this runs for every node of every frame, and a call to add_node costs it a few percent.
[[gnu::flatten]] LayoutId LayoutEngine::request_layout(const Style& style,
                                                       std::span<const LayoutId> children) {
    const std::uint32_t index = requested_;
    // The last pass's node at this place (see begin_pass).
    if (index < nodes_.size() && keep(index, style, children, nullptr)) {
        return LayoutId{index};
    }
    // Reached for a place beyond the last pass's nodes as well as for a node that changed; a
    // failed `keep` has not advanced requested_, so add_node uses the same index.
    return add_node(style, children);
}

LayoutId LayoutEngine::add_node(const Style& style, std::span<const LayoutId> children) {
    const std::uint32_t index = requested_;
    if (index < nodes_.size()) {
        // Assigning a whole new Node clears the caches, the parent and `kept`; the cleared `kept`
        // is what makes this node's parent fail its own `keep`.
        nodes_[index] = Node();
    } else {
        // Built in place: a node is large, and a frame requests thousands.
        nodes_.emplace_back();
    }
    ++requested_;
    Node& node = nodes_[index];
    node.style = LayoutStyle::of(style);
    const LayoutStyle& ls = node.style;
    // Tells compute whether the parent's size belongs to the question. Margins are not listed
    // because they don't enter the node's own border box.
    node.uses_parent_size = ls.width.is_percent() || ls.height.is_percent() || ls.min_width.is_percent() ||
                            ls.min_height.is_percent() || ls.max_width.is_percent() ||
                            ls.max_height.is_percent() || ls.padding_top.is_percent() ||
                            ls.padding_right.is_percent() || ls.padding_bottom.is_percent() ||
                            ls.padding_left.is_percent();
    // A plain leaf is sized by its style alone; a row hands the height available to it only to its
    // children, as theirs; a column sizes its own main axis by it.
    node.ignores_available_height = children.empty() || ls.flex_direction == FlexDirection::Row ||
                                    ls.flex_direction == FlexDirection::RowReverse;
    // The children's indices go into child_ids_ as one unbroken run, so a start and a count are
    // enough for `children` to return them as a span.
    node.first_child = static_cast<std::uint32_t>(child_ids_.size());
    node.child_count = static_cast<std::uint32_t>(children.size());
    for (const LayoutId child : children) {
        // Children with smaller indices rule out cycles, and the unset parent checked next rules
        // out sharing, so the walks down from a root meet each node once.
        expect(child.value < index, "a layout node's child was requested after the node");
        expect(nodes_[child.value].parent == std::numeric_limits<std::uint32_t>::max(),
               "a layout node was given to two parents");
        nodes_[child.value].parent = index;
        // One child that depends on the available height makes this node depend on it too: a row
        // with a non-empty column inside gets false, although a row alone would get true.
        node.ignores_available_height =
            node.ignores_available_height && nodes_[child.value].ignores_available_height;
        child_ids_.push_back(child.value);
    }
    return LayoutId{index};
}

// The key is written before the decision to keep, because `keep` compares it with the old one, and
// it stays in measure_keys_ either way for the next pass to compare against.
LayoutId LayoutEngine::request_measured_layout(const Style& style, LayoutMeasure& measure) {
    const auto first_key = static_cast<std::uint32_t>(measure_keys_.size());
    MeasureKey key(measure_keys_);
    key.add(&typeid(measure));  // two kinds of measure never answer alike
    const bool keyed = measure.write_key(key);
    if (!keyed) {
        // Drops the type word and anything write_key added before it said no, so key_size comes
        // out as 0.
        measure_keys_.resize(first_key);
    }
    const auto key_size = static_cast<std::uint32_t>(measure_keys_.size() - first_key);
    if (keyed && requested_ < nodes_.size() && keep(requested_, style, {}, &measure, first_key, key_size)) {
        // `keep` has already advanced requested_, so the node it kept is the one before.
        return LayoutId{requested_ - 1};
    }
    // Made afresh: a plain leaf of the last pass at this place must not be kept for it.
    const LayoutId id = add_node(style, {});
    Node& node = nodes_[id.value];
    node.measure = &measure;
    node.first_key = first_key;
    node.key_size = key_size;
    node.keyed = keyed;
    // Replaces the true that add_node sets for a childless node: here the measure decides whether
    // height matters.
    node.ignores_available_height = measure.ignores_available_height();
    return id;
}

// Every test comes before the first write, since the tests read the last pass's first_key and
// first_child, which are overwritten on success. A false return leaves the node as it was, for
// add_node to replace.
bool LayoutEngine::keep(std::uint32_t index, const Style& style, std::span<const LayoutId> children,
                        LayoutMeasure* measure, std::uint32_t first_key, std::uint32_t key_size) {
    Node& last = nodes_[index];
    if (last.child_count != children.size() || (last.measure == nullptr) != (measure == nullptr)) {
        return false;
    }
    if (measure != nullptr) {
        if (!last.keyed || last.key_size != key_size) {
            return false;
        }
        // The new words are in this pass's list and the old ones in the last pass's, each with its
        // own offset: the same leaf may start elsewhere if earlier keys grew or shrank.
        const std::uint64_t* words = measure_keys_.data() + first_key;
        if (!std::equal(words, words + key_size, last_measure_keys_.data() + last.first_key)) {
            return false;
        }
    }
    // Requiring each child to be kept carries a change upwards: a changed leaf is not kept, so
    // neither is its parent, nor any ancestor up to the root, while unchanged siblings keep their
    // caches.
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A child from later in the pass is no child to keep; add_node stops on it.
        if (children[i].value >= index || last_child_ids_[last.first_child + i] != children[i].value ||
            !nodes_[children[i].value].kept) {
            return false;
        }
    }
// Expands to one chain of comparisons over the field list. The flags derived from the style and
// children need no update on success, as their sources are equal.
#define UI_SAME_FIELD(type, name) &&last.style.name == style.name
    const bool same_style = true UI_LAYOUT_STYLE_FIELDS(UI_SAME_FIELD);
#undef UI_SAME_FIELD
    if (!same_style) {
        return false;
    }
    ++requested_;
    last.measure = measure;
    last.first_key = first_key;
    // The parent still set here is the last pass's; without the reset, the new parent's check
    // would report two parents.
    last.parent = std::numeric_limits<std::uint32_t>::max();
    last.kept = true;
    last.first_child = static_cast<std::uint32_t>(child_ids_.size());
    for (const LayoutId child : children) {
        expect(nodes_[child.value].parent == std::numeric_limits<std::uint32_t>::max(),
               "a layout node was given to two parents");
        nodes_[child.value].parent = index;
        child_ids_.push_back(child.value);
    }
    return true;
}

// Needs the whole tree requested first. It can be called again with another size or direction:
// caches answer where the input is unchanged, and the coordinates are worked out anew.
void LayoutEngine::compute_layout(LayoutId root, Size available, Direction direction, float scale_factor) {
    expect(root.value < requested_, "compute_layout: no such layout node");
    Node& node = nodes_[root.value];
    const LayoutStyle& style = node.style;
    Direction resolved = style.direction == Direction::Inherit ? direction : style.direction;
    if (resolved == Direction::Inherit) {
        resolved = Direction::LeftToRight;
    }
    // Must precede compute: if the direction differs from the one the node was last laid out in,
    // its cached results are dropped here.
    set_direction(node, resolved);
    // The root is a block: it fills the viewport's width unless it sets one; its height is its
    // content's unless it sets one.
    const auto min_w = style.min_width.resolve(available.width);
    const auto max_w = style.max_width.resolve(available.width);
    const auto min_h = style.min_height.resolve(available.height);
    const auto max_h = style.max_height.resolve(available.height);
    // Its margins place it in the viewport.
    const layout::Sides margin = layout::margins(style, available.width, node.direction, false);
    Input input;
    input.parent_width = available.width;
    input.parent_height = available.height;
    // Margins reduce only the automatic width. In an 800 pixel viewport with side margins of 20
    // the root gets 760, and a max_width of 600 then makes it 600; min is applied last, so it wins
    // over a smaller max.
    input.known_width = layout::clamp_size(
        style.width.resolve(available.width).value_or(std::max(0.0f, available.width - margin.horizontal())),
        min_w, max_w);
    input.known_height = layout::clamp_optional(style.height.resolve(available.height), min_h, max_h);
    input.available_width = AvailableSpace::definite(*input.known_width);
    input.available_height =
        input.known_height ? AvailableSpace::definite(*input.known_height) : AvailableSpace::max_content();
    // Has to happen before compute: the runs push onto these shared stacks while holding
    // references into them, and ScratchList refuses to grow past the reserved capacity.
    scratch_->reserve(requested_);
    compute(root.value, input, true);
    // Set after compute, because hiding a root with display None resets its location.
    node.location = {margin.left, margin.top};
    // Coordinates from the viewport's origin, top down.
    node.absolute = node.location;
    // Runs on every call, even when compute answered from the cache, because a kept subtree may
    // have moved with an ancestor. A parent's absolute position is final before its children are
    // popped. walk_ is a member so its storage is reused.
    std::vector<std::uint32_t>& stack = walk_;
    stack.assign(1, root.value);
    while (!stack.empty()) {
        const std::uint32_t parent = stack.back();
        stack.pop_back();
        for (const std::uint32_t child : children(nodes_[parent])) {
            Point at = nodes_[parent].absolute + nodes_[child].location;
            if (nodes_[parent].style.snap_children_to_pixels) [[unlikely]] {
                // Rounds the viewport position, not the local one: at scale 1.5, x = 10.5 is 15.75
                // device pixels, becomes 16, and gives about 10.67. Descendants build on the
                // snapped value, while `location` and the size stay unrounded. scale_factor must
                // not be 0 here.
                at = {std::round(at.x * scale_factor) / scale_factor,
                      std::round(at.y * scale_factor) / scale_factor};
            }
            nodes_[child].absolute = at;
            stack.push_back(child);
        }
    }
}

Bounds LayoutEngine::bounds(LayoutId id) const {
    expect(id.value < requested_, "layout bounds of a node that does not exist");
    const Node& node = nodes_[id.value];
    return {node.absolute, node.size};
}

// Uses the location before any pixel snapping, so it can differ slightly from the difference of
// two `bounds`.
Bounds LayoutEngine::local_bounds(LayoutId id) const {
    expect(id.value < requested_, "layout bounds of a node that does not exist");
    const Node& node = nodes_[id.value];
    return {node.location, node.size};
}

std::optional<float> LayoutEngine::baseline(LayoutId id) const {
    expect(id.value < requested_, "the baseline of a node that does not exist");
    return nodes_[id.value].baseline;
}

Size LayoutEngine::content_size(LayoutId id) const {
    expect(id.value < requested_, "the content size of a node that does not exist");
    return nodes_[id.value].content_size;
}

// With `perform` false only the size is wanted and the node's stored results are left alone; with
// it true, they are written too.
LayoutEngine::Output LayoutEngine::compute(std::uint32_t index, const Input& given, bool perform) {
    Node& node = nodes_[index];
    // The containing block only matters to a node through its own percentages: without any, the
    // questions that differ in it alone share their answers. (Compared field by field: the question
    // was written just before, and copying it whole first stalls.)
    const auto answers = [&](const CacheEntry& entry) {
        const Input& kept = entry.input;
        return entry.valid && kept.known_width == given.known_width &&
               kept.known_height == given.known_height && kept.available_width == given.available_width &&
               kept.content_sizing == given.content_sizing && kept.unclamped_width == given.unclamped_width &&
               kept.unclamped_height == given.unclamped_height &&
               (node.ignores_available_height || kept.available_height == given.available_height) &&
               (!node.uses_parent_size ||
                (kept.parent_width == given.parent_width && kept.parent_height == given.parent_height));
    };
    // The last full layout answers both kinds of question: its size is valid, and the results it
    // stored on the node still stand.
    if (answers(node.layout)) {
        return node.layout.output;
    }
    // The entries in `sizes` come from runs that placed nothing, so they can't stand in for a full
    // layout.
    if (!perform) {
        for (const CacheEntry& entry : node.sizes) {
            if (answers(entry)) {
                return entry.output;
            }
        }
    }
    Input input = given;
    // Clears the fields that `answers` skips, so the result can't depend on a value that a later
    // matching question might have different.
    if (!node.uses_parent_size) {
        input.parent_width.reset();
        input.parent_height.reset();
    }
    if (node.ignores_available_height) {
        input.available_height = AvailableSpace::max_content();
    }
    const LayoutStyle& style = node.style;
    Output output;
    if (style.display == BoxDisplay::None) {
        if (perform) {
            hide(index);
        }
    } else if (node.child_count == 0) {
        output = compute_leaf(node, input);
        if (perform) {
            node.content_size = output.size;
        }
    } else {
        output = FlexLayout(*this, index, input, perform).run();
    }
    if (perform) {
        node.size = output.size;
        node.baseline = output.baseline;
        node.layout = {input, output, true};
    } else {
        // The slots are used in rotation: with four of them, the fifth new question overwrites the
        // first.
        node.sizes[node.next_size_slot] = {input, output, true};
        node.next_size_slot = static_cast<std::uint8_t>((node.next_size_slot + 1) % node.sizes.size());
    }
    return output;
}

// Each axis is settled in order: a size the caller already decided, taken without clamping; then
// the style's size, clamped; then the content plus edges, clamped. The result is never less than
// padding plus border.
LayoutEngine::Output LayoutEngine::compute_leaf(Node& node, const Input& input) {
    const LayoutStyle& style = node.style;
    // No mirroring is needed, as only the sum of left and right and the top edge are used.
    const layout::Sides pb = layout::padding_border(style, input.parent_width, false);
    const auto min_w = input.unclamped_width ? std::nullopt : style.min_width.resolve(input.parent_width);
    const auto max_w = input.unclamped_width ? std::nullopt : style.max_width.resolve(input.parent_width);
    const auto min_h = input.unclamped_height ? std::nullopt : style.min_height.resolve(input.parent_height);
    const auto max_h = input.unclamped_height ? std::nullopt : style.max_height.resolve(input.parent_height);
    const Length style_width = input.content_sizing ? auto_length() : style.width;
    const Length style_height = input.content_sizing ? auto_length() : style.height;
    const std::optional<float> width =
        input.known_width ? input.known_width
                          : layout::clamp_optional(style_width.resolve(input.parent_width), min_w, max_w);
    const std::optional<float> height =
        input.known_height ? input.known_height
                           : layout::clamp_optional(style_height.resolve(input.parent_height), min_h, max_h);
    Output output;
    if (node.measure == nullptr) {
        // The outer max makes the edges win even over max_width: with 8 pixels of padding on both
        // sides, a width of 10 or a max_width of 12 still gives 16.
        output.size.width =
            std::max(width.value_or(layout::clamp_size(pb.horizontal(), min_w, max_w)), pb.horizontal());
        output.size.height =
            std::max(height.value_or(layout::clamp_size(pb.vertical(), min_h, max_h)), pb.vertical());
        return output;
    }
    // Turns border-box space into content-box space: a known 100 with edges of 24 leaves 76, and a
    // known 10 leaves 0 rather than a negative number. Min- and max-content pass through, having
    // no pixels to subtract from.
    const auto content_space = [](const std::optional<float>& known, AvailableSpace available, float edges) {
        if (known) {
            return AvailableSpace::definite(std::max(0.0f, *known - edges));
        }
        if (available.is_definite()) {
            return AvailableSpace::definite(std::max(0.0f, available.value - edges));
        }
        return available;
    };
    MeasureRequest request;
    if (width) {
        request.known_width = std::max(0.0f, *width - pb.horizontal());
    }
    if (height) {
        request.known_height = std::max(0.0f, *height - pb.vertical());
    }
    request.available_width = content_space(width, input.available_width, pb.horizontal());
    request.available_height = content_space(height, input.available_height, pb.vertical());
    const Measured measured = node.measure->measure(request);
    // The measured width counts only when `width` is unset; the height below works the same way.
    output.size.width =
        std::max(width.value_or(layout::clamp_size(measured.size.width + pb.horizontal(), min_w, max_w)),
                 pb.horizontal());
    output.size.height =
        std::max(height.value_or(layout::clamp_size(measured.size.height + pb.vertical(), min_h, max_h)),
                 pb.vertical());
    if (measured.baseline) {
        // Moves the baseline from the content box to the border box: 7 pixels of top edge and a
        // measured 12 give 19.
        output.baseline = pb.top + *measured.baseline;
    }
    return output;
}

// Zeroes the whole subtree, so getters don't return boxes from when it was visible.
void LayoutEngine::hide(std::uint32_t index) {
    Node& node = nodes_[index];
    node.size = {};
    node.location = {};
    node.content_size = {};
    node.baseline.reset();
    // Without this, a descendant shown again with the same input would be answered from the cache,
    // and its zeroed size would stay. The entries in `sizes` may remain, as they answer size
    // questions alone.
    node.layout = {};
    for (const std::uint32_t child : children(node)) {
        hide(child);
    }
}

}  // namespace ui
