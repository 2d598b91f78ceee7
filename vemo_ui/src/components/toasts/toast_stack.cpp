/*
 * Places and moves the visible toasts of one region. stack_layout turns measured heights into
 * targets; build_toast_slots tweens each target into a Drawn, lets add_own_motion and then
 * add_swipe adjust it, and makes a positioned box from the result. Handlers on those boxes write
 * drags, swipes and heights into the shared ToasterState, and the next build reads them back from
 * there. A press has to come before its moves and its release, since both are ignored while a slot
 * is idle.
 */
#include "vemo_ui/src/components/toasts/toast_stack.hpp"

// Sections: layout · motion · the slot's handlers · the slots

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/feedback/toast.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/motion/tween.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;

constexpr float kGap = 16;               // px between expanded toasts, and each step of the deck
constexpr float kDeckShrink = 0.05f;     // per step of depth
constexpr float kBump = 0.04f;           // the bump's largest swell
constexpr float kDragSlop = 2;           // px before a press becomes a drag
constexpr ui::Duration kMotion = 200ms;  // enter, exit, bump, swipe-out and the geometry tween

// --- Motion ------------------------------------------------------------------------------------------------

// Progress from a stamp over the motion's length, capped at 1; a stamp after now counts as 0.
float progress_since(ui::Instant stamp, ui::Instant now) {
    // A stamp 50 ms old gives 0.25 and one 300 ms old gives 1, so a finished enter or bump can
    // keep its stamp without playing again.
    const float elapsed = std::chrono::duration<float>(elapsed_between(stamp, now)).count();
    return std::min(elapsed / std::chrono::duration<float>(kMotion).count(), 1.0f);
}

float eased(float p) {
    // These control points give a quick start and a soft landing.
    return motion::cubic_bezier(0, 0, 0.2f, 1, p);
}

// The drawn geometry of one toast this frame, and whether it still moves.
struct Drawn {
    float offset = 0;
    float inset = 0;
    float height = 0;
    float opacity = 1;
    float shift = 0;  // horizontal, + to the right
    bool moving = false;
};

// Lives for one pass of the slot loop: both references borrow from the record and the state read
// there.
struct ToastMotion {
    const ToastRecord& record;
    const ToastSlotState& slot;
    float h = 0;  // measured height
    std::size_t depth = 0;
};

// Adjusts the tweened geometry in a fixed order: the enter slide first, then the exit, which
// starts from wherever the enter has brought the card, then the bump on top of both.
void add_own_motion(Drawn& d, const ToastMotion& m, const StackInputs& in) {
    const bool measured = m.h > 0;
    const float enter = progress_since(m.slot.entered_at, in.now);
    // An unmeasured toast cannot slide in, because the slide starts exactly one height outside the
    // anchored edge.
    if (enter < 1 && measured) {
        d.moving = true;
        // Runs from -h to the target offset. With h 60 and a target of 76, an eased progress of
        // 0.5 gives 136 * 0.5 - 60 = 8.
        d.offset = (d.offset + m.h) * eased(enter) - m.h;
    }
    // Both are checked so that an open record which still carries a stamp is not drawn leaving.
    if (m.record.dismissed_at && !m.record.open) {
        const float e = eased(progress_since(*m.record.dismissed_at, in.now));
        // Set even when the exit has reached its end, so frames keep coming for as long as the
        // closed toast is among the inputs.
        d.moving = true;
        // One height beyond where the card sits (an entering card: where its slide has brought it)
        // when expanded, its deck step collapsed.
        const float target = in.expanded ? d.offset - m.h : kGap * static_cast<float>(m.depth) - m.h;
        // A swiped toast already leaves by its swipe; the exit slide would pull it off that path.
        if (!m.slot.swiped_at) {
            d.offset = d.offset + e * (target - d.offset);
        }
    }
    if (m.slot.bumped_at) {
        const float p = progress_since(*m.slot.bumped_at, in.now);
        if (p < 1) {
            d.moving = true;
            // Half a sine wave, so the swell starts and ends at nothing. Halfway, a card 360 wide
            // and 60 high gets 7.2 px wider on each side and 62.4 px high, its offset 1.2 px lower
            // to keep it centred.
            const float b = std::sin(std::numbers::pi_v<float> * p) * kBump;
            // A deck card drawn shorter than its content swells from its full measured height.
            const float hb = std::max(d.height, m.h);
            d.inset -= in.width * b / 2;
            d.offset -= hb * b / 2;
            d.height = (1 + b) * hb;
        }
    }
}

