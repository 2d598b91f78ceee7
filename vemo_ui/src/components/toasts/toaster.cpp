/*
 * Draws the stack of toasts at a corner or edge of the window and runs their countdowns without a
 * ticking clock. A render takes one instant, picks the toasts to show, matches the slots in
 * ToasterState to them, advances the timers and starts a task that waits for the nearest expiry.
 * When that task fires it notifies the state, and the render that follows finds the expired toast
 * and reports it. Slots must be matched first, because the pause check and the timers read them.
 * Heights measured by an earlier layout then decide the stack's geometry.
 */
#include "vemo_ui/src/components/toasts/toaster.hpp"

// Sections: the steps · the wake-up · the render

#include <algorithm>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/toasts/toast_host.hpp"
#include "vemo_ui/src/components/toasts/toast_list.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

// Kept from the window's edges; in a narrow viewport it is taken off both sides of the width.
constexpr float kEdgeMargin = 16;
constexpr float kRegionWidth = 384;
constexpr float kNarrowViewport = 640;
constexpr unsigned kRegionPriority = 10;  // above a Modal's layer

// A slot that is merely Pressed does not count, so pressing the button without moving leaves the
// timers to the other pause conditions.
bool is_dragging(const ToasterState& state) {
    return std::ranges::any_of(
        state.slots, [](const auto& entry) { return entry.second.drag_phase == DragPhase::Dragging; });
}

bool focus_in_a_toast(const ToasterState& state, const ui::Window& window) {
    return std::ranges::any_of(
        state.slots, [&](const auto& entry) { return entry.second.focus_handle.contains_focused(window); });
}

// --- The wake-up -------------------------------------------------------------------------------------------

// Waits for `deadline`, then clears the pending deadline and draws the Toaster again, whose timers
// then report what is due and schedule what comes next. A quitting App or a closed window ends it
// silently (closing the window cancels the task).
void start_wake_up(ui::Instant deadline, const ui::Entity<ToasterState>& state, ui::Window& window,
                   ui::App& app) {
    // The task holds the state weakly, so a long wait does not keep a removed Toaster's state
    // alive.
    app.spawn_in(
           window.handle(),
           [deadline, weak = state.downgrade()](ui::AnyWindowHandle handle, ui::App& a) -> ui::Task<void> {
               // A named timer: GCC 12 mishandles a temporary inside co_await.
               ui::Timer timer(a.clock(), deadline);
               co_await timer;
               if (a.is_quitting()) {
                   co_return;
               }
               (void)handle.update(a, [&weak](ui::Window&, ui::App& b) {
                   (void)weak.update(b, [](ToasterState& s, ui::Context<ToasterState>& cx) {
                       // Must be cleared before the next render: a deadline already past would
                       // count as "at least as early" in schedule_wake_up and block later
                       // wake-ups.
                       s.wake_at.reset();
                       cx.notify();
                   });
               });
           })
        .detach();
}

// Keeps `wake_at` at the earliest deadline asked for and starts a task only when the new one comes
// sooner. Renders that happen in between therefore do not pile up tasks.
void schedule_wake_up(const std::optional<ui::Duration>& next_expiry, ui::Instant now,
                      const ui::Entity<ToasterState>& state, ui::Window& window, ui::App& app) {
    // No timer is running: the toasts are paused, have no time limit, or there are none. Whatever
    // ends the pause has to cause a render itself.
    if (!next_expiry) {
        return;
    }
    // A deadline past the last instant the clock can name (a duration meant as "forever") never
    // comes: nothing waits for it.
    const std::optional<ui::Instant> deadline = instant_after(now, *next_expiry);
    if (!deadline) {
        return;
    }
    // With a wake-up pending at 3 s, a deadline of 5 s returns false, since the render at 3 s will
    // schedule the 5 s one. A deadline of 2 s replaces it and returns true.
    const bool earlier = state.update(app, [&](ToasterState& s, ui::Context<ToasterState>&) {
        if (s.wake_at && *s.wake_at <= *deadline) {
            return false;
        }
        s.wake_at = *deadline;
        return true;
    });
    // A later task already waiting is not cancelled; when it fires it only causes one more render,
    // which reads the timers afresh.
    if (earlier) {
        start_wake_up(*deadline, state, window, app);
    }
}

