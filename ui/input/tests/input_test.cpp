// Pointer input: capture and bubble phases, stop-propagation, hit-testing in paint order with
// blocking hitboxes, pointer capture, clicks and click counts, hover, mouse-down-outside, wheel
// scrolling, the cursor and title-bar areas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ElementHarness;

using Log = std::vector<std::string>;

// The inner box covers the top left 50 pixels of the outer 200, so {10, 10} hits both and {100,
// 100} only the outer one. The log shows the order: capture runs from the root inwards, bubble
// from the target outwards.
TEST(Input, MouseListenersRunRootToTargetInCaptureThenBackInBubble) {
    Log log;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        const auto note = [&](std::string what) {
            return [&log, what](const MouseDownEvent&, Window&, App&) { log.push_back(what); };
        };
        return div()
            .size(px(200))
            .capture_mouse_down(note("outer capture"))
            .on_mouse_down(MouseButton::Left, note("outer bubble"))
            .child(div()
                       .size(px(50))
                       .capture_mouse_down(note("inner capture"))
                       .on_mouse_down(MouseButton::Left, note("inner bubble")));
    });
    t.native().mouse_down({10, 10});
    EXPECT_EQ(log, (Log{"outer capture", "inner capture", "inner bubble", "outer bubble"}));
    log.clear();
    // The release is needed before the second press: a press captures the pointer for what it hit
    // until the button goes up.
    t.native().mouse_up({10, 10});
    t.native().mouse_down({100, 100});  // outside the inner box
    EXPECT_EQ(log, (Log{"outer capture", "outer bubble"}));
}

// The inner listener stops the event in every run that reaches it, so "outer bubble" is in neither
// expected log. Stopping in the capture phase also skips the whole bubble phase, which is why
// "inner bubble" is missing from the first case.
TEST(Input, StoppingPropagationEndsTheDispatchInEitherPhase) {
    struct Case {
        const char* name;
        bool stop_in_capture;
        Log expected;
    };
    const Case cases[] = {
        {"capture", true, {"outer capture"}},
        {"bubble", false, {"outer capture", "inner bubble"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        ElementHarness t([&](Window&, App&) -> AnyElement {
            return div()
                .size(px(200))
                .capture_mouse_down([&](const MouseDownEvent&, Window&, App& app) {
                    log.push_back("outer capture");
                    if (c.stop_in_capture) {
                        app.stop_propagation();
                    }
                })
                .on_mouse_down(MouseButton::Left,
                               [&](const MouseDownEvent&, Window&, App&) { log.push_back("outer bubble"); })
                .child(div().size(px(50)).on_mouse_down(MouseButton::Left,
                                                        [&](const MouseDownEvent&, Window&, App& app) {
                                                            log.push_back("inner bubble");
                                                            app.stop_propagation();
                                                        }));
        });
        // The platform is told that the event was handled, whichever phase it was stopped in.
        EXPECT_TRUE(t.native().mouse_down({10, 10}));
        EXPECT_EQ(log, c.expected);
    }
}

// A button under an overlay that covers it.
AnyElement covered_button(Log& log, bool blocking) {
    // Absolute with an inset of 0, the overlay fills the 200 pixel parent and so covers the whole
    // button.
    Div overlay = div().absolute().inset(px(0)).id("overlay").on_click(
        [&](const ClickEvent&, Window&, App&) { log.push_back("overlay"); });
    if (blocking) {
        overlay.block_mouse();
    }
    // Order matters: the overlay is added after the button, so it is painted later and lies on
    // top.
    return div()
        .size(px(200))
        .child(div().id("button").size(px(100)).on_click(
            [&](const ClickEvent&, Window&, App&) { log.push_back("button"); }))
        .child(std::move(overlay));
}

// Neither listener stops the click, so the only thing that can keep it from the button is
// `block_mouse()` on the overlay. Without it both elements are hovered and both hear the click,
// the topmost first.
TEST(Input, HitTestingFollowsPaintOrderAndBlockingHitboxesOccludeWhatIsBelow) {
    for (const bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "blocking" : "not blocking");
        Log log;
        ElementHarness t([&](Window&, App&) -> AnyElement { return covered_button(log, blocking); });
        t.native().click({50, 50});
        // The overlay is on top (painted later) and hears the click first in the bubble phase.
        EXPECT_EQ(log, blocking ? (Log{"overlay"}) : (Log{"overlay", "button"}));
    }
}

// The element is 100 wide in a parent of 300, which leaves room to press or release beside it.
// `counts` takes the platform's click count of each primary click, `aux` the button of each other
// click.
TEST(Input, AClickIsAPressAndAReleaseOverTheSameElementCountingRepeats) {
    std::vector<int> counts;
    std::vector<MouseButton> aux;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().size(px(300)).child(
            div()
                .id("target")
                .size(px(100))
                .on_click([&](const ClickEvent& e, Window&, App&) { counts.push_back(e.click_count()); })
                .on_aux_click([&](const ClickEvent& e, Window&, App&) { aux.push_back(e.button()); }));
    });
    t.native().click({50, 50});
    // One pixel away and with no time passed, this still belongs to the same series and counts as
    // 2. The 600 ms after it end the series, so the third click starts again at 1.
    t.native().click({51, 50});
    t.h.platform.advance_clock(600ms);
    t.native().click({50, 50});
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
    // Pressed inside, released outside (or the other way round): no click.
    t.h.platform.advance_clock(600ms);
    // Two halves that must not be joined: the first press is let go outside, and the release that
    // lands on the element belongs to a press made outside.
    t.native().mouse_down({50, 50});
    t.native().mouse_up({250, 250});
    t.native().mouse_down({250, 250});
    t.native().mouse_up({50, 50});
    EXPECT_EQ(counts.size(), 3u);
    // Other buttons go to the second list only.
    t.native().click({50, 50}, MouseButton::Right);
    t.native().click({50, 50}, MouseButton::Middle);
    EXPECT_EQ(aux, (std::vector<MouseButton>{MouseButton::Right, MouseButton::Middle}));
    // Still the three primary clicks from above: a right or middle click adds nothing to `counts`.
    EXPECT_EQ(counts.size(), 3u);
}

