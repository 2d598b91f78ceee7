#pragma once

// ui::Window: one open window, owned by the App from open_window until it closes.
//
// Sections: state · operations · drawing · the frame's element API (ids and state, layout,
// prepaint, paint, listeners) · input · focus · queries for tests · subscriptions
//
// A window has a root view, rendered afresh for every frame it draws. It draws when it is dirty:
// when its root view, or an entity that a view read during the window's last frame, is notified,
// when a global read during that frame changes, or when refresh() asks. Its state comes from the platform
// window; its subscriptions are told after each change, at the end of the update in which the platform
// reported it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/accessibility/accessibility.hpp"
#include "ui/core/callback.hpp"
#include "ui/core/contract.hpp"
#include "ui/core/type_id.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_state.hpp"
#include "ui/elements/scroll_handle.hpp"
#include "ui/input/focus.hpp"
#include "ui/layout/layout_engine.hpp"
#include "ui/platform/platform.hpp"
#include "ui/runtime/subscriber_set.hpp"
#include "ui/runtime/view.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/task_core.hpp"
#include "ui/text/line_layout_cache.hpp"
#include "ui/window/frame.hpp"
#include "ui/window/window_options.hpp"

namespace ui {

class App;
class AnyWindowHandle;
struct CompositorLayer;

class Window final : private PlatformWindowEvents {
  public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    WindowId id() const { return id_; }
    AnyWindowHandle handle() const;
    const WindowOptions& options() const { return options_; }
    const AnyView& root_view() const { return root_view_; }

    // --- State --------------------------------------------------------------------------------
    Bounds bounds() const { return platform_window_->bounds(); }
    Size viewport_size() const { return platform_window_->viewport_size(); }
    float scale_factor() const { return platform_window_->scale_factor(); }
    bool is_active() const { return platform_window_->is_active(); }
    bool is_hidden_or_minimized() const { return platform_window_->is_hidden_or_minimized(); }
    bool is_maximized() const { return platform_window_->is_maximized(); }
    bool is_fullscreen() const { return platform_window_->is_fullscreen(); }
    Appearance appearance() const { return platform_window_->appearance(); }
    Edges safe_area_insets() const { return platform_window_->safe_area_insets(); }
    LayoutDirection layout_direction() const { return platform_window_->layout_direction(); }
    Decorations decorations() const { return platform_window_->decorations(); }
    WindowControls window_controls() const { return platform_window_->window_controls(); }
    NativeWindowHandle native_handle() const { return platform_window_->native_handle(); }
    // True from close() until the window is gone at the end of the update.
    bool is_closing() const { return closing_; }

    // --- Operations ---------------------------------------------------------------------------
    void activate() { platform_window_->activate(); }
    void minimize() { platform_window_->minimize(); }
    void zoom() { platform_window_->zoom(); }
    // Closes the window at the end of the current update.
    void close();
    void start_window_move() { platform_window_->start_move(); }
    void start_window_resize(ResizeEdge edge) { platform_window_->start_resize(edge); }
    void show_window_menu(Point position) { platform_window_->show_window_menu(position); }
    void titlebar_double_click() { platform_window_->titlebar_double_click(); }
    void set_title(std::string_view title) { platform_window_->set_title(title); }
    void set_icon(std::shared_ptr<const RenderImage> icon) { platform_window_->set_icon(std::move(icon)); }
    void set_client_inset(float inset) { platform_window_->set_client_inset(inset); }
    void set_background(WindowBackground background) { platform_window_->set_background(background); }
    void set_input_region(InputRegion region) { platform_window_->set_input_region(region); }
    void set_corner_preference(CornerPreference preference) {
        platform_window_->set_corner_preference(preference);
    }