// --- The render --------------------------------------------------------------------------------------------

ui::AnyElement render_ordinary(Toaster& options, ui::Window& window, ui::App& app) {
    // 1-2. One instant for every step; the state under the child "toaster" of the region's id.
    const ui::Instant now = app.clock().now();
    const bool motion = theme::motion_enabled(app);
    // Looked up under the region's id, so Toasters with different ids keep separate slots, and the
    // state lasts from render to render although the Toaster record does not.
    const ui::Entity<ToasterState> state = window.with_element_id(&options.element_id, [&] {
        return window.use_keyed_state<ToasterState>("toaster", app,
                                                    [](ui::Window&, ui::App&) { return ToasterState{}; });
    });

    // 3-6. The toasts drawn, their slots, the pause and the timers.
    const std::vector<ToastRecord> visible = visible_toasts(options.toasts, options.limit, motion, now);
    // Set inside the update and used again below, so the stack is drawn with the same pause
    // decision the timers were run with.
    bool paused = false;
    TimerRun timers = state.update(app, [&](ToasterState& s, ui::Context<ToasterState>&) {
        // The order matters: toasts_paused looks at the focus and drag of the slots, which must
        // not include toasts that are gone, and run_toast_timers skips a toast that has no slot.
        sync_toast_slots(s, visible, options.default_duration_ms, now);
        paused = toasts_paused(s, window);
        return run_toast_timers(s, visible, options.default_duration_ms, paused, now);
    });

    // 7. Ran out: told after this update, inside the window (a window gone by then hears nothing).
    if (options.on_open_change) {
        // Without a callback nothing is told, yet the slots are already marked expired.
        for (std::string& id : timers.ran_out) {
            window.defer([change = options.on_open_change, id = std::move(id)](ui::Window& w, ui::App& a) {
                (*change)(id, false, w, a);
            });
        }
    }

    // 8. One wake-up for the earliest deadline, unless one at least as early is pending.
    schedule_wake_up(timers.next_expiry, now, state, window, app);

    // 9-11. Width, the expanded flag, the targets and the region's height.
    const ui::Size viewport = window.viewport_size();
    const float width = toaster_width(viewport.width);
    // Read only after the update above, so it sees the slots that were just added or dropped.
    const ToasterState& current = state.read(app);
    const bool expanded = current.hovered || options.expand;
    std::vector<float> heights;
    heights.reserve(visible.size());
    for (const ToastRecord& toast : visible) {
        // One height per visible toast, in the same order, so that heights, layout and toasts
        // share an index. A toast not laid out yet counts as 0 px high.
        const auto found = current.slots.find(toast.id_text());
        heights.push_back(found != current.slots.end() ? found->second.height() : 0.0f);
    }
    const std::vector<SlotGeometry> layout = stack_layout(heights, expanded, width);

    // 12. The slots; moving ones ask for frames that render again.
    StackInputs inputs;
    inputs.toasts = visible;
    inputs.layout = layout;
    inputs.heights = heights;
    inputs.expanded = expanded;
    inputs.width = width;
    inputs.motion = motion;
    inputs.now = now;
    inputs.paused = paused;
    // Points into the local `timers`, as `element_id` below points into `options`. Both end with
    // this render, so a handler that runs later must not keep these pointers.
    inputs.readings = &timers.readings;
    inputs.swipe = swipe_direction(options.position);
    inputs.top = is_top_position(options.position);
    inputs.element_id = &options.element_id;
    inputs.swipe_threshold = options.swipe_threshold;
    inputs.swipe_disabled = options.swipe_disabled;
    inputs.show_progress = options.show_progress;
    inputs.on_open_change = options.on_open_change;
    inputs.state = state;
    StackSlots slots = build_toast_slots(inputs, window, app);
    // Animation frames are requested only while something moves; otherwise the next render comes
    // from a notify or the wake-up.
    if (slots.moving) {
        window.request_render_frame();
    }

    // 13-14. The region: anchored at its corner, drawn last (with the contexts of where it was
    // declared), hovered as a whole.
    const ui::Point origin = toaster_origin(options.position, viewport, window.safe_area_insets(), width);
    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Region;
    node.name = "Notifications";
    ui::Div region = ui::div()
                         .id(options.element_id)
                         .relative()
                         .w(ui::px(width))
                         .h(ui::px(region_height(layout)))
                         .accessibility(std::move(node))
                         .on_hover([weak = state.downgrade()](bool hovered, ui::Window&, ui::App& a) {
                             (void)weak.update(a, [hovered](ToasterState& s, ui::Context<ToasterState>& cx) {
                                 // Notifies only on a real change. The render it causes stops or
                                 // resumes the timers and may expand or collapse the stack.
                                 if (s.hovered != hovered) {
                                     s.hovered = hovered;
                                     cx.notify();
                                 }
                             });
                         });
    for (ui::AnyElement& slot : slots.slots) {
        region.child(std::move(slot));
    }
    ui::AnyElement anchored =
        ui::anchored()
            .position(origin)
            .anchor(inputs.top ? ui::AnchorCorner::TopLeft : ui::AnchorCorner::BottomLeft)
            .child(std::move(region));
    return providers::deferred_in_provider_scope(std::move(anchored), kRegionPriority);
}

}  // namespace