// Turns a drag or a finished swipe into one distance along the swipe direction, then applies it to
// the offset or to the sideways shift. It runs after the toast's own motion because a vertical
// swipe subtracts from the offset which that motion has set.
void add_swipe(Drawn& d, const ToastMotion& m, const StackInputs& in) {
    const bool across = in.swipe == SwipeDirection::Left || in.swipe == SwipeDirection::Right;
    float shift = 0;
    if (m.slot.swiped_at) {
        const float full = across ? in.width : m.h;
        float e = 1;
        // Without motion the toast goes straight to the full distance and asks for no further
        // frames.
        if (in.motion) {
            e = eased(progress_since(*m.slot.swiped_at, in.now));
            d.moving = d.moving || e < 1;
        }
        // Starts where the pointer let go, so nothing jumps: released at 80 in a region 360 wide,
        // an eased progress of 0.5 gives 80 + 0.5 * 280 = 220.
        shift = m.slot.release_offset + e * (full - m.slot.release_offset);
    } else if (m.slot.drag_phase != DragPhase::Idle) {
        shift = m.slot.drag_offset;
    }
    switch (in.swipe) {
        case SwipeDirection::Up:
        case SwipeDirection::Down:
            d.offset -= shift;  // towards the anchored edge either way
            break;
        case SwipeDirection::Right:
            d.shift = shift;
            break;
        case SwipeDirection::Left:
            d.shift = -shift;
            break;
    }
}

// Runs `f(ToasterState&)` when the state is still there; notifies when `f` answers true.
template <class F>
void change_state(const ui::WeakEntity<ToasterState>& state, ui::App& app, F&& f) {
    (void)state.update(app, [&](ToasterState& s, ui::Context<ToasterState>& cx) {
        if (f(s)) {
            cx.notify();
        }
    });
}

}  // namespace

// --- Layout ------------------------------------------------------------------------------------------------

std::vector<SlotGeometry> stack_layout(std::span<const float> heights, bool expanded, float width) {
    const std::size_t n = heights.size();
    std::vector<SlotGeometry> layout(n);
    if (expanded) {
        float below = 0;  // the newer toasts' heights and gaps
        // Goes from newest to oldest, as the newest sits at the anchored edge. Heights {40, 60}
        // give the newest offset 0 and the older one 60 + 16 = 76.
        for (std::size_t i = n; i-- > 0;) {
            layout[i] = {below, 0, heights[i], 1};
            below += heights[i] + kGap;
        }
        return layout;
    }
    // The newest toast sets the size of the whole deck; the check for none keeps n - 1 from
    // wrapping around.
    const float front = n == 0 ? 0 : heights[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
        const auto depth = static_cast<float>(n - 1 - i);
        if (depth == 0) {
            layout[i] = {0, 0, front, 1};
            continue;
        }
        // Reaches 0 at depth 20; the floor keeps deeper cards from getting a negative size.
        const float s = std::max(1 - kDeckShrink * depth, 0.0f);
        // Shrinks about the card's centre and moves that centre 16 px per step. At depth 1, with a
        // front height of 60 and a width of 360, s is 0.95: offset 1.5 + 16 = 17.5, inset 9,
        // height 57. The content is transparent, so only the card's edge shows.
        layout[i] = {front * (1 - s) / 2 + kGap * depth, width * (1 - s) / 2, front * s, 0};
    }
    return layout;
}

