/*
 * Builds a frame by taking the element tree through layout, prepaint and paint, then hands its
 * scene to the platform window. draw() first tries move_layers(), which only moves layers already
 * painted, and otherwise calls run_phases(). Those phases fill next_frame_ while queries go on
 * reading rendered_frame_, and the two are swapped at the end. Stacks of ids, offsets, masks, text
 * styles and layers carry the context down the tree, and deferred content saves what it needs of
 * them to run after the rest. Both ways end in finish_frame(), which settles focus and hover and
 * asks for a further frame if one was requested.
 */
#include "ui/runtime/app.hpp"

// The window's frame: the draw pipeline (render, layout, prepaint, paint), deferred content, the
// element API that the phases call, and what a frame leaves behind for queries.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "ui/animation/compositor_layer.hpp"

namespace ui {

// --- The frame ---------------------------------------------------------------------------------------

void Window::request_animation_frame() {
    // Rules out the move_layers() shortcut, so the next draw runs the phases even if no view has
    // to render.
    needs_phases_ = true;
    request_layer_frame();
}

void Window::request_layer_frame() {
    animation_frame_requested_ = true;
    // During a draw only the flag is set; finish_frame() reads it afterwards and asks the platform
    // then.
    if (platform_window_ != nullptr && !closing_ && !drawing_) {
        platform_window_->request_frame();
    }
}

void Window::request_render_frame() {
    // Makes the next draw render from the root view even if the window is not dirty.
    render_requested_ = true;
    needs_phases_ = true;
    if (platform_window_ != nullptr && !closing_ && !drawing_) {
        platform_window_->request_frame();
    }
}

// Merges reads into a list that must already be sorted and free of duplicates, and leaves reads
// empty for reuse. With into {2, 5} and reads {5, 3, 5}, reads becomes {3, 5}; 3 is unknown, so
// into becomes {2, 3, 5}.
void Window::add_reads(std::vector<EntityId>& reads, std::vector<EntityId>& into) {
    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    // If all the ids are known already, no merged list has to be allocated.
    const bool known = std::all_of(reads.begin(), reads.end(), [&](EntityId id) {
        return std::binary_search(into.begin(), into.end(), id);
    });
    if (!known) {
        std::vector<EntityId> merged;
        std::set_union(into.begin(), into.end(), reads.begin(), reads.end(), std::back_inserter(merged));
        into = std::move(merged);
    }
    reads.clear();
}

void Window::record_global_read(TypeId type) {
    if (std::find(accessing_globals_.begin(), accessing_globals_.end(), type) == accessing_globals_.end()) {
        accessing_globals_.push_back(type);
    }
}

void Window::draw() {
    expect(!drawing_, "a window was drawn from inside its own draw");
    // A frame with nothing notified (an animation frame) lays out the last tree again.
    const bool render = dirty_ || render_requested_ || rendered_.empty();
    // A refused move has changed nothing, so the whole frame below can start from the same state.
    if (!render && !needs_phases_ && move_layers()) {
        return;
    }
    drawing_ = true;
    begin_draw_pass();
    // Cleared before the phases, so that a request made while they run survives for finish_frame()
    // and the next draw.
    dirty_ = false;
    render_requested_ = false;
    animation_frame_requested_ = false;
    needs_phases_ = false;
    // The tree on screen lives until the new frame replaces its frame: the listeners of that frame
    // borrow its elements.
    AnyElement previous_tree;
    accessing_.clear();
    accessing_globals_.clear();
    if (render) {
        previous_tree = std::move(rendered_);
        rendered_ = root_view_ ? AnyElement(root_view_) : AnyElement();
    }
    run_phases();
    if (render) {
        // Sorted and made unique because add_reads() later searches this list by halves.
        std::sort(accessing_.begin(), accessing_.end());
        accessing_.erase(std::unique(accessing_.begin(), accessing_.end()), accessing_.end());
        // A render replaces the recorded reads altogether, so what the views no longer read is
        // dropped.
        std::swap(accessed_, accessing_);
        std::swap(accessed_globals_, accessing_globals_);
    } else {
        // What a frame that renders nothing reads (an element's paint) adds to the last render's.
        add_reads(accessing_, accessed_);
        for (const TypeId type : accessing_globals_) {
            if (!depends_on_global(type)) {
                accessed_globals_.push_back(type);
            }
        }
    }
    std::swap(rendered_frame_, next_frame_);
    // This is now the old frame. Its listeners borrow from the previous tree, so they must go
    // before that tree is released on the next line.
    next_frame_.clear();
    previous_tree = AnyElement();
    // States that this frame's views did not use are dropped here. A frame that renders nothing may
    // not reach what a render keeps (a view's keyed state, a pending task): it keeps them all.
    if (render && states_used_ != element_states_.size()) {
        std::erase_if(element_states_,
                      [this](const auto& state) { return state.second.used_in != state_frame_; });
    }
    ++state_frame_;
    states_used_ = 0;
    ++frames_drawn_;
    // Reset before finish_frame(), so that a request made by its callbacks reaches the platform at
    // once.
    drawing_ = false;
    platform_window_->draw(rendered_frame_.scene);
    finish_frame();
}

// Draws an animation step by changing transforms and opacities in the frame already on screen,
// without running any phase. It returns false before touching the frame when some layer needs more
// than that or nothing is moving.
bool Window::move_layers() {
    detail::Frame& frame = rendered_frame_;
    // A slot knows its scene layer only if paint opened the same layers as prepaint. If prepaint
    // opened two and paint one, the counts 1 and 2 differ and the move is refused.
    if (!frame.layers_matched || frame.layers_painted != frame.layer_slots.size()) {
        return false;
    }
    // Read once, so that all layers are placed for the same moment.
    const Instant now = app_.animation_clock().now();
    bool moving = false;
    for (const detail::LayerSlot& slot : frame.layer_slots) {
        if (!slot.animating) {
            continue;
        }
        // An animation that ended gets a whole frame: its element settles what it shows at rest.
        if (!slot.source->is_animating(now) ||
            slot.source->channels[CompositorLayer::Fifth].is_animating(now)) {
            // Nothing has been written yet, so draw() can still go on to a whole frame. The fifth
            // channel needs one even while it runs, since it changes what paint remaps.
            return false;
        }
        moving = true;
    }
    if (!moving) {
        return false;
    }
    animation_frame_requested_ = false;
    auto& slots = frame.layer_slots;
    for (detail::LayerSlot& slot : slots) {
        if (slot.animating) {
            slot.transform = slot.source->transform(now, slot.element);
            frame.scene.set_layer(slot.scene_layer, slot.transform, slot.source->opacity(now, slot.element));
        }
        // Parents are numbered from 1, with 0 for none: parent 2 is slots[1]. A parent is opened
        // before its children, so its world transform is already up to date here, and a still
        // child follows a moving parent.
        slot.world = slot.parent == 0 ? slot.transform : slots[slot.parent - 1].world * slot.transform;
    }
    frame.scene.compose_layers();
    for (const auto& [index, slot] : frame.layered_hitboxes) {
        const Transform2D& world = slots[slot - 1].world;
        Hitbox& hitbox = frame.hitboxes[index];
        // Cleared first, so a layer that has come back to identity leaves no old mapping on its
        // hitboxes.
        hitbox.to_layer.reset();
        if (!world.is_identity()) {
            hitbox.to_layer = world.inverse();
        }
    }
    // Asks for the next step, as the flag was cleared above and these layers are still moving.
    request_layer_frame();
    ++frames_drawn_;
    platform_window_->draw(frame.scene);
    finish_frame();
    return true;
}

// Fills next_frame_ from the current tree. The stacks are set up afresh first, so nothing left
// over from an earlier frame can shift or clip this one.
void Window::run_phases() {
    next_frame_.clear();
    // The last frame's tree still lives (an animation frame lays it out again; a render keeps it
    // until this frame is done), so layout may keep the results of nodes requested as before.
    layout_.begin_pass();
    child_layout_stack_.clear();
    line_cache_.begin_frame();
    id_stack_.clear();
    // This stack, like those for masks, layers and text styles, starts with one base entry,
    // because the element calls read back() without a check for empty.
    offsets_.assign(1, Point{});
    const Size viewport = viewport_size();
    masks_.assign(1, ContentMask{{{0, 0}, viewport}});
    layers_.assign(1, LayerEntry{});
    text_styles_.assign(1, TextStyle{});
    views_.clear();
    scroll_containers_.clear();
    deferred_order_.clear();
    next_frame_.scene.set_scale_factor(scale_factor());
    const Direction direction =
        layout_direction() == LayoutDirection::RightToLeft ? Direction::RightToLeft : Direction::LeftToRight;

    // 1. Layout: views render as their elements ask for layout, then the tree is sized and placed.
    phase_ = kLayout;
    // An invalid root skips sizing, prepaint and paint of the tree, which leaves an empty frame
    // rather than an error.
    const LayoutId root = rendered_.request_layout(*this, app_);
    if (root.is_valid()) {
        layout_.compute_layout(root, viewport, direction, scale_factor());
    }
    // 2. Prepaint: bounds, hitboxes, scrolling and the accessibility tree; deferred content last.
    phase_ = kPrepaint;
    if (root.is_valid()) {
        rendered_.prepaint(*this, app_);
    }
    prepaint_deferred();
    // 3. Paint: the scene, mouse and key listeners, key contexts and tab stops; deferred content last.
    phase_ = kPaint;
    if (root.is_valid()) {
        rendered_.paint(*this, app_);
    }
    paint_deferred();
    phase_ = kNoPhase;
}

void Window::prepaint_deferred() {
    // Deferred content may defer more: take each new batch in priority order.
    std::size_t done = 0;
    // The size is read again on each round because prepainting an element can append entries. An
    // entry added by this batch waits for the next one, even if its priority is lower.
    while (done < next_frame_.deferred.size()) {
        std::vector<std::size_t> batch;
        for (std::size_t i = done; i < next_frame_.deferred.size(); ++i) {
            batch.push_back(i);
        }
        done = next_frame_.deferred.size();
        // Lower priorities go first, so higher ones paint later in the batch. The stable sort
        // keeps equal priorities in the order they were deferred: priorities 1, 0, 1 give entries
        // 1, 0, 2.
        std::stable_sort(batch.begin(), batch.end(), [&](std::size_t a, std::size_t b) {
            return next_frame_.deferred[a].priority < next_frame_.deferred[b].priority;
        });
        for (const std::size_t index : batch) {
            deferred_order_.push_back(index);
            // Copied, not referenced: prepaint may append to the deferred list and so move its
            // storage.
            const detail::DeferredDraw draw = next_frame_.deferred[index];
            id_stack_ = draw.id_stack;
            text_styles_.assign(1, draw.text_style);
            // The mask starts again from the viewport and the layers from the root, so deferred
            // content is not clipped or transformed by the elements it was deferred from.
            masks_.assign(1, ContentMask{{{0, 0}, viewport_size()}});
            layers_.assign(1, LayerEntry{});
            next_frame_.accessibility.set_current(draw.accessibility_parent);
            with_absolute_element_offset(draw.offset, [&] { draw.element->prepaint(*this, app_); });
        }
    }
    id_stack_.clear();
    text_styles_.assign(1, TextStyle{});
    next_frame_.accessibility.set_current(std::nullopt);
}

void Window::paint_deferred() {
    if (!deferred_order_.empty()) {
        // Deferring belongs to prepaint, so the entries stay where they are while they paint.
        const std::vector<std::size_t> root_stack = next_frame_.dispatch_tree.stack();
        for (const std::size_t index : deferred_order_) {
            const detail::DeferredDraw& draw = next_frame_.deferred[index];
            // Sets the same ids, text style, mask and layer base as in prepaint, so that the
            // element finds the same context in both phases.
            id_stack_ = draw.id_stack;
            text_styles_.assign(1, draw.text_style);
            masks_.assign(1, ContentMask{{{0, 0}, viewport_size()}});
            layers_.assign(1, LayerEntry{});
            // An entry for which paint_deferred_here() was not called has no stack of its own and
            // hangs from the root stack.
            next_frame_.dispatch_tree.set_stack(draw.dispatch_stack.empty() ? root_stack
                                                                            : draw.dispatch_stack);
            with_absolute_element_offset(draw.offset, [&] { draw.element->paint(*this, app_); });
        }
        next_frame_.dispatch_tree.set_stack(root_stack);
    }
    id_stack_.clear();
    text_styles_.assign(1, TextStyle{});
}

void Window::finish_frame() {
    // Focus: a handle that is gone takes the focus with it; subscribers hear of a changed path.
    if (focus_ && focus_->expired()) {
        focus_.reset();
    }
    const auto& tree = rendered_frame_.dispatch_tree;
    // Into kept buffers: most frames leave the path as it was and should allocate nothing for it.
    tree.focus_path(focused(), focus_nodes_scratch_);
    tree.focus_ids(focus_nodes_scratch_, focus_ids_scratch_);
    // Whole paths are compared, so a focused element that stays focused but gets other focusable
    // ancestors is reported too.
    if (focus_ids_scratch_ != focus_path_) {
        const FocusChange change{std::move(focus_path_), focus_ids_scratch_};
        // Set again before the callbacks run, since the line above moved the old path out; a
        // callback must not meet the moved-from value.
        focus_path_ = focus_ids_scratch_;
        focus_listeners_.emit(0, [&](auto& callback) { return callback(change, *this, app_); });
    }
    // Elements may have moved under a pointer that stood still.
    update_hover(true);
    update_cursor();
    // Picks up the requests that were only flagged while drawing_ was set.
    if ((animation_frame_requested_ || render_requested_) && platform_window_ != nullptr && !closing_) {
        platform_window_->request_frame();
    }
    // Deferred: what the frame's own elements deferred runs first, and a callback may change state.
    for (auto& callback : std::exchange(after_frame_callbacks_, {})) {
        defer(std::move(callback));
    }
}

void Window::expect_phase(int phase, std::string_view what) const {
    // Indexed by the phase constants, so a new or reordered phase must change this list too.
    static constexpr std::string_view names[] = {"outside a frame", "request_layout", "prepaint", "paint"};
    if (phase_ != phase) {
        fatal(std::string(what) + " belongs in " + std::string(names[phase]) + ", but was called in " +
              std::string(names[phase_]));
    }
}

// --- Ids and layout ------------------------------------------------------------------------------------

GlobalElementId Window::global_id(const ElementId& child) const {
    // The global id is the path of enclosing ids plus the child: with list and row on the stack,
    // button becomes list, row, button. Equal local ids under different parents therefore stay
    // apart.
    std::vector<ElementId> path;
    path.reserve(id_stack_.size() + 1);  // one allocation, not a copy grown by one
    path.assign(id_stack_.begin(), id_stack_.end());
    path.push_back(child);
    return GlobalElementId(std::move(path));
}

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children) {
    expect_phase(kLayout, "request_layout");
    return layout_.request_layout(style, children);
}