// --- The steps ---------------------------------------------------------------------------------------------

std::vector<ToastRecord> visible_toasts(std::span<const ToastRecord> toasts, std::uint64_t limit, bool motion,
                                        ui::Instant now) {
    std::vector<ToastRecord> visible;
    for (const ToastRecord& toast : toasts) {
        // With motion on, a toast dismissed at 1.00 s is still drawn at 1.15 s and gone at 1.20 s.
        // With motion off it goes at once.
        const bool leaving =
            motion && toast.dismissed_at && elapsed_between(*toast.dismissed_at, now) < toasts::kToastExit;
        if (toast.open || leaving) {
            visible.push_back(toast);
        }
    }
    // Leaving toasts count towards the limit too. With 7 toasts and a limit of 5 the first two are
    // erased, the list being oldest first; a limit of 0 leaves none.
    if (visible.size() > limit) {
        visible.erase(visible.begin(), visible.end() - static_cast<std::ptrdiff_t>(limit));
    }
    return visible;
}

// A length of 0 passes through unchanged and means that the toast never runs out.
ui::Duration full_duration(const ToastRecord& toast, std::uint64_t default_duration_ms) {
    return saturating_milliseconds(toast.duration_ms.value_or(default_duration_ms));
}

void sync_toast_slots(ToasterState& state, std::span<const ToastRecord> visible,
                      std::uint64_t default_duration_ms, ui::Instant now) {
    // A toast that drops out, even just by exceeding the limit, loses its slot; if it shows again
    // it starts with a new one and a full timer.
    std::erase_if(state.slots, [&](const auto& entry) {
        return std::ranges::none_of(visible,
                                    [&](const ToastRecord& toast) { return toast.id_text() == entry.first; });
    });
    for (const ToastRecord& toast : visible) {
        const ui::Duration full = full_duration(toast, default_duration_ms);
        auto [found, made] = state.slots.try_emplace(toast.id_text());
        ToastSlotState& slot = found->second;
        // The new slot takes the current counters as seen, so a toast that arrives with a restart
        // count of 3 does not set off the checks below.
        if (made) {
            slot = ToastSlotState::entering(now, full, toast.restart_count, toast.bump_count);
        }
        if (!(slot.height() > 0)) {
            slot.entered_at = now;  // the slide starts with the first frame that shows the toast
        }
        // Any difference counts, not just an increase. Clearing `expired` lets the toast run out
        // and be reported again, and clearing `running_since` makes the timer count from this
        // render if nothing pauses it.
        if (toast.restart_count != slot.seen_restart_count) {
            slot.seen_restart_count = toast.restart_count;
            slot.remaining = full;
            slot.running_since.reset();
            slot.expired = false;
            slot.swiped_at.reset();
        }
        // A bump only stamps its start for the animation; the timer runs on untouched.
        if (toast.bump_count != slot.seen_bump_count) {
            slot.seen_bump_count = toast.bump_count;
            slot.bumped_at = now;
        }
    }
}