float region_height(std::span<const SlotGeometry> layout) {
    float height = 0;
    for (const SlotGeometry& g : layout) {
        // The front card need not reach furthest: the card behind it in a deck of height 60 ends
        // at 17.5 + 57 = 74.5.
        height = std::max(height, g.offset + g.height);
    }
    return height;
}

// --- The slot's handlers -----------------------------------------------------------------------------------

void swipe_press(ToasterState& state, std::string_view id, ui::Point position) {
    if (ToastSlotState* slot = state.find(id)) {
        slot->drag_origin = position;
        // Clears what an earlier drag left behind, so the toast does not jump to that distance
        // when pressed.
        slot->drag_offset = 0;
        slot->drag_phase = DragPhase::Pressed;
    }
}

bool swipe_move(ToasterState& state, std::string_view id, ui::Point position, SwipeDirection direction) {
    ToastSlotState* slot = state.find(id);
    // A pointer dragged onto this toast from elsewhere finds it idle and does not move it.
    if (slot == nullptr || slot->drag_phase == DragPhase::Idle) {
        return false;
    }
    const float dx = position.x - slot->drag_origin.x;
    const float dy = position.y - slot->drag_origin.y;
    // Distance along the swipe direction, positive the way the toast may leave. For Right, a press
    // at x 100 moved to 130 gives 30, and moved to 60 gives -40.
    float m = 0;
    switch (direction) {
        case SwipeDirection::Up:
            m = -dy;
            break;
        case SwipeDirection::Right:
            m = dx;
            break;
        case SwipeDirection::Down:
            m = dy;
            break;
        case SwipeDirection::Left:
            m = -dx;
            break;
    }
    // Pulling the other way leaves the toast at its place instead of dragging it into the window.
    slot->drag_offset = std::max(m, 0.0f);
    // Tests the signed distance, not the clamped one, so a pull of more than 2 px the wrong way
    // counts as dragging too.
    if (std::abs(m) > kDragSlop) {
        slot->drag_phase = DragPhase::Dragging;
    }
    return true;
}

SwipeRelease swipe_release(ToasterState& state, std::string_view id, float threshold, ui::Instant now) {
    ToastSlotState* slot = state.find(id);
    if (slot == nullptr || slot->drag_phase == DragPhase::Idle) {
        return {};
    }
    // Ends the drag whatever follows. Below the threshold this alone sends the toast back, because
    // add_swipe ignores the drag offset of an idle slot.
    slot->drag_phase = DragPhase::Idle;
    // With a threshold of 50, a release at 49 returns the toast and one at 50 swipes it out.
    if (slot->drag_offset < threshold) {
        return {true, false};
    }
    // The stamp starts the swipe-out in add_swipe, suppresses the exit slide and makes click_toast
    // ignore the click that ends the swipe.
    slot->swiped_at = now;
    slot->release_offset = slot->drag_offset;
    return {true, true};
}

void click_toast(const ToasterState& state, std::string_view id, const SharedToastCallback& on_click,
                 ui::Window& window, ui::App& app) {
    const auto found = state.slots.find(id);
    if (found == state.slots.end() || found->second.swiped_at || !on_click) {
        return;
    }
    // Reached only when a callback will run, so clicks on a toast without one go on to other
    // listeners.
    app.stop_propagation();
    (*on_click)(std::string(id), window, app);
}

void record_toast_height(float& cell, const ui::Entity<ToasterState>& state, ui::Bounds laid_out,
                         ui::Window& window, ui::App& app) {
    // Without this tolerance each layout could ask for another redraw, which lays out again. The
    // negated comparison also turns away a height that is not a number.
    if (!(std::abs(laid_out.size.height - cell) > 0.5f)) {
        return;
    }
    cell = laid_out.size.height;
    state.update(app, [](ToasterState&, ui::Context<ToasterState>& cx) { cx.notify(); });
    window.request_render_frame();
}

// --- The slots ---------------------------------------------------------------------------------------------