    // --- Drawing ------------------------------------------------------------------------------
    // Asks for the window to be drawn again: the root view renders afresh.
    void refresh();
    bool is_dirty() const { return dirty_; }
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    // Runs `f(Window&, App&)` at the window's next frame (and asks for that frame).
    void on_next_frame(std::function<void(Window&, App&)> f);
    // Runs `f(Window&, App&)` at the end of the update cycle in which the window's next frame is
    // drawn, whatever that frame runs (a frame that only moves layers counts). Asks for no frame.
    void after_next_frame(std::function<void(Window&, App&)> f);
    // Asks for one more frame after this one. A frame asked for this way, with nothing notified,
    // lays out, prepaints and paints the last frame's tree again without rendering any view (so
    // animations and compositor layers move); the window stops drawing once nothing asks.
    // A frame that only sampled layers asked for (see with_sampled_layer), with nothing else asked,
    // no input and no view notified since, runs no phase at all: the window moves those layers and
    // their hitboxes in the last frame's scene.
    void request_animation_frame();
    bool animation_frame_requested() const { return animation_frame_requested_; }
    // Asks for the next frame to render the views again, from any phase or handler: what a view
    // samples while it renders (a value in motion) moves only in frames that render it.
    void request_render_frame();
    // Whether notifying `entity` makes this window draw again: it is the root view or was read by
    // a view during the last frame.
    bool depends_on(EntityId entity) const;
    // Whether a change of the global of `type` makes this window draw again: the last frame read it.
    bool depends_on_global(TypeId type) const;
    // The element tree of the last frame.
    const AnyElement& rendered() const { return rendered_; }

    // --- Element ids and per-element state (during a frame) -------------------------------------
    // Runs `f()` with `id` appended to the current global id (nothing appended for none).
    template <class F>
    decltype(auto) with_element_id(const ElementId* id, F&& f);
    // The global id of the element whose phase runs, and that of a child of it.
    GlobalElementId current_global_id() const { return GlobalElementId(id_stack_); }
    GlobalElementId global_id(const ElementId& child) const;
    // Runs `f(S&)` on the state of type S kept for `id`, made with `init()` on first use. The state
    // lives while every frame that renders the views uses it and is dropped after one that did not;
    // frames that render nothing (hover, compositor motion) keep every state. Using the same state
    // again from inside `f` stops the program.
    template <class S, class Init, class F>
    decltype(auto) with_element_state(const GlobalElementId& id, Init&& init, F&& f);
    // An entity kept as the state of the child `key` of the current element, made with
    // `init(Window&, App&)` on first use; a change of it (notify) draws the window again.
    template <class T, class Init>
    Entity<T> use_keyed_state(const ElementId& key, App& app, Init&& init);
    // Whether a state of type S for `id` survived into this frame or the last one.
    template <class S>
    bool has_element_state(const GlobalElementId& id) const;
    // The key of the element whose phase runs: with it, the element finds its states in its later
    // phases of the frame without making its global id, which is made only when a state is.
    ElementIdKey current_id_key() const { return {GlobalElementId::hash_of(id_stack_), id_stack_.size()}; }
    // with_element_state and compositor_layer for the current global id, found with its key.
    template <class S, class Init, class F>
    decltype(auto) with_current_element_state(ElementIdKey key, Init&& init, F&& f);

    // --- Layout (request_layout) ----------------------------------------------------------------
    // `style` must stay where it is until the frame's layout is computed.
    LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
    LayoutId request_measured_layout(const Style& style, LayoutMeasure& measure);
    // A stack that containers share for their children's nodes (it saves each its own list): push
    // them above what is there, pass that part to request_layout, then resize it back.
    std::vector<LayoutId>& child_layout_stack() { return child_layout_stack_; }
    // The node's border box in window coordinates, with the current element offset (scrolling).
    Bounds layout_bounds(LayoutId id) const;
    Size layout_content_size(LayoutId id) const { return layout_.content_size(id); }
    std::optional<float> layout_baseline(LayoutId id) const { return layout_.baseline(id); }
    // The text style that elements inherit here, and `f()` with it refined.
    const TextStyle& text_style() const { return text_styles_.back(); }
    template <class F>
    decltype(auto) with_text_style(const TextStyleRefinement& refinement, F&& f);
    // Shaped lines, kept from one frame to the next.
    LineLayoutCache& line_layout_cache() { return line_cache_; }
    // The view whose element runs its phase (absent outside a frame).
    EntityId current_view() const { return views_.empty() ? EntityId{} : views_.back(); }
    template <class F>
    decltype(auto) with_view(EntityId view, F&& f);