// Time is banked only when a timer stops. With 5 s remaining and running since 1 s, a pause at 3 s
// stores 3 s; resumed at 10 s, the toast runs out at 13 s.
TimerRun run_toast_timers(ToasterState& state, std::span<const ToastRecord> visible,
                          std::uint64_t default_duration_ms, bool paused, ui::Instant now) {
    TimerRun run;
    for (const ToastRecord& toast : visible) {
        ToastSlotState* slot = state.find(toast.id_text());
        const ui::Duration full = full_duration(toast, default_duration_ms);
        // Closed toasts still sliding out, toasts without a time limit and those already reported
        // get no reading and no wake-up.
        if (slot == nullptr || !toast.open || full == ui::Duration::zero() || slot->expired) {
            continue;
        }
        if (paused) {
            if (slot->running_since) {
                // Clamped because the pause may be noticed late: 1 s remaining after 1.5 s of
                // running becomes 0, and the toast is reported below even though the timers are
                // paused.
                slot->remaining = std::max(slot->remaining - elapsed_between(*slot->running_since, now),
                                           ui::Duration::zero());
                slot->running_since.reset();
            }
        } else if (!slot->running_since) {
            slot->running_since = now;
        }
        ui::Duration left = slot->remaining;
        // While paused there is no `running_since`, so what was banked is what is left.
        if (slot->running_since) {
            const ui::Duration ran = elapsed_between(*slot->running_since, now);
            if (ran > slot->remaining) {
                left = ui::Duration::zero();
            } else {
                left -= ran;
            }
        }
        if (left == ui::Duration::zero()) {
            // Set so that the toast is reported once, even if its owner leaves it open; only a
            // restart or a new slot clears it.
            slot->expired = true;
            run.ran_out.push_back(toast.id_text());
            continue;
        }
        // A paused timer has no deadline, but its reading is still recorded below.
        if (!paused) {
            run.next_expiry = run.next_expiry ? std::min(*run.next_expiry, left) : left;
        }
        run.readings.insert_or_assign(toast.id_text(), TimerReading{left, full});
    }
    return run;
}

bool toasts_paused(const ToasterState& state, const ui::Window& window) {
    // Focus counts only when it came from the keyboard: a click focuses the card too, and a click
    // on an action that keeps its toast must not stop the region's timers once the pointer leaves.
    const bool keyboard_focus = window.last_input_was_keyboard() && focus_in_a_toast(state, window);
    return keyboard_focus || is_dragging(state) || state.hovered || !window.is_active();
}

// A 640 px viewport gives 384, a 639 px one 639 - 32 = 607, and a 20 px one 0 instead of -12.
float toaster_width(float viewport_width) {
    if (viewport_width >= kNarrowViewport) {
        return kRegionWidth;
    }
    return std::max(viewport_width - 2 * kEdgeMargin, 0.0f);
}

// For BottomRight in a 1280 by 800 viewport without insets, x is 1280 - 16 - 384 = 880 and y is
// 800 - 16 = 784, from where the region grows upwards.
ui::Point toaster_origin(ToasterPosition position, ui::Size viewport, ui::Edges insets, float width) {
    float x = 0;
    switch (position) {
        case ToasterPosition::TopLeft:
        case ToasterPosition::BottomLeft:
            x = insets.left + kEdgeMargin;
            break;
        case ToasterPosition::TopCenter:
        case ToasterPosition::BottomCenter:
            x = (viewport.width - width) / 2;
            break;
        case ToasterPosition::TopRight:
        case ToasterPosition::BottomRight:
        // A value outside the enum lands at the right, in line with the position table, which
        // falls back to its BottomRight row.
        default:
            x = viewport.width - kEdgeMargin - insets.right - width;
            break;
    }
    const float y =
        is_top_position(position) ? insets.top + kEdgeMargin : viewport.height - kEdgeMargin - insets.bottom;
    return {x, y};
}

ui::AnyElement Toaster::render(ui::Window& window, ui::App& app) && {
    return render_toaster(std::move(*this), window, app);
}

ui::AnyElement render_toaster(Toaster options, ui::Window& window, ui::App& app) {
    // `app_wide` is true by default, so a caller that wants its own `toasts` drawn must turn it
    // off.
    if (options.app_wide) {
        return toasts::app_wide_toaster(std::move(options), window, app);
    }
    return render_ordinary(options, window, app);
}

}  // namespace vemo_ui::components::feedback