LayoutId Window::request_measured_layout(const Style& style, LayoutMeasure& measure) {
    expect_phase(kLayout, "request_measured_layout");
    return layout_.request_measured_layout(style, measure);
}

Bounds Window::layout_bounds(LayoutId id) const {
    // Layout results leave out the element offset, so the answer depends on the offset in force at
    // the call.
    return layout_.bounds(id).offset(offsets_.back());
}

// --- Prepaint --------------------------------------------------------------------------------------------

Hitbox Window::insert_hitbox(Bounds bounds, HitboxBehavior behavior,
                             std::shared_ptr<const GlobalElementId> element) {
    expect_phase(kPrepaint, "insert_hitbox");
    Hitbox hitbox;
    hitbox.id = HitboxId{next_hitbox_id_++};
    hitbox.bounds = bounds;
    hitbox.mask = masks_.back();
    hitbox.behavior = behavior;
    // Left unset at identity; otherwise the inverse takes a window point back into the layer's own
    // coordinates.
    if (!layers_.back().world.is_identity()) {
        hitbox.to_layer = layers_.back().world.inverse();
    }
    // Recorded even when the transform is identity now, because move_layers() may move this layer
    // later. The index is taken before the push below, so it is the one this hitbox will get.
    if (layers_.back().slot != 0) {
        next_frame_.layered_hitboxes.emplace_back(static_cast<std::uint32_t>(next_frame_.hitboxes.size()),
                                                  layers_.back().slot);
    }
    if (element != nullptr) {
        next_frame_.hitbox_elements.emplace_back(hitbox.id, std::move(element));
    }
    next_frame_.hitboxes.push_back(hitbox);
    return hitbox;
}