    // --- Prepaint -----------------------------------------------------------------------------
    // Offsets children by `offset` (scrolling), or places them at `offset` from the window's origin.
    template <class F>
    decltype(auto) with_element_offset(Point offset, F&& f);
    template <class F>
    decltype(auto) with_absolute_element_offset(Point offset, F&& f);
    Point element_offset() const { return offsets_.back(); }
    // A region that takes pointer input, above everything inserted before it.
    // With an element id, a press on the hitbox keeps the pointer captured across frames that
    // render the element again.
    Hitbox insert_hitbox(Bounds bounds, HitboxBehavior behavior = HitboxBehavior::Normal,
                         std::shared_ptr<const GlobalElementId> element = nullptr);
    // The cursor while `hitbox` is the topmost hovered one that sets one.
    void set_cursor_style(CursorStyle style, const Hitbox& hitbox);
    // Marks `hitbox` as an area of a client-drawn title bar for the platform's hit test.
    void set_window_control_area(WindowControlArea area, const Hitbox& hitbox);
    // Marks `hitbox` as one that handles presses (clicks, mouse buttons) itself: a control area of
    // an element under it stops there.
    void set_hitbox_pressable(const Hitbox& hitbox);
    // Records where an element with an id was drawn (queries and input by element).
    void record_element_bounds(std::shared_ptr<const GlobalElementId> id, Bounds bounds);
    // Accessibility: `f()` with a node for the element as the current parent.
    template <class F>
    decltype(auto) with_accessibility_node(const AccessibilityProperties& properties, Bounds bounds,
                                           bool focused, F&& f);
    // The same for an element with an id and, when Tab reaches it, its focus id.
    template <class F>
    decltype(auto) with_accessibility_node(const AccessibilityProperties& properties, Bounds bounds,
                                           bool focused, std::shared_ptr<const GlobalElementId> element,
                                           std::optional<FocusId> tab_stop, F&& f);
    // Content drawn after everything else, in ascending priority (equal priorities in the order
    // declared), keeping its declaring element as its parent for dispatch, focus and
    // accessibility. Returns a ticket for paint_deferred_here.
    std::size_t defer_draw(AnyElement& element, unsigned priority);
    // Called by the declaring element's paint: the deferred content takes its dispatch parent here.
    void paint_deferred_here(std::size_t ticket);
    // Scroll containers (prepaint): what revealing the focused element may scroll.
    template <class F>
    decltype(auto) with_scroll_container(const ScrollHandle& handle, Bounds viewport, F&& f);
    // The focused element (prepaint): scrolls the enclosing containers so that `bounds` shows.
    void reveal_if_requested(FocusId focus, Bounds bounds);
    // Scrolls the focused element into view in the next frame, keeping `margin` pixels around it
    // where the containers allow (focusing an element asks this with no margin).
    void request_reveal_focused(float margin);

    // The compositor layer record kept for `id` (see compositor_layer.hpp).
    std::shared_ptr<CompositorLayer> compositor_layer(const GlobalElementId& id);
    std::shared_ptr<CompositorLayer> current_compositor_layer(ElementIdKey key);