StackSlots build_toast_slots(const StackInputs& in, ui::Window& window, ui::App& app) {
    StackSlots out;
    out.slots.reserve(in.toasts.size());
    const ToasterState& state = in.state.read(app);
    // The pointer handlers keep only this weak handle, so they do not keep the state alive, and
    // they do nothing once it is gone.
    const ui::WeakEntity<ToasterState> weak = in.state.downgrade();
    const std::size_t n = in.toasts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ToastRecord& record = in.toasts[i];
        const std::string& id = record.id_text();
        const auto found = state.slots.find(id);
        if (found == state.slots.end()) {
            continue;  // the Toaster makes a slot for every visible toast before it gets here
        }
        const ToastSlotState& slot = found->second;
        // Toasts, heights and layout are matched by index, so the three spans must be of equal
        // length and in the same order.
        const float h = in.heights[i];
        const bool measured = h > 0;
        const std::size_t depth = n - 1 - i;

        // 1. The geometry tween, keyed so that a toast's first measured geometry is taken at once.
        const SlotGeometry& target = in.layout[i];
        const std::array targets{target.offset, target.inset, target.height, target.content_opacity};
        // The key changes from "id:false" to "id:true" at the first measurement, which starts a
        // fresh tween instead of growing the toast from height 0.
        const ui::ElementId tween_key(id + (measured ? ":true" : ":false"));
        const std::vector<float> tweened = window.with_element_id(
            in.element_id, [&] { return motion::use_tween(tween_key, targets, kMotion, window, app); });
        // The order must match that of `targets`; shift and moving start at their defaults.
        Drawn d{tweened[0], tweened[1], tweened[2], tweened[3]};

        // 2. The toast's own motion, then the drag or swipe on top.
        const ToastMotion m{record, slot, h, depth};
        // Switching motion off drops the enter, exit and bump, while a drag still follows the
        // pointer.
        if (in.motion) {
            add_own_motion(d, m, in);
        }
        add_swipe(d, m, in);
        out.moving = out.moving || d.moving;
        // Cards behind the front one are always cut to their deck height; others only while the
        // drawn height differs from the measured one, so that a resting toast can grow with its
        // content.
        const bool constrained = (!in.expanded && depth != 0) || (measured && std::abs(d.height - h) > 0.5f);

        // 3. The toast's options.
        Toast toast(record);
        const TimerReading* reading = nullptr;
        if (in.readings != nullptr) {
            const auto it = in.readings->find(id);
            reading = it == in.readings->end() ? nullptr : &it->second;
        }
        // A record's own progress setting wins over the Toaster's default, and a toast without a
        // timer reading gets no progress at all.
        if (reading != nullptr && record.progress.value_or(in.show_progress)) {
            const float left = std::chrono::duration<float>(reading->left).count();
            const float full = std::chrono::duration<float>(reading->full).count();
            // With 2 s left of 5 s the value is 0.4.
            toast.progress_value = std::min(1.0f, left / full);
            // While paused the toast gets its current value but no remaining time.
            if (!in.paused) {
                toast.time_left = reading->left;
            }
        }
        toast.focus_handle = slot.focus_handle;
        if (in.on_open_change) {
            toast.on_close = std::make_shared<const ToastCallback>(
                [change = in.on_open_change](const std::string& toast_id, ui::Window& w, ui::App& a) {
                    (*change)(toast_id, false, w, a);
                });
        }
        toast.opacity = std::clamp(d.opacity, 0.0f, 1.0f);

        // 4. The slot: placed from the anchored edge, its content measured after every layout.
        ui::Div content = ui::div().relative().w_full().flex_none().child(std::move(toast));
        // Measures the content, not the box around it. The content does not shrink in the flex
        // column, so a box cut to its deck height does not feed that height back as the toast's
        // own.
        ui::AnyElement measured_content =
            ui::custom(std::move(content), [cell = slot.measured_height, state = in.state](
                                               ui::ElementPhase phase, std::optional<ui::Bounds> bounds,
                                               ui::Window& w, ui::App& a, ui::FunctionRef<void()> run) {
                run();
                if (phase == ui::ElementPhase::Prepaint && bounds) {
                    record_toast_height(*cell, state, *bounds, w, a);
                }
            });
        ui::Div box = ui::div().id("toast-slot").absolute().flex().flex_col();
        if (in.top) {
            box.top(ui::px(d.offset));
        } else {
            box.bottom(ui::px(d.offset));
        }
        // The shift is added on one side and taken from the other, which keeps the width: inset 9
        // and shift 30 give left 39 and right -21.
        box.left(ui::px(d.inset + d.shift)).right(ui::px(d.inset - d.shift));
        if (constrained) {
            box.h(ui::px(d.height)).overflow_hidden();
        }
        // An unmeasured toast is laid out but invisible, so that its height can be known before it
        // is first seen.
        if (!measured) {
            box.opacity(0);
        } else if (record.on_click) {
            box.cursor(theme::uses_pointer_cursor() ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
        }
        // Attached to toasts without a callback as well; click_toast decides at the time of the
        // click, when a swipe may already have been stamped.
        box.on_click(
            [weak, id, on_click = record.on_click](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                if (const auto strong = weak.upgrade()) {
                    click_toast(strong->read(a), id, on_click, w, a);
                }
            });
        ui::AnyElement placed;
        if (in.swipe_disabled) {
            placed = std::move(box).child(std::move(measured_content));
        } else {
            box.on_mouse_down(ui::MouseButton::Left,
                              [weak, id](const ui::MouseDownEvent& e, ui::Window&, ui::App& a) {
                                  change_state(weak, a, [&](ToasterState& s) {
                                      swipe_press(s, id, e.position);
                                      // No redraw is needed, as a fresh press has a drag distance
                                      // of 0.
                                      return false;
                                  });
                              });
            box.on_mouse_move([weak, id, swipe = in.swipe](const ui::MouseMoveEvent& e, ui::Window&,
                                                           ui::App& a) {
                // A move without the button held must not drag a toast.
                if (e.pressed_button != ui::MouseButton::Left) {
                    return;
                }
                change_state(weak, a, [&](ToasterState& s) { return swipe_move(s, id, e.position, swipe); });
            });
            // The release is taken before any other listener, wherever it happens: a child that
            // stops the event (an action button) would otherwise leave the toast held, and its
            // timers paused, for good; and a swipe must be known before the click it ends.
            placed = ui::custom(
                std::move(box).child(std::move(measured_content)),
                [weak, id, threshold = in.swipe_threshold, change = in.on_open_change](
                    ui::ElementPhase phase, std::optional<ui::Bounds>, ui::Window& w, ui::App&,
                    ui::FunctionRef<void()> run) {
                    run();
                    if (phase != ui::ElementPhase::Paint) {
                        return;
                    }
                    w.on_mouse_event<ui::MouseUpEvent>(
                        [weak, id, threshold, change](const ui::MouseUpEvent& e, ui::DispatchPhase dispatch,
                                                      ui::Window& win, ui::App& a) {
                            // Each painted slot with swiping enabled hears the release;
                            // swipe_release changes only those that are held, and the rest report
                            // no change.
                            if (dispatch != ui::DispatchPhase::Capture || e.button != ui::MouseButton::Left) {
                                return;
                            }
                            // Carried out of the update so that the caller's callback runs after
                            // the change to the state is finished.
                            bool swiped = false;
                            change_state(weak, a, [&](ToasterState& s) {
                                const SwipeRelease release = swipe_release(s, id, threshold, a.clock().now());
                                swiped = release.swiped;
                                return release.changed;
                            });
                            if (swiped && change) {
                                (*change)(id, false, win, a);
                            }
                        });
                });
        }
        // Every slot is "toast-slot": under its toast's id the framework keeps their presses, clicks
        // and pointer captures apart.
        out.slots.emplace_back(ui::id_scope(ui::ElementId(id), std::move(placed)));
    }
    return out;
}

}  // namespace vemo_ui::components::feedback