void Window::set_cursor_style(CursorStyle style, const Hitbox& hitbox) {
    next_frame_.cursors.push_back({hitbox.id, style});
}

void Window::set_window_control_area(WindowControlArea area, const Hitbox& hitbox) {
    next_frame_.control_areas.push_back({hitbox.id, area});
}

void Window::set_hitbox_pressable(const Hitbox& hitbox) {
    next_frame_.pressable_hitboxes.push_back(hitbox.id);
}

void Window::record_element_bounds(std::shared_ptr<const GlobalElementId> id, Bounds bounds) {
    next_frame_.element_bounds.emplace_back(std::move(id), bounds);
}

std::size_t Window::defer_draw(AnyElement& element, unsigned priority) {
    expect_phase(kPrepaint, "defer_draw");
    detail::DeferredDraw draw;
    // Only borrowed: the element must stay at this address until deferred paint is over.
    draw.element = &element;
    draw.priority = priority;
    draw.order = next_frame_.deferred.size();
    draw.offset = offsets_.back();
    // Ids, offset, text style and accessibility parent are saved now, as the stacks will have
    // unwound by the time the element is prepainted.
    draw.id_stack = id_stack_;
    draw.text_style = text_styles_.back();
    draw.accessibility_parent = next_frame_.accessibility.current();
    next_frame_.deferred.push_back(std::move(draw));
    return next_frame_.deferred.size() - 1;
}