    // --- Paint ----------------------------------------------------------------------------------
    // Pixels outside the intersection of the masks are not drawn.
    template <class F>
    decltype(auto) with_content_mask(std::optional<ContentMask> mask, F&& f);
    ContentMask content_mask() const { return masks_.back(); }
    // A layer of the scene: children drawn with `transform` (about window coordinates) and opacity.
    // Used in prepaint too, so that hitboxes inside follow the transform.
    template <class F>
    decltype(auto) with_layer(const Transform2D& transform, float opacity, F&& f);
    // A layer whose transform and opacity are `source`'s sampled against `element` (what the caller
    // passes, sampled at this frame's instant). While it animates the window asks for frames
    // itself, and frames in which nothing but such layers move sample them again without running
    // any phase; its fifth channel, which only paint reads, asks for whole frames.
    // A layer that only fades what it paints (paint only: hit-testing does not change).
    template <class F>
    decltype(auto) with_opacity_layer(float opacity, F&& f);
    template <class F>
    decltype(auto) with_sampled_layer(const std::shared_ptr<const CompositorLayer>& source, Bounds element,
                                      const Transform2D& transform, float opacity, F&& f);
    // `f()` with every colour it paints (quads, borders, shadows, text, svg tints) remapped by
    // `pairs` at `t` (see ColorRemap); an inner remap that matches a colour wins over outer ones.
    // The pairs are read when the call begins.
    template <class F>
    decltype(auto) with_color_remap(std::span<const ColorRemap> pairs, float t, F&& f);
    Scene& scene() { return next_frame_.scene; }
    LayerIndex current_layer() const { return layers_.back().index; }
    void paint_quad(Bounds bounds, Hsla background, Edges border_widths = {}, Hsla border_color = {},
                    Corners corner_radii = {});
    void paint_shadows(Bounds bounds, Corners corner_radii, std::span<const BoxShadow> shadows);
    // A glyph at its pen position on the baseline.
    void paint_glyph(Point origin, FontId font, std::uint32_t glyph_id, float font_size, Hsla color);
    void paint_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, Hsla color);
    // The document in its own colours, rasterised at the bounds' device size (fitted and centred).
    void paint_color_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, float opacity = 1);
    void paint_image(Bounds bounds, Corners corner_radii, std::shared_ptr<const RenderImage> image,
                     std::uint32_t frame = 0, float opacity = 1, bool grayscale = false);

    // --- Listeners (paint) ---------------------------------------------------------------------
    // `f(const Event&, DispatchPhase, Window&, App&)` for every event of type Event in the window;
    // listeners registered earlier (outer elements) go first in the capture phase, last in bubble.
    template <class Event, class F>
    void on_mouse_event(F f);
    // Key dispatch: `f()` with a dispatch node for the element (its key context and focus handle).
    template <class F>
    decltype(auto) with_key_dispatch(std::optional<KeyContext> context, const FocusHandle* focus, F&& f);
    // Key and action listeners of the current dispatch node.
    template <class Event, class F>
    void on_key_event(F f);  // f(const Event&, DispatchPhase, Window&, App&)
    void on_action(ActionTypeId type, DispatchPhase phase, ActionListener listener);

    // --- Input state ------------------------------------------------------------------------------
    Point mouse_position() const { return mouse_position_; }
    Modifiers modifiers() const { return modifiers_; }
    // The button held down, if any.
    std::optional<MouseButton> pressed_button() const { return pressed_button_; }
    // Whether the last input came from the keyboard (key events set it, pointer events clear it).
    bool last_input_was_keyboard() const { return last_input_keyboard_; }
    // During an event: the first listener that takes the event's default action marks it so.
    void prevent_default() { default_prevented_ = true; }
    bool default_prevented() const { return default_prevented_; }
    bool is_hitbox_hovered(HitboxId id) const;
    bool is_hitbox_under_pointer(HitboxId id) const;
    // Whether `point` (window coordinates) lies in the hitbox as the frame on screen placed it: a
    // copy kept by its element may predate layers that moved since.
    bool hitbox_contains(const Hitbox& hitbox, Point point) const;
    // Dispatches `action` along the focus path (application handlers around it). True when a
    // handler stopped it.
    bool dispatch_action(const Action& action);
    // The chords of a pending multi-chord binding.
    const std::vector<Keystroke>& pending_keystrokes() const { return pending_keystrokes_; }

    // --- Focus ------------------------------------------------------------------------------------
    void focus(const FocusHandle& handle);
    void blur();
    std::optional<FocusId> focused() const;
    // A handle to the focused element, to focus it again later; none when nothing is focused or
    // its last handle is gone.
    std::optional<FocusHandle> focused_handle() const;
    // Moves the focus to the next or previous tab stop of the last frame, wrapping at the ends.
    void focus_next();
    void focus_previous();
    // Whether the focused element lies in (or is) the element that tracks `container`.
    bool focus_contained_in(FocusId container) const;
    // Whether the focused element shows a focus ring: it is focused and the last input came
    // from the keyboard.
    bool is_focus_visible(FocusId id) const { return focused() == id && last_input_keyboard_; }
    // `f(const FocusChange&, Window&, App&)` after every frame in which the focus path changed.
    template <class F>
    Subscription on_focus_change(F f);

    // --- Queries (tests, and input aimed at elements) ---------------------------------------------
    const Scene& last_scene() const { return rendered_frame_.scene; }
    const AccessibilityTree& accessibility_tree() const override { return rendered_frame_.accessibility; }
    bool focus_tab_stop(std::uint64_t focus) override;
    // Where the last frame drew the element whose global id ends with `id` (the first such).
    std::optional<Bounds> element_bounds(const ElementId& id) const override;
    std::optional<Bounds> element_bounds(const GlobalElementId& id) const;
    std::vector<Bounds> all_element_bounds(const ElementId& id) const override;
    // The key contexts from the root to the focused element in the last frame.
    std::vector<KeyContext> focused_context_chain() const;
    std::size_t hitbox_count() const { return rendered_frame_.hitboxes.size(); }

    // --- Subscriptions ------------------------------------------------------------------------
    // Callbacks may return bool: false ends the subscription.
    template <class F>  // f(Window&, App&)
    Subscription observe_activation(F f) {
        return activation_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }
    template <class F>  // f(bool hidden_or_minimized, Window&, App&)
    Subscription observe_visibility(F f) {
        return visibility_.insert(0, [f = std::move(f)](bool hidden, Window& w, App& a) mutable {
            return detail::invoke_keep(f, hidden, w, a);
        });
    }
    template <class F>  // f(Window&, App&)
    Subscription observe_appearance(F f) {
        return appearance_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }
    template <class F>  // f(Window&, App&)
    Subscription observe_bounds(F f) {
        return bounds_.insert(
            0, [f = std::move(f)](Window& w, App& a) mutable { return detail::invoke_keep(f, w, a); });
    }

    // Runs `f(Window&, App&)` at the end of the current update cycle, unless the window is gone by
    // then. Defined with the App.
    template <class F>
    void defer(F f);

    App& app() const { return app_; }
    PlatformWindow& platform_window() const { return *platform_window_; }

  private:
    friend class App;
    using WindowCallbacks = SubscriberSet<int, std::function<bool(Window&, App&)>>;

    Window(App& app, WindowId id, WindowOptions options);

    // Draws one frame: the root view renders a fresh element tree (or, for an animation frame, the
    // last tree is laid out and painted again), then layout, prepaint and paint.
    void draw();
    // A frame in which only sampled layers move: moves them in the frame on screen and draws it.
    // False (nothing changed) when the frame needs its phases after all.
    bool move_layers();
    void run_phases();
    void prepaint_deferred();
    void paint_deferred();
    void finish_frame();
    void record_global_read(TypeId type);
    // with_element_state for a key looked up by `view`; `make_id()` gives its global id when the
    // state is made.
    template <class S, class MakeId, class Init, class F>
    decltype(auto) with_element_state_at(const detail::ElementStateKeyView& view, MakeId&& make_id,
                                         Init&& init, F&& f);
    static void add_reads(std::vector<EntityId>& reads, std::vector<EntityId>& into);
    void update_hover(bool dispatch);
    void update_cursor();
    // Input (window_input.cpp, window_keyboard.cpp).
    bool dispatch_mouse(const PlatformInput& event);
    bool dispatch_key(const PlatformInput& event, std::size_t kind);
    bool dispatch_keystroke(const Keystroke& keystroke, const std::vector<std::size_t>& path);
    bool dispatch_action_on_path(const Action& action, const std::vector<std::size_t>& path);
    // Hovered hitboxes at `position`, top first: up to the first that blocks the mouse, and (for
    // scrolling) up to the first that blocks it and scrolling too.
    void hit_test(Point position, std::vector<HitboxId>& hovered, std::vector<HitboxId>& for_scroll) const;
    const Hitbox* find_hitbox(HitboxId id) const;
    // Whether `point` lies in the frame's hitbox at `index`, and inside the clips of the layers
    // around it.
    bool frame_hitbox_contains(std::size_t index, Point point) const;
    // The window-control area on top at `position` in the frame on screen.
    struct ControlAreaHit {
        WindowControlArea area;
        Bounds bounds;
        std::optional<GlobalElementId> element;
    };
    std::optional<ControlAreaHit> control_area_hit(Point position) const;
    // A left press and release on a caption button (minimise, maximise, close) act on the window.
    void press_caption_button(Point position, bool stopped);
    void release_caption_button(Point position, bool stopped);
    const GlobalElementId* hitbox_element(HitboxId id) const;
    void clear_pending_keystrokes();
    void start_pending_timeout();
    void expect_phase(int phase, std::string_view what) const;
    // The last frame's tab stops in tab order (sorted once a frame), and a focus id's place in it.
    const std::vector<detail::TabStop>& tab_order();
    std::optional<std::size_t> tab_place(FocusId id) const;
    // Called by the App when the window goes.
    void tear_down();
    void add_task(TaskCore& task);

    // App: emitting the window's subscriptions.
    void emit_activation();
    void emit_visibility();
    void emit_appearance();
    void emit_bounds();

    // PlatformWindowEvents
    void on_frame() override;
    void on_active_changed(bool active) override;
    void on_hidden_or_minimized_changed(bool hidden_or_minimized) override;
    void on_bounds_changed() override;
    void on_appearance_changed() override;
    void on_close_requested() override;
    bool on_input(const PlatformInput& input) override;
    std::optional<WindowControlArea> window_control_area_at(Point position) const override;

    App& app_;
    WindowId id_;
    WindowOptions options_;
    std::unique_ptr<PlatformWindow> platform_window_;
    AnyView root_view_;
    AnyElement rendered_;
    bool dirty_ = false;
    bool closing_ = false;
    bool drawing_ = false;
    std::uint64_t frames_drawn_ = 0;
    // Entities read during the last frame (sorted), and those read during the frame being drawn.
    std::vector<EntityId> accessed_;
    std::vector<EntityId> accessing_;
    // Globals read during the last frame, and during the frame being drawn (few: searched in order).
    std::vector<TypeId> accessed_globals_;
    std::vector<TypeId> accessing_globals_;
    bool render_requested_ = false;
    // Something since the last frame (a request, input, a next-frame callback) may change what the
    // phases make: the next frame runs them even if only layers asked for it.
    bool needs_phases_ = true;
    std::vector<std::function<void(Window&, App&)>> next_frame_callbacks_;
    std::vector<std::function<void(Window&, App&)>> after_frame_callbacks_;
    std::vector<TaskRef> tasks_;  // tasks spawned in this window; cancelled when it closes

    // The frame: what is on screen, and what the frame being drawn builds.
    enum Phase : int { kNoPhase, kLayout, kPrepaint, kPaint };
    Phase phase_ = kNoPhase;
    LayoutEngine layout_;
    std::vector<LayoutId> child_layout_stack_;
    detail::Frame rendered_frame_;
    detail::Frame next_frame_;
    detail::ElementStateMap element_states_;
    // The frame that uses states now (uses between frames count for the next one), and how many
    // distinct states it used: a render that used them all has nothing to drop.
    std::uint64_t state_frame_ = 1;
    std::size_t states_used_ = 0;
    std::vector<ElementId> id_stack_;
    std::vector<Point> offsets_{Point{}};
    std::vector<ContentMask> masks_;
    struct ActiveRemap {
        std::size_t first = 0;  // its pairs in remap_pairs_, converted once when it began
        std::size_t count = 0;
        float t = 0;
    };
    std::vector<ActiveRemap> color_remaps_;
    std::vector<RgbaRemap> remap_pairs_;
    Hsla remapped(Hsla color) const;
    struct LayerEntry {
        LayerIndex index = 0;
        Transform2D world;       // into window coordinates
        std::uint32_t slot = 0;  // its slot in the frame + 1; 0: the window
    };
    LayerEntry open_layer(const Transform2D& transform, float opacity,
                          const std::shared_ptr<const CompositorLayer>* source, Bounds element);
    LayerEntry open_opacity_layer(float opacity);
    template <class F>
    decltype(auto) in_layer(LayerEntry entry, F&& f);
    // A frame asked for by a sampled layer alone (see request_animation_frame).
    void request_layer_frame();
    std::vector<LayerEntry> layers_{LayerEntry{}};
    std::vector<TextStyle> text_styles_{TextStyle{}};
    std::vector<EntityId> views_;
    struct ScrollContainer {
        ScrollHandle handle;
        Bounds viewport;
    };
    std::vector<ScrollContainer> scroll_containers_;
    bool animation_frame_requested_ = false;
    LineLayoutCache line_cache_;

    // Input.
    Point mouse_position_;
    bool mouse_in_window_ = false;
    Modifiers modifiers_;
    std::optional<MouseButton> pressed_button_;
    std::vector<HitboxId> hovered_;             // under the pointer, top first
    std::vector<HitboxId> hovered_for_scroll_;  // the same, through hitboxes that let scrolling through
    std::vector<HitboxId> captured_;            // hovered when the held button went down
    std::vector<GlobalElementId> captured_elements_;
    std::optional<ControlAreaHit> pressed_caption_button_;
    bool dispatching_scroll_ = false;
    std::uint32_t next_hitbox_id_ = 1;
    std::vector<std::size_t> deferred_order_;
    bool last_input_keyboard_ = false;
    bool default_prevented_ = false;
    std::vector<Keystroke> pending_keystrokes_;
    std::vector<BoxedAction> pending_fallback_;  // what the pending chords matched on their own
    Task<void> pending_timeout_;
    CursorStyle cursor_ = CursorStyle::Arrow;

    // Focus.
    std::optional<WeakFocusHandle> focus_;
    std::vector<FocusId> focus_path_;  // as of the last frame
    std::vector<std::size_t> focus_nodes_scratch_;
    std::vector<FocusId> focus_ids_scratch_;
    bool reveal_requested_ = false;
    float reveal_margin_ = 0;
    SubscriberSet<int, std::function<bool(const FocusChange&, Window&, App&)>> focus_listeners_;
    WindowCallbacks activation_;
    SubscriberSet<int, std::function<bool(bool, Window&, App&)>> visibility_;
    WindowCallbacks appearance_;
    WindowCallbacks bounds_;
};

}  // namespace ui