// The two boxes lie side by side: x from 0 to 100 has the listener for presses outside, 100 to 200
// is its neighbour. A press at {50, 50} is inside the first box and so is not reported. One at
// {150, 50} is reported before the neighbour's own listener runs, as capture comes before bubble.
TEST(Input, MouseDownOutsideIsHeardInTheCapturePhase) {
    Log log;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .size(px(300))
            .child(div().size(px(100)).on_mouse_down_out(
                [&](const MouseDownEvent&, Window&, App&) { log.push_back("outside"); }))
            .child(div().size(px(100)).on_mouse_down(
                MouseButton::Left, [&](const MouseDownEvent&, Window&, App& app) {
                    log.push_back("neighbour");
                    app.stop_propagation();  // stopping in the bubble phase comes too late to hide it
                }));
    });
    t.native().click({50, 50});
    EXPECT_TRUE(log.empty());
    t.native().click({150, 50});
    EXPECT_EQ(log, (Log{"outside", "neighbour"}));
}

// The hover drives both the `on_hover` listener and the `hover` refinement, so the log and the
// painted colour are checked together.
TEST(Input, HoverFollowsThePointerAndAPressCapturesItUntilTheRelease) {
    Log log;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().size(px(300)).child(
            div()
                .id("box")
                .size(px(100))
                .bg(white())
                .hover([](StyleRefinement& s) { s.background = black(); })
                .on_hover([&](bool on, Window&, App&) { log.push_back(on ? "in" : "out"); }));
    });
    // Only the box has a background, so the first quad of the scene belongs to it.
    const auto box_color = [&] { return t.scene().quads().front().background; };
    t.native().mouse_move({50, 50});
    t.draw();
    EXPECT_EQ(log, (Log{"in"}));
    EXPECT_EQ(box_color(), black());
    EXPECT_EQ(t.view().renders, 1);  // restyled without rendering the view again
    t.native().mouse_move({150, 150});
    t.draw();
    EXPECT_EQ(log, (Log{"in", "out"}));
    EXPECT_EQ(box_color(), white());

    // Pressed inside and dragged out: still hovered until the release.
    log.clear();
    // The pointer was last at {150, 150}, so the press itself brings the "in"; no move comes
    // before it.
    t.native().mouse_down({50, 50});
    t.native().mouse_move({200, 200});
    EXPECT_EQ(log, (Log{"in"}));
    t.native().mouse_up({200, 200});
    // With the button up the capture is over, and at this move the box no longer counts as
    // hovered.
    t.native().mouse_move({201, 200});
    EXPECT_EQ(log, (Log{"in", "out"}));
    // Leaving the window ends the hover.
    t.native().mouse_move({50, 50});
    // No position outside the box is ever reported here; the exit alone has to produce the "out".
    t.native().mouse_exit();
    EXPECT_EQ(log, (Log{"in", "out", "in", "out"}));
}