// Saves the place in the dispatch tree, which is not known when defer_draw() hands out the ticket
// in prepaint. It must run before paint_deferred() reads the stack; a ticket out of range is
// ignored.
void Window::paint_deferred_here(std::size_t ticket) {
    expect_phase(kPaint, "paint_deferred_here");
    if (ticket < next_frame_.deferred.size()) {
        next_frame_.deferred[ticket].dispatch_stack = next_frame_.dispatch_tree.stack();
    }
}

// Called for the same layer in prepaint and again in paint. Prepaint makes a slot with the
// animation source, and paint adds the scene layer and ties it to that slot.
Window::LayerEntry Window::open_layer(const Transform2D& transform, float opacity,
                                      const std::shared_ptr<const CompositorLayer>* source, Bounds element) {
    const LayerEntry& up = layers_.back();
    LayerEntry entry;
    entry.world = up.world * transform;
    entry.index = up.index;
    entry.slot = up.slot;
    auto& slots = next_frame_.layer_slots;
    if (phase_ == kPrepaint) {
        detail::LayerSlot slot;
        // The number of the enclosing slot, or 0 at the root.
        slot.parent = up.slot;
        slot.clip = masks_.back();
        slot.transform = transform;
        slot.world = entry.world;
        if (source != nullptr && *source != nullptr) {
            const Instant now = app_.animation_clock().now();
            slot.source = *source;
            slot.element = element;
            slot.animating = slot.source->is_animating(now);
            if (slot.source->channels[CompositorLayer::Fifth].is_animating(now)) {
                // Taken in preference to the cheaper layer frame, since moving layers does not
                // paint again.
                request_animation_frame();  // what paint remaps moves: a whole frame
            } else if (slot.animating) {
                request_layer_frame();
            }
        }
        slots.push_back(std::move(slot));
        // The size after the push is the new slot's number counted from 1, which leaves 0 to mean
        // no slot.
        entry.slot = static_cast<std::uint32_t>(slots.size());
    } else if (phase_ == kPaint) {
        entry.index = next_frame_.scene.add_layer(up.index, transform, opacity, masks_.back().bounds);
        // The layers paint opens pair with those prepaint opened, one by one.
        const std::uint32_t n = next_frame_.layers_painted++;
        // Pairing goes by position, so the parent and transform are checked as well. A mismatch
        // does not spoil this frame; it only keeps move_layers() from using its slots.
        if (n < slots.size() && slots[n].parent == up.slot && slots[n].transform == transform) {
            slots[n].scene_layer = entry.index;
        } else {
            next_frame_.layers_matched = false;
        }
        entry.slot = n + 1;
    }
    return entry;
}

