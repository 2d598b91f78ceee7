// Focus: handles and tab order with wrap, focus-visible after keyboard input, focus-change
// subscriptions with both paths, the keyboard click, focus on press, revealing the focused element.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using testing::ElementHarness;

// Four focusable rows that share one set of handles. `first` and `third` keep tab index 0 and
// `second` has 1, so the order is first, third, second; `not_a_stop` can take the focus but is
// never made a tab stop. The handles are members, so each call of `render()` tracks the same focus
// ids and the focus survives a redraw.
struct Form {
    FocusHandle first = FocusHandle::create();
    FocusHandle second = FocusHandle::create();
    FocusHandle third = FocusHandle::create();
    FocusHandle not_a_stop = FocusHandle::create();
    Form() {
        first.tab_stop(true);
        second.tab_stop(true).tab_index(1);  // later in the order than the index-0 stops
        third.tab_stop(true);
    }
    AnyElement render() const {
        return div()
            .flex_col()
            .child(div().id("first").h(px(20)).track_focus(first))
            .child(div().id("second").h(px(20)).track_focus(second))
            .child(div().id("third").h(px(20)).track_focus(third))
            .child(div().id("plain").h(px(20)).track_focus(not_a_stop));
    }
};

// Starts with nothing focused, so the first Tab has to pick the start of the order. Stops with an
// equal index follow the tree, which puts `first` ahead of `third`. The "plain" row comes last in
// the tree, yet Tab goes from `second` straight back to `first`.
TEST(Focus, TabAndShiftTabFollowTheTabOrderAndWrap) {
    Form form;
    ElementHarness t([&](Window&, App&) { return form.render(); });
    const auto focused = [&] { return t.window().focused(); };
    // Draws after each chord, so the next one is resolved against a frame that already knows the
    // new focus.
    const auto press = [&](const char* chord) {
        t.native().keystrokes(chord);
        t.draw();
    };
    press("tab");
    EXPECT_EQ(focused(), form.first.id());
    press("tab");
    EXPECT_EQ(focused(), form.third.id());  // tab index 0 before 1
    press("tab");
    EXPECT_EQ(focused(), form.second.id());
    press("tab");
    EXPECT_EQ(focused(), form.first.id());  // wrapped
    press("shift-tab");
    EXPECT_EQ(focused(), form.second.id());  // wrapped back
    press("shift-tab");
    EXPECT_EQ(focused(), form.third.id());
}

TEST(Focus, FocusIsVisibleOnlyAfterKeyboardInput) {
    Form form;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().flex_col().child(div()
                                          .id("field")
                                          .h(px(20))
                                          .bg(white())
                                          .track_focus(form.first)
                                          .focus_visible([](StyleRefinement& s) { s.background = black(); }));
    });
    // The field is the one element with a background, so the first quad of the scene is its own.
    const auto color = [&] { return t.scene().quads().front().background; };
    t.click("field");  // a press focuses it
    EXPECT_TRUE(form.first.is_focused(t.window()));
    EXPECT_FALSE(t.window().is_focus_visible(form.first.id()));
    EXPECT_EQ(color(), white());
    // The focus is cleared first, so that the Tab has to bring it back by keyboard, onto the very
    // element that the press had focused without a ring.
    t.window().blur();
    t.draw();
    t.native().keystrokes("tab");
    t.draw();
    EXPECT_TRUE(t.window().is_focus_visible(form.first.id()));
    EXPECT_EQ(color(), black());
    t.native().mouse_move({300, 200});  // pointer input: no ring any more
    t.refresh();
    EXPECT_EQ(color(), white());
}

