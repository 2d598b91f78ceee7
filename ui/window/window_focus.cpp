/*
 * Keeps focus as a weak reference to a handle's shared state, so a focused element can vanish
 * without being told to give focus up. Tab moves sort the last rendered frame's tab stops on first
 * use, look up the focused id there and pass the chosen handle to Window::focus(). That call also
 * asks for a reveal, which a later prepaint answers by scrolling the enclosing containers through
 * their ScrollHandles, innermost first. Focus changes are worked out from the ids on the focus
 * path before and after.
 */
#include "ui/runtime/app.hpp"

// Focus: focus handles, the window's focused element, tab order, and revealing the focused element
// in its scroll containers.

#include <algorithm>
#include <cmath>

namespace ui {

// --- Handles -----------------------------------------------------------------------------------------

FocusHandle FocusHandle::create() {
    // Relaxed order is enough: the counter has to give distinct ids, not to order other memory.
    static std::atomic<std::uint64_t> next{1};
    auto state = std::make_shared<detail::FocusState>();
    state->id = FocusId{next.fetch_add(1, std::memory_order_relaxed)};
    return FocusHandle(std::move(state));
}

// Const because it writes to the shared state, not to the handle, so copies of the handle see the
// change too.
const FocusHandle& FocusHandle::tab_stop(bool stop) const {
    expect(state_ != nullptr, "tab_stop on an empty focus handle");
    state_->tab_stop = stop;
    return *this;
}

const FocusHandle& FocusHandle::tab_index(int index) const {
    expect(state_ != nullptr, "tab_index on an empty focus handle");
    state_->tab_index = index;
    return *this;
}

void FocusHandle::focus(Window& window) const {
    window.focus(*this);
}

bool FocusHandle::is_focused(const Window& window) const {
    return state_ != nullptr && window.focused() == state_->id;
}

bool FocusHandle::contains_focused(const Window& window) const {
    return state_ != nullptr && window.focus_contained_in(state_->id);
}

WeakFocusHandle FocusHandle::downgrade() const {
    return WeakFocusHandle(state_, id());
}

std::optional<FocusHandle> WeakFocusHandle::upgrade() const {
    auto state = state_.lock();
    if (!state) {
        return std::nullopt;
    }
    return FocusHandle(std::move(state));
}

bool FocusChange::lost(FocusId id) const {
    // With paths root, list, row before and root, list, button after, row is lost, button is
    // gained, and list is neither.
    return std::find(previous.begin(), previous.end(), id) != previous.end() &&
           std::find(current.begin(), current.end(), id) == current.end();
}

bool FocusChange::gained(FocusId id) const {
    return std::find(current.begin(), current.end(), id) != current.end() &&
           std::find(previous.begin(), previous.end(), id) == previous.end();
}

// --- The window's focus -------------------------------------------------------------------------------

std::optional<FocusId> Window::focused() const {
    // focus_ may hold an expired handle until finish_frame() resets it; until then this already
    // answers that nothing has focus.
    if (!focus_ || focus_->expired()) {
        return std::nullopt;
    }
    return focus_->id();
}

std::optional<FocusHandle> Window::focused_handle() const {
    if (!focus_) {
        return std::nullopt;
    }
    return focus_->upgrade();
}

void Window::focus(const FocusHandle& handle) {
    // Focusing what already has focus returns here, so it neither reveals nor redraws.
    if (!handle || focused() == handle.id()) {
        return;
    }
    focus_ = handle.downgrade();
    reveal_requested_ = true;
    // Clears a margin left by an earlier request_reveal_focused().
    reveal_margin_ = 0;
    refresh();
}

void Window::blur() {
    if (!focus_) {
        return;
    }
    focus_.reset();
    refresh();
}

bool Window::focus_contained_in(FocusId container) const {
    const auto& tree = rendered_frame_.dispatch_tree;
    const auto current = focused();
    if (!current) {
        return false;
    }
    // The answer comes from the last rendered tree, so a focused id without a node there is
    // contained in nothing.
    const auto node = tree.node_for(*current);
    return node && tree.focus_path_contains(*node, container);
}

const std::vector<detail::TabStop>& Window::tab_order() {
    detail::Frame& frame = rendered_frame_;
    if (frame.tab_order_ready) {
        return frame.tab_order;
    }
    frame.tab_order = frame.tab_stops;
    std::stable_sort(frame.tab_order.begin(), frame.tab_order.end(),
                     [](const detail::TabStop& a, const detail::TabStop& b) {
                         // Stops given as (index, order) (1, 0), (0, 1), (0, 2) come out as (0,
                         // 1), (0, 2), (1, 0).
                         return a.index != b.index ? a.index < b.index : a.order < b.order;
                     });
    frame.tab_places.clear();
    for (std::size_t i = 0; i < frame.tab_order.size(); ++i) {
        frame.tab_places.emplace_back(frame.tab_order[i].id, i);
    }
    // By id, the earlier place first: a focus id tracked twice is found at its first place.
    std::sort(frame.tab_places.begin(), frame.tab_places.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.value, a.second) < std::pair(b.first.value, b.second);
    });
    frame.tab_order_ready = true;
    return frame.tab_order;
}