Window::LayerEntry Window::open_opacity_layer(float opacity) {
    expect_phase(kPaint, "with_opacity_layer");
    LayerEntry entry = layers_.back();  // the same coordinates and slot: nothing moves with it
    // Adds a scene layer without a slot, so it does not count in layers_painted and cannot upset
    // the pairing in open_layer().
    entry.index =
        next_frame_.scene.add_layer(entry.index, Transform2D::identity(), opacity, masks_.back().bounds);
    return entry;
}

std::shared_ptr<CompositorLayer> Window::compositor_layer(const GlobalElementId& id) {
    // Made on first use and then the same object on later frames, which lets an animation run on.
    // The state lasts until a frame that renders does not use it.
    return with_element_state<std::shared_ptr<CompositorLayer>>(
        id, [] { return std::make_shared<CompositorLayer>(); },
        [](std::shared_ptr<CompositorLayer>& layer) { return layer; });
}

std::shared_ptr<CompositorLayer> Window::current_compositor_layer(ElementIdKey key) {
    return with_current_element_state<std::shared_ptr<CompositorLayer>>(
        key, [] { return std::make_shared<CompositorLayer>(); },
        [](std::shared_ptr<CompositorLayer>& layer) { return layer; });
}

// --- Paint -------------------------------------------------------------------------------------------------