// The root tracks no handle, so a focus path holds the tracked elements alone, from the outermost
// to the focused one.
TEST(Focus, SubscribersHearThePreviousAndTheCurrentFocusPath) {
    FocusHandle outer = FocusHandle::create();
    FocusHandle inner = FocusHandle::create();
    FocusHandle other = FocusHandle::create();
    std::vector<FocusChange> changes;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .flex_col()
            .child(
                div().id("outer").track_focus(outer).child(div().id("inner").size(px(20)).track_focus(inner)))
            .child(div().id("other").h(px(20)).track_focus(other));
    });
    auto subscription = t.window().on_focus_change(
        [&](const FocusChange& change, Window&, App&) { changes.push_back(change); });
    t.click("inner");
    // An assertion that ends the test, because the lines after it index into `changes`.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].previous.empty());
    EXPECT_EQ(changes[0].current, (std::vector<FocusId>{outer.id(), inner.id()}));
    // `contains_focused` also holds when a descendant has the focus; `is_focused` asks for the
    // element itself. Here the focus is on `inner`, so `outer` answers true to the first and false
    // to the second.
    EXPECT_TRUE(outer.contains_focused(t.window()));
    EXPECT_FALSE(outer.is_focused(t.window()));
    t.click("other");
    ASSERT_EQ(changes.size(), 2u);
    // The old path {outer, inner} and the new path {other} have nothing in common, so both old ids
    // are lost and the new one is gained, all in a single change.
    EXPECT_TRUE(changes[1].lost(outer.id()));
    EXPECT_TRUE(changes[1].lost(inner.id()));
    EXPECT_TRUE(changes[1].gained(other.id()));
}

// A keyboard click needs an unmodified press and the release of the same key, with no other key
// pressed in between. In "another key between" the press of "a" disarms the click, so the later
// release of Enter gives 0.
TEST(Focus, EnterOrSpaceOnTheFocusedElementClicksIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> keys;  // chord, down (else up)
        int clicks;
    };
    const Case cases[] = {
        {"enter", {{"enter", true}, {"enter", false}}, 1},
        {"space", {{"space", true}, {"space", false}}, 1},
        {"with a modifier", {{"ctrl-enter", true}, {"ctrl-enter", false}}, 0},
        {"another key between", {{"enter", true}, {"a", true}, {"enter", false}}, 0},
        {"a release without the press", {{"enter", false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusHandle handle = FocusHandle::create();
        int clicks = 0;
        bool keyboard = false;
        // A new tree and window for each case, so a press left armed by one case can't complete a
        // click in the next.
        ElementHarness t([&](Window&, App&) -> AnyElement {
            return div().id("button").size(px(50)).track_focus(handle).on_click(
                [&](const ClickEvent& e, Window&, App&) {
                    ++clicks;
                    keyboard = e.keyboard;
                });
        });
        handle.focus(t.window());
        t.draw();
        for (const auto& [chord, down] : c.keys) {
            if (down) {
                t.native().key_down(chord);
            } else {
                t.native().key_up(chord);
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        // `keyboard` is set by the click listener alone, so it says nothing in the cases that
        // expect no click.
        if (clicks > 0) {
            EXPECT_TRUE(keyboard);
        }
    }
}

// Holding the key sends a second key-down marked as held. That one clears what the first had
// armed, so the release finds no pending press and the count stays 0.
TEST(Focus, AnAutoRepeatDisarmsTheKeyboardClick) {
    FocusHandle handle = FocusHandle::create();
    int clicks = 0;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().id("b").size(px(50)).track_focus(handle).on_click(
            [&](const ClickEvent&, Window&, App&) { ++clicks; });
    });
    handle.focus(t.window());
    t.draw();
    t.native().key_down("enter");
    t.native().key_down("enter", /*is_held=*/true);
    t.native().key_up("enter");
    EXPECT_EQ(clicks, 0);
}

// Both elements can take the focus and they overlap in the top left 50 pixels. A press there goes
// to the inner one; {150, 150} lies within the outer 200 but past the inner 50, so the outer
// element gets it.
TEST(Focus, APressFocusesTheInnermostFocusableElement) {
    FocusHandle outer = FocusHandle::create();
    FocusHandle inner = FocusHandle::create();
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().id("outer").size(px(200)).track_focus(outer).child(
            div().id("inner").size(px(50)).track_focus(inner));
    });
    t.click("inner");
    EXPECT_TRUE(inner.is_focused(t.window()));
    t.native().click({150, 150});
    t.draw();
    EXPECT_TRUE(outer.is_focused(t.window()));
}