// Searches the places that tab_order() builds, so callers run tab_order() first for the same
// frame.
std::optional<std::size_t> Window::tab_place(FocusId id) const {
    const auto& places = rendered_frame_.tab_places;
    const auto found =
        std::lower_bound(places.begin(), places.end(), id.value,
                         [](const auto& entry, std::uint64_t value) { return entry.first.value < value; });
    if (found == places.end() || found->first != id) {
        return std::nullopt;
    }
    return found->second;
}

void Window::focus_next() {
    const auto& stops = tab_order();
    if (stops.empty()) {
        return;
    }
    const auto current = focused();
    const auto place = current ? tab_place(*current) : std::nullopt;
    // Wraps at the end: with three stops, place 2 leads to 0. Without a current place the first
    // stop is taken.
    const std::size_t next = place ? (*place + 1) % stops.size() : 0;
    if (auto handle = stops[next].handle.upgrade()) {
        focus(*handle);
    }
}

void Window::focus_previous() {
    const auto& stops = tab_order();
    if (stops.empty()) {
        return;
    }
    const auto current = focused();
    const auto place = current ? tab_place(*current) : std::nullopt;
    // The size is added before subtracting so the unsigned value cannot wrap: with three stops,
    // place 0 gives (0 + 3 - 1) % 3 = 2.
    const std::size_t previous = place ? (*place + stops.size() - 1) % stops.size() : stops.size() - 1;
    if (auto handle = stops[previous].handle.upgrade()) {
        focus(*handle);
    }
}

bool Window::focus_tab_stop(std::uint64_t focus_id) {
    for (const detail::TabStop& stop : rendered_frame_.tab_stops) {
        if (stop.id.value == focus_id) {
            // An expired stop does not end the search, as a later one may carry the same id.
            if (auto handle = stop.handle.upgrade()) {
                focus(*handle);
                return true;
            }
        }
    }
    return false;
}

void Window::request_reveal_focused(float margin) {
    reveal_requested_ = true;
    reveal_margin_ = std::isfinite(margin) ? std::max(0.0f, margin) : 0.0f;
    // Revealing happens in prepaint: a frame that renders nothing is enough to reach it.
    request_animation_frame();
}

void Window::reveal_if_requested(FocusId focus, Bounds bounds) {
    // The request stays pending until the focused element itself calls, so other elements do not
    // use it up.
    if (!reveal_requested_ || focused() != focus) {
        return;
    }
    reveal_requested_ = false;
    const float m = reveal_margin_;
    // Negative insets grow the box: a margin of 4 turns 10..30 into 6..34.
    bounds = bounds.inset(-m, -m, -m, -m);
    bool moved = false;
    // Innermost container first; each scroll moves what the outer ones see.
    for (auto it = scroll_containers_.rbegin(); it != scroll_containers_.rend(); ++it) {
        const Bounds viewport = it->viewport;
        Point offset = it->handle.offset();
        const Point before = offset;
        if (bounds.bottom() > viewport.bottom()) {
            offset.y -= bounds.bottom() - viewport.bottom();
        }
        // Checked after the bottom, so the top wins when both cannot fit. In a viewport 0..100,
        // bounds 50..250 first move by -150, then back by 100, which puts the top at 0.
        if (bounds.top() + (offset.y - before.y) < viewport.top()) {
            offset.y += viewport.top() - (bounds.top() + (offset.y - before.y));
        }
        if (bounds.right() > viewport.right()) {
            offset.x -= bounds.right() - viewport.right();
        }
        if (bounds.left() + (offset.x - before.x) < viewport.left()) {
            offset.x += viewport.left() - (bounds.left() + (offset.x - before.x));
        }
        it->handle.set_offset(offset);
        // set_offset() clamps, so the real movement is read back before the bounds are shifted for
        // the next container out.
        const Point applied = it->handle.offset() - before;
        if (applied != Point{}) {
            moved = true;
            bounds = bounds.offset(applied);
        }
    }
    if (moved) {
        refresh();
    }
}

// --- Scroll handles --------------------------------------------------------------------------------------

void ScrollHandle::set_offset(Point offset) {
    const Size max = state_->max_offset;
    if (state_->horizontal_positive) {
        offset.x = std::clamp(offset.x, 0.0f, max.width);
    } else {
        offset.x = std::clamp(offset.x, -max.width, 0.0f);
    }
    // Vertical offsets run from -max.height to 0: with a maximum of 300, asking for -350 gives
    // -300.
    offset.y = std::clamp(offset.y, -max.height, 0.0f);
    state_->offset = offset;
}

void ScrollHandle::update_layout(Bounds bounds, Size max_offset) {
    state_->bounds = bounds;
    // Negative limits become 0, as std::clamp needs its lower bound not to exceed the upper one.
    state_->max_offset = {std::max(0.0f, max_offset.width), std::max(0.0f, max_offset.height)};
    // Applies the new limits to the old offset: at -300, a maximum height reduced to 120 pulls it
    // to -120.
    set_offset(state_->offset);
}

}  // namespace ui