Hsla Window::remapped(Hsla color) const {
    const Rgba rgba = to_rgba(color);
    // The innermost remap is tried first and the first one that changes the color wins; the outer
    // ones are not applied on top of it.
    for (auto remap = color_remaps_.rbegin(); remap != color_remaps_.rend(); ++remap) {
        const std::span<const RgbaRemap> pairs(remap_pairs_.data() + remap->first, remap->count);
        if (auto changed = remap_color(rgba, pairs, remap->t)) {
            return *changed;
        }
    }
    // Returns the color as it was given, not one converted to RGBA and back.
    return color;
}

namespace {

// Apart from the mask, not even touching it: an empty quad inside it stays in the scene.
bool lies_outside_content_mask(const Bounds& bounds, const ContentMask& content_mask) {
    const Bounds& mask = content_mask.bounds;
    // Strict comparisons keep a quad that just touches: with a mask 0..100, one starting at 100
    // stays and one at 101 is dropped.
    return bounds.origin.x > mask.origin.x + mask.size.width ||
           bounds.origin.y > mask.origin.y + mask.size.height ||
           bounds.origin.x + bounds.size.width < mask.origin.x ||
           bounds.origin.y + bounds.size.height < mask.origin.y;
}

}  // namespace

void Window::paint_quad(Bounds bounds, Hsla background, Edges border_widths, Hsla border_color,
                        Corners corner_radii) {
    expect_phase(kPaint, "paint_quad");
    // Done before the transparency test, which must judge the colors that will really be drawn.
    if (!color_remaps_.empty()) [[unlikely]] {
        background = remapped(background);
        border_color = remapped(border_color);
    }
    if (background.is_transparent() && (border_color.is_transparent() || border_widths.is_zero())) {
        return;
    }
    // Wholly outside its mask it would draw no pixel (the renderer clips in the same space): a long
    // scrolled list paints most of its rows there.
    if (lies_outside_content_mask(bounds, masks_.back())) {
        return;
    }
    Quad quad;
    quad.layer = layers_.back().index;
    quad.bounds = bounds;
    quad.clip = masks_.back();
    quad.background = background;
    quad.border_color = border_color;
    quad.border_widths = border_widths;
    // The radii are fitted to the box here, so the scene does not get corners larger than the
    // quad.
    quad.corner_radii = corner_radii.clamped_to(bounds.size);
    next_frame_.scene.insert(quad);
}

