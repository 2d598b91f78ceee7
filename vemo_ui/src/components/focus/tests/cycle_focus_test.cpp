// Focus cycling over scripted tab orders: stops before a container, inside it and after it.

#include "vemo_ui/src/components/focus/cycle_focus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::focus {
namespace {

using ui::testing::ElementHarness;

// Makes `count` separate handles, each marked as a tab stop; a count of 0 gives an empty list,
// which is how a page gets a container with nothing to focus.
std::vector<ui::FocusHandle> tab_stops(int count) {
    std::vector<ui::FocusHandle> stops;
    for (int i = 0; i < count; ++i) {
        stops.push_back(ui::FocusHandle::create());
        stops.back().tab_stop(true);
    }
    return stops;
}

// A column: `before` stops, the container with `inside` stops, `after` stops, in tab order.
struct Page {
    std::vector<ui::FocusHandle> before;
    std::vector<ui::FocusHandle> inside;
    std::vector<ui::FocusHandle> after;
    // Unlike the handles in the lists, this one is not marked as a tab stop: it is there to be
    // asked whether focus lies within it.
    ui::FocusHandle container = ui::FocusHandle::create();

    Page(int before_count, int inside_count, int after_count)
        : before(tab_stops(before_count)), inside(tab_stops(inside_count)), after(tab_stops(after_count)) {}

    static ui::Div column(const std::vector<ui::FocusHandle>& stops) {
        ui::Div column = ui::div().flex_col();
        for (const ui::FocusHandle& stop : stops) {
            // The element is built anew on each render while the handle lives in the Page, so a
            // stop keeps its focus id from frame to frame.
            column.child(ui::div().h(ui::px(2)).track_focus(stop));
        }
        return column;
    }
    // Only the middle column tracks the container handle, so the stops before and after count as
    // outside it.
    ui::AnyElement render() const {
        return ui::div()
            .flex_col()
            .child(column(before))
            .child(column(inside).track_focus(container))
            .child(column(after));
    }
};

struct CycleFocusTest : ::testing::Test {
    std::optional<Page> page;
    std::unique_ptr<ElementHarness> t;

    void open(int before, int inside, int after) {
        // The harness goes first because its render callback reads `page` through `this`;
        // replacing the page under a live harness would pull the handles from under it.
        t.reset();
        page.emplace(before, inside, after);
        t = std::make_unique<ElementHarness>([this](ui::Window&, ui::App&) { return page->render(); },
                                             ui::Size{400, 300});
    }
    // Sets the starting focus, or clears it for nullopt, and draws so that the next step begins
    // from a frame with that focus.
    void focus(const std::optional<ui::FocusHandle>& handle) {
        (void)t->handle.update(t->app(), [&](ui::testing::TreeView&, ui::Window& w, auto&) {
            if (handle) {
                handle->focus(w);
            } else {
                w.blur();
            }
        });
        t->draw();
    }
    void cycle(bool forward) {
        (void)t->handle.update(t->app(), [&](ui::testing::TreeView&, ui::Window& w, auto& cx) {
            cycle_focus(page->container, w, cx, forward);
        });
        t->draw();
    }
    std::optional<ui::FocusId> focused() { return t->window().focused(); }
};

TEST_F(CycleFocusTest, FocusWalksOutsideAndWrapsUntilItLandsInside) {
    struct Row {
        const char* name;
        int before, inside, after;
        // Where focus starts and where it must end: a list ('b', 'i', 'a') and an index; 'n' for none.
        char start_list;
        // Index into the chosen list; not read when the list is 'n'.
        int start;
        bool forward;
        char end_list;
        int end;
    };
    // The first row's tab order is b0 b1 i0 i1 a0: from i1 the walk passes a0, b0 and b1 before it
    // lands on i0. In the fifth row, b0 b1 a0 a1 with focus on b1, it passes a0, a1 and b0, meets
    // b1 again and stops there. With no start, the pass ends when the first outside stop comes up
    // a second time.
    const Row rows[] = {
        {"forward from the last inside wraps to the first inside", 2, 2, 1, 'i', 1, true, 'i', 0},
        {"backward from the first inside wraps to the last inside", 2, 2, 1, 'i', 0, false, 'i', 1},
        {"forward from outside enters at the first inside", 1, 3, 1, 'b', 0, true, 'i', 0},
        {"backward from after enters at the last inside", 1, 3, 1, 'a', 0, false, 'i', 2},
        {"nothing inside: one pass and the start back", 2, 0, 2, 'b', 1, true, 'b', 1},
        {"nothing inside, backward: the start back", 2, 0, 2, 'a', 0, false, 'a', 0},
        {"nothing inside and no start: nothing focused", 2, 0, 2, 'n', 0, true, 'n', 0},
        {"no start: the first stop inside", 2, 2, 2, 'n', 0, true, 'i', 0},
        {"the only inside element focused comes back to it", 2, 1, 2, 'i', 0, true, 'i', 0},
        {"the only stop of the window, inside and focused", 0, 1, 0, 'i', 0, false, 'i', 0},
        {"no tab stop at all", 0, 0, 0, 'n', 0, true, 'n', 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.before, row.inside, row.after);
        // Looks the handle up in the page opened for this row, so it must run after open(), which
        // makes new handles.
        const auto pick = [&](char list, int index) -> std::optional<ui::FocusHandle> {
            switch (list) {
                case 'b':
                    return page->before[static_cast<std::size_t>(index)];
                case 'i':
                    return page->inside[static_cast<std::size_t>(index)];
                case 'a':
                    return page->after[static_cast<std::size_t>(index)];
                default:
                    return std::nullopt;
            }
        };
        focus(pick(row.start_list, row.start));
        cycle(row.forward);
        const std::optional<ui::FocusHandle> end = pick(row.end_list, row.end);
        EXPECT_EQ(focused(), end ? std::optional(end->id()) : std::nullopt);
    }
}

TEST_F(CycleFocusTest, AStartWhoseElementIsNotDrawnIsFocusedAgainWhenNothingIsInside) {
    open(1, 0, 1);
    // No element of the page tracks this handle, so the tab order has no stop for it; focus gets
    // back to it through the handle cycle_focus took before walking.
    const ui::FocusHandle undrawn = ui::FocusHandle::create();
    focus(undrawn);
    cycle(true);
    EXPECT_EQ(focused(), undrawn.id());
}

// The walk takes at most kMaxFocusMoves moves: a stop that many moves away is reached, one more
// is not, and the start gets focus back.
TEST_F(CycleFocusTest, AStopAsManyMovesAwayAsTheCapIsReachedAndOneFurtherIsNot) {
    for (const int distance : {kMaxFocusMoves, kMaxFocusMoves + 1}) {
        SCOPED_TRACE(distance);
        // With `distance` stops before the container and focus on the first, the inside stop is
        // exactly `distance` moves away. At 4096 the last allowed move lands on it; at 4097 that
        // move ends on the last stop before the container.
        open(distance, 1, 0);
        focus(page->before.front());
        cycle(true);
        const ui::FocusHandle& expected =
            distance <= kMaxFocusMoves ? page->inside.front() : page->before.front();
        EXPECT_EQ(focused(), expected.id());
    }
}

}  // namespace
}  // namespace vemo_ui::components::focus