// `left` is captured by reference, so changing it moves the box at the next render.
TEST(Input, AnElementThatMovesUnderAStillPointerHearsTheHoverChange) {
    Log log;
    float left = 0;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().size(px(300)).child(div().id("box").m_l(px(left)).size(px(100)).on_hover(
            [&](bool on, Window&, App&) { log.push_back(on ? "in" : "out"); }));
    });
    t.native().mouse_move({50, 50});
    // The box now spans x from 120 to 220 while the pointer rests at 50. No mouse event is sent,
    // so the "out" has to come from the new frame.
    left = 120;
    t.refresh();
    EXPECT_EQ(log, (Log{"in", "out"}));
}

// The release happens at {250, 250}, outside the box: the pressed look must end wherever the
// button is let go, not only over the element.
TEST(Input, TheActiveRefinementAppliesWhileThePrimaryButtonIsDown) {
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().id("b").size(px(100)).bg(white()).active(
            [](StyleRefinement& s) { s.background = black(); });
    });
    t.native().mouse_down({50, 50});
    t.draw();
    EXPECT_EQ(t.scene().quads().front().background, black());
    t.native().mouse_up({250, 250});
    t.draw();
    EXPECT_EQ(t.scene().quads().front().background, white());
}

// The outer container shows 100 of 50 + 50 + 100 = 200 pixels, so it can scroll by 100. The inner
// one shows 50 of 80, so it can scroll by 30. The `flex_shrink_0` calls keep these heights from
// shrinking to fit, which would leave no range.
TEST(Input, WheelScrollsTheContainerUnderThePointerAndChainsToOuterOnesAtTheEnd) {
    ScrollHandle inner;
    ScrollHandle outer;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .flex_col()
            .size(px(100))
            .overflow_y_scroll()
            .track_scroll(outer)
            .child(div().h(px(50)).flex_shrink_0())
            .child(div().flex_col().h(px(50)).flex_shrink_0().overflow_y_scroll().track_scroll(inner).child(
                div().id("row").h(px(80)).flex_shrink_0().bg(white())))
            .child(div().h(px(100)).flex_shrink_0());
    });
    // Limits are positive sizes, whereas offsets run from 0 down to the negated limit: the inner
    // one ends at -30.
    EXPECT_EQ(inner.max_offset(), (Size{0, 30}));
    EXPECT_EQ(outer.max_offset(), (Size{0, 100}));
    // One notch of three lines, 16 px a line: the inner container takes 30 of it.
    t.native().scroll({50, 60}, ScrollDelta{ScrollDelta::Unit::Lines, {0, -3}});
    t.draw();
    EXPECT_EQ(inner.offset(), (Point{0, -30}));
    // Three lines are 48 pixels and the inner container uses 30. The other 18 are dropped, not
    // handed on: one event scrolls one container.
    EXPECT_EQ(outer.offset(), (Point{0, 0}));
    // The row starts 50 below the top of the outer container and is moved up by 30, which gives
    // 20.
    EXPECT_EQ(t.window().element_bounds(ElementId("row"))->origin.y, 20);
    // At its end it lets the outer container scroll.
    t.native().scroll({50, 60}, ScrollDelta{ScrollDelta::Unit::Pixels, {0, -40}});
    t.draw();
    // The inner container can't move any further, so the outer one takes the full 40 pixels.
    EXPECT_EQ(inner.offset(), (Point{0, -30}));
    EXPECT_EQ(outer.offset(), (Point{0, -40}));
    // Wheel scrolling draws new frames from the elements at hand; the view is not rendered again.
    EXPECT_EQ(t.view().renders, 1);
}

// The root asks for a text cursor but names no title-bar area. Its two children lie side by side,
// each 100 wide: the first sets both a cursor and an area, the second only an area.
TEST(Input, TheTopmostHoveredCursorAndTitleBarAreaWin) {
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .size(px(300))
            .cursor(CursorStyle::IBeam)
            .child(div().size(px(100)).cursor_pointer().window_control_area(WindowControlArea::Close))
            .child(div().size(px(100)).window_control_area(WindowControlArea::Drag));
    });
    // The root and the first child are both hovered here; the child is painted later, so its
    // cursor wins.
    t.native().mouse_move({50, 50});
    EXPECT_EQ(t.h.platform.cursor_style(), CursorStyle::PointingHand);
    t.native().mouse_move({250, 250});
    EXPECT_EQ(t.h.platform.cursor_style(), CursorStyle::IBeam);
    EXPECT_EQ(t.native().window_control_area_at({50, 50}), WindowControlArea::Close);
    EXPECT_EQ(t.native().window_control_area_at({150, 50}), WindowControlArea::Drag);
    // Only the root is under this point, and it has no area to report.
    EXPECT_EQ(t.native().window_control_area_at({250, 250}), std::nullopt);
}