void Window::paint_shadows(Bounds bounds, Corners corner_radii, std::span<const BoxShadow> shadows) {
    expect_phase(kPaint, "paint_shadows");
    const Corners radii = corner_radii.clamped_to(bounds.size);
    for (const BoxShadow& shadow : shadows) {
        Shadow primitive;
        primitive.layer = layers_.back().index;
        // Spread widens an outer shadow and narrows an inset one. For a width of 100 and a spread
        // of 10, the outer shadow is 120 wide and starts 10 earlier, while the inset one is 80
        // wide and starts 10 later.
        const float grow = shadow.inset ? -shadow.spread_radius : shadow.spread_radius;
        primitive.bounds = Bounds{
            {bounds.origin.x + shadow.offset.x - grow, bounds.origin.y + shadow.offset.y - grow},
            {std::max(0.0f, bounds.size.width + 2 * grow), std::max(0.0f, bounds.size.height + 2 * grow)}};
        // Corners follow the spread but stop at square: a radius of 4 with a grow of -10 gives 0.
        const auto adjust = [&](float r) { return std::max(0.0f, r + grow); };
        primitive.corner_radii = {adjust(radii.top_left), adjust(radii.top_right), adjust(radii.bottom_right),
                                  adjust(radii.bottom_left)};
        primitive.clip = masks_.back();
        primitive.color = color_remaps_.empty() ? shadow.color : remapped(shadow.color);
        primitive.blur_radius = shadow.blur_radius;
        primitive.inset = shadow.inset;
        // The element's own box and radii go along unchanged, beside the moved and resized ones.
        primitive.element_bounds = bounds;
        primitive.element_corner_radii = radii;
        next_frame_.scene.insert(primitive);
    }
}

void Window::paint_glyph(Point origin, FontId font, std::uint32_t glyph_id, float font_size, Hsla color) {
    expect_phase(kPaint, "paint_glyph");
    const float scale = scale_factor();
    const GlyphPen pen = snap_glyph_pen(origin, scale);
    // The horizontal subpixel position is part of the key, as the same glyph has different pixels
    // at different fractions of a pixel.
    GlyphSpriteKey key{font, glyph_id, font_size, scale, pen.subpixel_x};
    const auto raster = app_.text_system().glyph_raster_bounds(key);
    if (!raster) {
        return;
    }
    // Raster bounds are relative to the pen, so the snapped pen position places them in the
    // window.
    const Bounds bounds = raster->offset(pen.pen);
    if (lies_outside_content_mask(bounds, masks_.back())) {
        return;  // clipped whole, as in paint_quad
    }
    MonochromeSprite sprite;
    sprite.layer = layers_.back().index;
    sprite.bounds = bounds;
    sprite.clip = masks_.back();
    sprite.color = color;
    if (!color_remaps_.empty()) [[unlikely]] {
        sprite.color = remapped(color);
    }
    sprite.key = key;
    next_frame_.scene.insert(std::move(sprite));
}

void Window::paint_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, Hsla color) {
    expect_phase(kPaint, "paint_svg");
    if (svg == nullptr || bounds.is_empty()) {
        return;
    }
    const float scale = scale_factor();
    MonochromeSprite sprite;
    sprite.layer = layers_.back().index;
    sprite.bounds = bounds;
    sprite.clip = masks_.back();
    sprite.color = color_remaps_.empty() ? color : remapped(color);
    // The raster size is in device pixels and rounded up, so that the image is not smaller than
    // its box: a width of 16.5 at scale 1.5 is 24.75 and becomes 25.
    sprite.key =
        SvgSpriteKey{std::move(svg), static_cast<std::uint32_t>(std::ceil(bounds.size.width * scale)),
                     static_cast<std::uint32_t>(std::ceil(bounds.size.height * scale))};
    next_frame_.scene.insert(std::move(sprite));
}