// Ten rows of 30 make 300 pixels of content in a list 100 high, so moving the focus has to scroll
// the list.
TEST(Focus, TheFocusedElementIsRevealedInItsScrollContainer) {
    std::vector<FocusHandle> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(FocusHandle::create());
        rows.back().tab_stop(true);
    }
    ScrollHandle scroll;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        Div list = div().flex_col().h(px(100)).overflow_y_scroll().track_scroll(scroll);
        for (int i = 0; i < 10; ++i) {
            // Without `flex_shrink_0` the rows could shrink to fit the 100 pixels, and there would
            // be nothing to scroll.
            list.child(div().id(i).h(px(30)).flex_shrink_0().track_focus(rows[static_cast<std::size_t>(i)]));
        }
        return list;
    });
    // The first Tab focuses row 0, so five of them reach row 4. Its bottom edge at 150 is 50 below
    // the visible 100, hence the offset of -50.
    for (int i = 0; i < 5; ++i) {
        t.native().keystrokes("tab");
        t.draw();
    }
    EXPECT_TRUE(rows[4].is_focused(t.window()));
    // Row 4 spans 120..150; the list shows 100 pixels.
    EXPECT_EQ(scroll.offset(), (Point{0, -50}));
    // Four steps back from row 4 end on row 0, which spans 0..30, so the list has to return to its
    // start.
    t.native().keystrokes("shift-tab shift-tab shift-tab shift-tab");
    t.draw();
    EXPECT_EQ(scroll.offset(), (Point{0, 0}));
}

// The handle is optional so that the test can destroy it while the window lives on.
TEST(Focus, DroppingTheLastHandleTakesTheFocusAway) {
    std::optional<FocusHandle> handle = FocusHandle::create();
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return handle ? AnyElement(div().size(px(10)).track_focus(*handle)) : AnyElement(div());
    });
    handle->focus(t.window());
    t.draw();
    ASSERT_TRUE(t.window().focused());
    handle.reset();
    // The element holds a handle of its own in `Interactivity::focus`, so the tree is rebuilt
    // without it before the focus is checked.
    t.refresh();
    EXPECT_FALSE(t.window().focused());
}

// The order is sorted once a frame: a frame that changes it is followed at once.
TEST(Focus, TabFollowsTheOrderOfTheLatestFrame) {
    Form form;
    ElementHarness t([&](Window&, App&) { return form.render(); });
    form.first.focus(t.window());
    t.window().focus_next();
    EXPECT_EQ(t.window().focused(), form.third.id());
    // An index of -1 sorts ahead of the 0 stops: the order is now second, first, third. The focus
    // is on `third`, the last, so the next step wraps to `second`, and the step back from there
    // returns to `third`.
    form.second.tab_index(-1);  // now first of all
    t.refresh();
    t.window().focus_next();
    EXPECT_EQ(t.window().focused(), form.second.id()) << "wrapped to the new first stop";
    t.window().focus_previous();
    EXPECT_EQ(t.window().focused(), form.third.id());
    // An element counts as containing the focus when it is itself the focused one; a sibling does
    // not.
    EXPECT_TRUE(t.window().focus_contained_in(form.third.id()));
    EXPECT_FALSE(t.window().focus_contained_in(form.first.id()));
}

TEST(Focus, TheFocusedHandleFocusesTheSameElementAgainAndIsNoneOnceTheHandleIsGone) {
    Form form;
    ElementHarness t([&](Window&, App&) { return form.render(); });
    EXPECT_FALSE(t.window().focused_handle()) << "nothing is focused yet";

    form.second.focus(t.window());
    const std::optional<FocusHandle> kept = t.window().focused_handle();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, form.second);
    // The focus moves away first, otherwise focusing through `kept` would change nothing and prove
    // nothing.
    form.first.focus(t.window());
    kept->focus(t.window());
    EXPECT_EQ(t.window().focused(), form.second.id()) << "the kept handle names the same element";

    // The window holds the focus weakly: once the last handle goes, there is none to give out.
    std::optional<FocusHandle> passing = FocusHandle::create();
    // No element tracks this handle, so `passing` alone keeps its focus id alive.
    passing->focus(t.window());
    passing.reset();
    EXPECT_FALSE(t.window().focused_handle());
    // `form.first` still lives here, so the empty result comes from `blur()` and not from a handle
    // that is gone.
    form.first.focus(t.window());
    t.window().blur();
    EXPECT_FALSE(t.window().focused_handle());
}

}  // namespace
}  // namespace ui