// An area marked as a caption button acts when the left button is pressed and released inside it,
// unless a listener stops the release. Minimise and maximise show up as window operations, whereas
// close removes the window, so the two outcomes are checked separately.
TEST(Input, CaptionButtonsActOnALeftClickInsideOne) {
    using Kind = WindowOperation::Kind;
    // `release` is where the button is let go; the press is at {20, 20} in every case.
    // `operations` lists what the platform window is asked to do, and `closes` tells whether the
    // window is gone afterwards.
    struct Case {
        const char* name;
        WindowControlArea area;
        Point release;
        bool stop_release = false;
        bool resizable = true;
        std::vector<Kind> operations;
        bool closes = false;
    };
    // The button is 46 pixels square. A release at {40, 10} is away from the press but still
    // inside, so it counts; {120, 20} and {20, 120} miss the button to the right and below.
    // Maximise does nothing in a window that can't be resized, and a click on a drag area asks for
    // no operation.
    const Case cases[] = {
        {"minimise inside", WindowControlArea::Minimize, {20, 20}, false, true, {Kind::Minimize}, false},
        {"maximise inside", WindowControlArea::Maximize, {40, 10}, false, true, {Kind::Zoom}, false},
        {"close inside", WindowControlArea::Close, {20, 20}, false, true, {}, true},
        {"minimise released outside", WindowControlArea::Minimize, {120, 20}, false, true, {}, false},
        {"close released outside", WindowControlArea::Close, {20, 120}, false, true, {}, false},
        {"minimise stopped", WindowControlArea::Minimize, {20, 20}, true, true, {}, false},
        {"close stopped", WindowControlArea::Close, {20, 20}, true, true, {}, false},
        {"maximise, not resizable", WindowControlArea::Maximize, {20, 20}, false, false, {}, false},
        {"drag area", WindowControlArea::Drag, {20, 20}, false, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a window in an application of its own, since the options differ and some
        // cases close the window.
        testing::HeadlessApp h;
        WindowOptions options;
        options.bounds = WindowBounds::at({{0, 0}, {300, 200}});
        options.is_resizable = c.resizable;
        std::vector<std::string> heard;
        auto window = h.app.open_window(options, [&](Window&, App& a) {
            return a.new_entity(testing::TreeView{[&](Window&, Context<testing::TreeView>&) -> AnyElement {
                return div().size_full().child(
                    div()
                        .id("caption-button")
                        .size(px(46))
                        .window_control_area(c.area)
                        .on_mouse_up(MouseButton::Left, [&](const MouseUpEvent&, Window&, App& app) {
                            // Noted before the stop, so a stopped release is counted as well.
                            heard.push_back("up");
                            if (c.stop_release) {
                                app.stop_propagation();
                            }
                        }));
            }});
        });
        ASSERT_TRUE(window.has_value());
        // Pending work runs first and then a frame is drawn, because the press needs the hitboxes
        // of a drawn frame.
        h.platform.run_until_parked();
        h.platform.draw_frames();
        HeadlessWindow& native = *h.platform.window(window->window_id());
        // Drops whatever opening the window has recorded, so that the comparison sees the click's
        // operations alone.
        native.clear_operations();
        native.mouse_down({20, 20});
        h.platform.draw_frames();  // a frame between press and release numbers hitboxes anew
        native.mouse_up(c.release);
        // Lets the work queued by the release finish, so that a closed window is really gone
        // before it is looked up.
        h.platform.run_until_parked();
        // A closed window's platform window is gone with it.
        const bool closed = h.app.find_window(window->window_id()) == nullptr;
        EXPECT_EQ(closed, c.closes);
        std::vector<Kind> operations;
        // `native` refers to the platform window and must not be used once that is closed, so the
        // window is looked up again, and only if it still exists. When it has closed, `operations`
        // stays empty, as the "close inside" case expects.
        if (!closed) {
            for (const auto& operation : h.platform.window(window->window_id())->operations()) {
                operations.push_back(operation.kind);
            }
        }
        EXPECT_EQ(operations, c.operations);
        // The element's own listener heard the release, outside too: the press captured the pointer.
        EXPECT_EQ(heard.size(), 1u);
    }
}

// The element tracks no focus and has no listeners, so the kind of input is kept even when nobody
// handles the event. Before the first input the answer is false, the same as after pointer input.
TEST(Input, TheKindOfTheLastInputIsKept) {
    ElementHarness t([](Window&, App&) -> AnyElement { return div().size(px(100)); });
    EXPECT_FALSE(t.window().last_input_was_keyboard());
    t.native().key_down("a");
    EXPECT_TRUE(t.window().last_input_was_keyboard());
    t.native().mouse_move({5, 5});
    EXPECT_FALSE(t.window().last_input_was_keyboard());
}

}  // namespace
}  // namespace ui