void Window::paint_color_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, float opacity) {
    expect_phase(kPaint, "paint_color_svg");
    if (svg == nullptr || bounds.is_empty()) {
        return;
    }
    const float scale = scale_factor();
    PolychromeSprite sprite;
    sprite.layer = layers_.back().index;
    sprite.bounds = bounds;
    sprite.clip = masks_.back();
    // The picture keeps its own colors: opacity is passed on, but color remaps are not applied
    // here.
    sprite.opacity = opacity;
    sprite.svg =
        SvgSpriteKey{std::move(svg), static_cast<std::uint32_t>(std::ceil(bounds.size.width * scale)),
                     static_cast<std::uint32_t>(std::ceil(bounds.size.height * scale))};
    next_frame_.scene.insert(std::move(sprite));
}

void Window::paint_image(Bounds bounds, Corners corner_radii, std::shared_ptr<const RenderImage> image,
                         std::uint32_t frame, float opacity, bool grayscale) {
    expect_phase(kPaint, "paint_image");
    if (image == nullptr || bounds.is_empty()) {
        return;
    }
    PolychromeSprite sprite;
    sprite.layer = layers_.back().index;
    sprite.bounds = bounds;
    sprite.clip = masks_.back();
    // Fitted to the drawn box, not to the image's own size.
    sprite.corner_radii = corner_radii.clamped_to(bounds.size);
    sprite.image = std::move(image);
    sprite.frame = frame;
    sprite.opacity = opacity;
    sprite.grayscale = grayscale;
    next_frame_.scene.insert(std::move(sprite));
}

void Window::on_action(ActionTypeId type, DispatchPhase phase, ActionListener listener) {
    expect_phase(kPaint, "on_action");
    // The listener goes on the node that is current in the dispatch tree, so an element must call
    // this while its own node is on the stack.
    next_frame_.dispatch_tree.node(next_frame_.dispatch_tree.current())
        .action_listeners.push_back({type, phase, std::move(listener)});
}

// --- Queries
// --------------------------------------------------------------------------------------------------

std::optional<Bounds> Window::element_bounds(const GlobalElementId& id) const {
    // Searches the last completed frame, so during a draw it still gives the earlier positions.
    // The first record of the id wins.
    for (const auto& [global, bounds] : rendered_frame_.element_bounds) {
        if (*global == id) {
            return bounds;
        }
    }
    return std::nullopt;
}

std::optional<Bounds> Window::element_bounds(const ElementId& id) const {
    for (const auto& [global, bounds] : rendered_frame_.element_bounds) {
        // Compares only the last part of the path, so with the same local id under two parents the
        // one recorded first is returned.
        if (!global->empty() && global->last() == id) {
            return bounds;
        }
    }
    return std::nullopt;
}

std::vector<Bounds> Window::all_element_bounds(const ElementId& id) const {
    // An element that records its bounds twice in a frame is still one element.
    std::vector<const GlobalElementId*> seen;
    std::vector<Bounds> found;
    for (const auto& [global, bounds] : rendered_frame_.element_bounds) {
        // Repeats are told by the whole path: name under row 1 and name under row 2 both count,
        // while a second record of either is skipped. Results keep the order of recording.
        if (global->empty() || global->last() != id ||
            std::ranges::any_of(seen, [&](const GlobalElementId* other) { return *other == *global; })) {
            continue;
        }
        seen.push_back(global.get());
        found.push_back(bounds);
    }
    return found;
}

std::vector<KeyContext> Window::focused_context_chain() const {
    const auto& tree = rendered_frame_.dispatch_tree;
    // Built from the last rendered tree, so a change of focus counts at once but new key contexts
    // appear with the next frame.
    return tree.context_chain(tree.focus_path(focused()));
}

}  // namespace ui
