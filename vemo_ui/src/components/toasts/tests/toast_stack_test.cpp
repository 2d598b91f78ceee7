/*
 * Checks the toast stack from its arithmetic up to pointer input. The layout tests call
 * stack_layout with plain heights; the others draw a Toaster, change its options or send mouse
 * events, move the clock, and compare the drawn slot bounds with the slide, exit or swipe expected
 * at that time. A slot keeps its own slide, drag phase and release offset between renders, while
 * the caller's options say which toasts exist and are open. Most of them start from a settled
 * stack, so that no enter slide is mixed into the numbers.
 */
#include "vemo_ui/src/components/toasts/toast_stack.hpp"

#include <gtest/gtest.h>

#include "vemo_ui/src/components/feedback/tests/scene_probe.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/toasts/tests/toaster_fixture.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;
using testing::ordinary_toaster;
using testing::toast;
using testing::ToasterHarness;

constexpr float kRegionBottom = 524;  // 540 − 16: a bottom position's anchored edge
constexpr float kTitleOnly = 52;      // a toast with a title alone: 16 px padding around a 20 px line

// The curve of the enter and exit movements; p is the elapsed share of their 200 ms.
float eased(float p) {
    return motion::cubic_bezier(0, 0, 0.2f, 1, p);
}

// A toast whose on_click counts into `clicks`.
ToastRecord clickable(std::string id, std::vector<std::string>& clicks) {
    // A duration of 0 keeps the toast from timing out in the middle of a test. The callback holds
    // a reference, so the vector must outlive the Toaster.
    ToastRecord record = toast(std::move(id), 0);
    record.on_click = std::make_shared<const ToastCallback>(
        [&clicks](const std::string& toast_id, ui::Window&, ui::App&) { clicks.push_back(toast_id); });
    return record;
}

// A drawn Toaster with its toasts laid out and at rest.
struct Settled : ToasterHarness {
    // Reports are recorded from the start, so an unexpected close while settling is seen too. The
    // 250 ms outlast the 200 ms enter slide.
    explicit Settled(Toaster initial) : ToasterHarness(std::move(initial)) {
        record_reports();
        harness.refresh();
        advance(std::chrono::milliseconds(250));
    }
    ui::Point center(const std::string& id) { return slot_bounds(id)->center(); }
};

TEST(StackLayout, CollapsedTheCardsBehindTheNewestPeekOutSmaller) {
    const std::vector<float> heights{60, 80, 100};
    const auto layout = stack_layout(heights, false, 384);
    ASSERT_EQ(layout.size(), 3u);
    // The last height is the front card's, and each step of depth takes 5 % off its size. At depth
    // 1 the height is 100 × 0.95 = 95, the inset half of 384 × 0.05 = 9.6, and the offset 100 ×
    // 0.05 / 2 + 16 = 18.5. Depth 2 doubles the losses. The cards' own heights of 60 and 80 play
    // no part, and the content behind the front card is hidden.
    const SlotGeometry expected[] = {{37, 19.2f, 90, 0}, {18.5f, 9.6f, 95, 0}, {0, 0, 100, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(layout[i].offset, expected[i].offset, 1e-4);
        EXPECT_NEAR(layout[i].inset, expected[i].inset, 1e-4);
        EXPECT_NEAR(layout[i].height, expected[i].height, 1e-4);
        EXPECT_EQ(layout[i].content_opacity, expected[i].content_opacity);
    }
    // The farthest edge counts, which is the back card's: 37 + 90 = 127.
    EXPECT_NEAR(region_height(layout), 127, 1e-4);
    EXPECT_EQ(region_height(stack_layout({}, false, 384)), 0);
}

TEST(StackLayout, ExpandedTheyStandOneBelowTheOtherSixteenPixelsApart) {
    const std::vector<float> heights{60, 80, 100};
    const auto layout = stack_layout(heights, true, 384);
    // Offsets grow from the newest toast: 100 + 16 = 116, then 116 + 80 + 16 = 212. The region
    // ends at 212 + 60 = 272.
    EXPECT_EQ(layout, (std::vector<SlotGeometry>{{212, 0, 60, 1}, {116, 0, 80, 1}, {0, 0, 100, 1}}));
    EXPECT_EQ(region_height(layout), 272);
}

TEST(StackLayout, TwentyStepsDeepACardHasNoHeightLeft) {
    const std::vector<float> heights(22, 50);
    const auto layout = stack_layout(heights, false, 384);
    // At depth 20 the 5 % steps have used up the whole size, and depth 21 would go below zero, so
    // height stops at 0 and inset at half the width, 192. Depth 19, checked last, still has 5 % of
    // 50, or 2.5 px.
    for (const std::size_t i : {0u, 1u}) {  // depths 21 and 20
        SCOPED_TRACE(i);
        EXPECT_EQ(layout[i].height, 0);
        EXPECT_EQ(layout[i].inset, 192);
    }
    EXPECT_GT(layout[2].height, 0);
}

TEST(ToastSlots, ACollapsedCardStillReportsItsNaturalHeight) {
    Toaster options = ordinary_toaster({toast("a", 0, "Two lines tall."), toast("b", 0)});
    options.expand = false;
    Settled shown(std::move(options));
    // The slot keeps the measured height although the card is drawn smaller: expanding the stack
    // needs it, and a measurement of the shrunken card would lose it. The description adds 24 px
    // to the title's 52.
    EXPECT_EQ(shown.slot("a")->height(), kTitleOnly + 24);
    EXPECT_EQ(shown.slot("b")->height(), kTitleOnly);
    // Behind the front card it is drawn at 95 % of the front card's height, clipped.
    EXPECT_NEAR(shown.slot_bounds("a")->size.height, kTitleOnly * 0.95f, 0.01);
    // The region reaches the back card's far edge: 52 × 0.05 / 2 + 16 + 49.4.
    EXPECT_NEAR(shown.region()->size.height, 66.7f, 0.01);
}

TEST(ToastSlots, ANewToastSlidesInFromOneHeightBeyondTheEdge) {
    ToasterHarness shown(ordinary_toaster());
    shown.change([](Toaster& o) { o.toasts = {toast("a", 0)}; });
    // Measured, it starts one height below the region's bottom edge and slides up in 200 ms.
    EXPECT_NEAR(shown.slot_bounds("a")->bottom(), kRegionBottom + kTitleOnly, 0.01);
    shown.advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(shown.slot_bounds("a")->bottom(), kRegionBottom + kTitleOnly * (1 - eased(0.5f)), 0.01);
    shown.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(shown.slot_bounds("a")->bottom(), kRegionBottom);
    EXPECT_FALSE(shown.window().is_dirty());
    // The slide must stop asking for frames once it has arrived, or a resting toast would redraw
    // the window without end.
    EXPECT_FALSE(shown.native().frame_requested()) << "a slot at rest asks for no frames";
}

TEST(ToastSlots, ACollapsedFrontToastLeavesOneHeightBeyondItsPlace) {
    Toaster options = ordinary_toaster({toast("a", 0)});
    options.expand = false;
    Settled shown(std::move(options));
    // The exit is timed from the stamp in the record, so it is set to the present to make the exit
    // start at 0.
    const ui::Instant now = shown.app().clock().now();
    shown.change([&](Toaster& o) {
        o.toasts[0].open = false;
        o.toasts[0].dismissed_at = now;
    });
    shown.advance(std::chrono::milliseconds(100));
    // Its exit target is 16 × depth − height = −52 px: half-way it has gone down by 52 × e(0.5).
    EXPECT_NEAR(shown.slot_bounds("a")->bottom(), kRegionBottom + kTitleOnly * eased(0.5f), 0.01);
}

TEST(ToastSlots, AToastDismissedWhileItSlidesInLeavesOneHeightBeyondWhereTheSlideBroughtIt) {
    ToasterHarness shown(ordinary_toaster());
    shown.change([](Toaster& o) {
        o.expand = true;
        o.toasts = {toast("a", 0)};
    });
    // A quarter of the enter slide, so the exit begins while the toast is still on its way in.
    shown.advance(std::chrono::milliseconds(50));
    const ui::Instant now = shown.app().clock().now();
    shown.change([&](Toaster& o) {
        o.toasts[0].open = false;
        o.toasts[0].dismissed_at = now;
    });
    shown.advance(std::chrono::milliseconds(50));
    // 100 ms into the slide, 50 ms into the exit.
    const float slid = -kTitleOnly * (1 - eased(0.5f));
    // 50 of 200 ms. The two movements are added: the slide runs on to its end while the exit pulls
    // the toast back by its 52 px.
    const float exit = eased(0.25f);
    EXPECT_NEAR(shown.slot_bounds("a")->bottom(), kRegionBottom - slid + exit * kTitleOnly, 0.01);
}

TEST(ToastSwipes, AReleaseAtTheThresholdSwipesTheToastAwayAndShortOfItSnapsBack) {
    std::vector<std::string> clicks;
    Settled shown(ordinary_toaster({clickable("a", clicks)}));
    const ui::Point at = shown.center("a");
    const float left = shown.slot_bounds("a")->left();
    shown.native().mouse_down(at);
    // Just short of the 50 px that count as a swipe.
    shown.native().mouse_move({at.x + 49.9f, at.y});
    shown.harness.draw();
    EXPECT_NEAR(shown.slot_bounds("a")->left(), left + 49.9f, 0.01) << "it follows the pointer";
    shown.native().mouse_up({at.x + 49.9f, at.y});
    shown.harness.draw();
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Idle);
    EXPECT_EQ(shown.slot_bounds("a")->left(), left);
    EXPECT_TRUE(shown.reported.empty());

    shown.native().mouse_down(at);
    // No move event comes between press and release, so the distance must be taken from the
    // release point itself.
    shown.native().mouse_up({at.x + 50, at.y});
    shown.harness.draw();
    EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"});
    EXPECT_TRUE(shown.slot("a")->swiped_at.has_value());
    EXPECT_EQ(shown.slot("a")->release_offset, 50);
    shown.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(shown.slot_bounds("a")->left(), left + 384) << "out by the region's width";
    // Neither release over the toast counted as a click of it after the swipe.
    EXPECT_EQ(clicks, std::vector<std::string>{"a"});
}

TEST(ToastSwipes, TwoPixelsArePressedAndMoreIsADragThatPausesTheTimers) {
    Settled shown(ordinary_toaster({toast("a", 0)}));
    const ui::Point at = shown.center("a");
    shown.native().mouse_down(at);
    // Exactly 2 px is still a press; the drag begins beyond that.
    shown.native().mouse_move({at.x + 2, at.y});
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Pressed);
    shown.native().mouse_move({at.x + 2.1f, at.y});
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Dragging);
    shown.native().mouse_up({at.x + 2.1f, at.y});
    // Of the two, only the drag pauses the timers (the pointer and the focus aside).
    ToasterState state;
    state.slots.emplace("a", ToastSlotState::entering({}, {}, 0, 0));
    state.slots.at("a").drag_phase = DragPhase::Pressed;
    EXPECT_FALSE(toasts_paused(state, shown.window()));
    state.slots.at("a").drag_phase = DragPhase::Dragging;
    EXPECT_TRUE(toasts_paused(state, shown.window()));

    // Against the swipe direction: a drag, at offset 0.
    shown.native().mouse_down(at);
    // The toast here swipes to the right, so a move to the left is held at offset 0 but still
    // counts as a drag.
    shown.native().mouse_move({at.x - 5, at.y});
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Dragging);
    EXPECT_EQ(shown.slot("a")->drag_offset, 0);
    // A release far outside the toast ends the drag.
    shown.native().mouse_up({4, 4});
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Idle);
    EXPECT_TRUE(shown.reported.empty());
}

TEST(ToastSwipes, UpAndDownSwipesMoveTowardsTheAnchoredEdge) {
    Toaster options = ordinary_toaster({toast("a", 0)});
    options.position = ToasterPosition::TopCenter;
    Settled shown(std::move(options));
    const float top = shown.slot_bounds("a")->top();
    const ui::Point at = shown.center("a");
    shown.native().mouse_down(at);
    shown.native().mouse_move({at.x, at.y - 20});
    shown.harness.draw();
    EXPECT_NEAR(shown.slot_bounds("a")->top(), top - 20, 0.01);
    // 60 px upwards is past the threshold. A vertical swipe leaves by the toast's height of 52 px,
    // where a sideways one leaves by the region's width of 384 px.
    shown.native().mouse_up({at.x, at.y - 60});
    shown.advance(std::chrono::milliseconds(200));
    EXPECT_NEAR(shown.slot_bounds("a")->top(), top - kTitleOnly, 0.01) << "out by its own height";
    EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"});
}

TEST(ToastSwipes, WithoutMotionEverythingJumps) {
    ToasterHarness shown(ordinary_toaster());
    shown.record_reports();
    shown.app().set_reduced_motion(true);
    shown.change([](Toaster& o) { o.toasts = {toast("a", 0)}; });
    EXPECT_EQ(shown.slot_bounds("a")->bottom(), kRegionBottom) << "no enter slide";
    EXPECT_FALSE(shown.native().frame_requested());
    const ui::Point at = shown.slot_bounds("a")->center();
    const float left = shown.slot_bounds("a")->left();
    shown.native().mouse_down(at);
    shown.native().mouse_up({at.x + 60, at.y});
    shown.harness.draw();
    EXPECT_EQ(shown.slot_bounds("a")->left(), left + 384) << "out at once";
    EXPECT_EQ(shown.reported, std::vector<std::string>{"a closed"});
    // The recorded report changed no options, so "a" is still listed when the two neighbours
    // arrive.
    shown.change([](Toaster& o) {
        o.toasts.push_back(toast("b", 0));
        o.toasts.push_back(toast("c", 0));
    });
    // A new neighbour moves the others to their new places at once.
    EXPECT_EQ(shown.slot_bounds("b")->bottom(), kRegionBottom - kTitleOnly - 16);
}

TEST(ToastClicks, OnlyAClickableToastShowsTheHandAndHearsTheClick) {
    // The applied style is read without an App, so it outlives this test's harness. It is reset
    // before and after to keep tests from affecting each other.
    theme::testing::reset_last_applied_style();
    std::vector<std::string> clicks;
    Settled shown(ordinary_toaster({toast("plain", 0), clickable("link", clicks)}));
    // Interaction style 1 asks for the pointing hand on clickable controls.
    shown.app().set_global(theme::ThemeSettings{theme::default_theme_config(), 1, theme::ColorMode::Light,
                                                theme::MotionPreference::Allowed});
    theme::apply_theme(shown.app());
    shown.harness.draw();
    ASSERT_TRUE(theme::uses_pointer_cursor());
    shown.native().mouse_move(shown.center("plain"));
    EXPECT_EQ(shown.harness.h.platform.cursor_style(), ui::CursorStyle::Arrow);
    shown.native().click(shown.center("plain"));
    // The click did land on a toast, but that one has no callback to call.
    EXPECT_TRUE(clicks.empty());
    shown.native().mouse_move(shown.center("link"));
    EXPECT_EQ(shown.harness.h.platform.cursor_style(), ui::CursorStyle::PointingHand);
    shown.native().click(shown.center("link"));
    EXPECT_EQ(clicks, std::vector<std::string>{"link"});
    theme::testing::reset_last_applied_style();
}

TEST(ToastClicks, EachSlotIsItsOwnElementForPressesAndClicks) {
    std::vector<std::string> clicks;
    Settled shown(ordinary_toaster({clickable("a", clicks), clickable("b", clicks), clickable("c", clicks)}));
    // Pressing the oldest toast is the telling case: if the slots shared one element identity, the
    // press would show up in the others as well.
    shown.native().mouse_down(shown.center("a"));
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Pressed);
    EXPECT_EQ(shown.slot("b")->drag_phase, DragPhase::Idle);
    EXPECT_EQ(shown.slot("c")->drag_phase, DragPhase::Idle);
    shown.native().mouse_up(shown.center("a"));
    // The oldest toast, drawn first, hears its own click, and no other does.
    EXPECT_EQ(clicks, std::vector<std::string>{"a"});
}

TEST(ToastClicks, SwipeDisabledKeepsToastsStillButClickable) {
    std::vector<std::string> clicks;
    Toaster options = ordinary_toaster({clickable("a", clicks)});
    options.swipe_disabled = true;
    Settled shown(std::move(options));
    const ui::Point at = shown.center("a");
    const float left = shown.slot_bounds("a")->left();
    shown.native().mouse_down(at);
    // 80 px would be well past the swipe threshold, yet it stays inside the toast, half of whose
    // width is 192 px. That is why the release can still be a click.
    shown.native().mouse_move({at.x + 80, at.y});
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Idle);
    shown.native().mouse_up({at.x + 80, at.y});
    shown.harness.draw();
    EXPECT_EQ(shown.slot_bounds("a")->left(), left);
    EXPECT_TRUE(shown.reported.empty());
    // Pressed and released over the toast, which stayed where it was: a click.
    EXPECT_EQ(clicks, std::vector<std::string>{"a"});
}

TEST(ToastClicks, AReleaseOverAButtonThatStopsItStillEndsTheDrag) {
    std::vector<std::string> actions;
    ToastRecord record = toast("a", 0);
    record.actions.push_back(ToastAction{.on_click = std::make_shared<const ToastActionCallback>(
                                             [&](ui::Window&, ui::App&) { actions.push_back("undo"); }),
                                         .label = "Undo"});
    Settled shown(ordinary_toaster({std::move(record)}));
    const ui::Point at = shown.window().element_bounds(ui::ElementId("action-0"))->center();
    shown.native().mouse_down(at);
    // Over 2 px, so a drag starts, but short enough for the release to hit the button again.
    shown.native().mouse_move({at.x + 3, at.y});
    ASSERT_EQ(shown.slot("a")->drag_phase, DragPhase::Dragging);
    shown.native().mouse_up({at.x + 3, at.y});
    EXPECT_EQ(actions, std::vector<std::string>{"undo"}) << "the button took its click";
    // The slot has to learn of the release although the button stops the event; a phase stuck at
    // Dragging would keep the timers paused.
    EXPECT_EQ(shown.slot("a")->drag_phase, DragPhase::Idle);
    // Once the pointer and the focus the press gave the button are gone, the timers run again.
    shown.native().mouse_move({4, 4});
    shown.window().blur();
    EXPECT_FALSE(toasts_paused(shown.read(), shown.window()));
}

TEST(ToastBars, TheBarRunsDownWhileTheTimersRunAndStandsWhilePaused) {
    Settled shown(ordinary_toaster({toast("a", 10000)}));
    const ui::Hsla bar = theme::theme(shown.app())->primary();
    // Finds the bar by its colour in the drawn scene, so the test sees what is painted and not
    // what the state claims.
    const auto extent = [&] { return testing::visible_extent(shown.window().last_scene(), bar); };
    const auto full = extent();
    ASSERT_FALSE(full.empty());
    shown.advance(std::chrono::seconds(2));
    const auto running = extent();
    // Two of ten seconds should take about a fifth off; the extra pixel keeps rounding from
    // passing as movement.
    EXPECT_LT(running.end - running.start, full.end - full.start - 1) << "it ran down";
    shown.native().mouse_move(shown.region()->center());  // paused
    shown.harness.draw();
    const auto paused = extent();
    // Without the pause these three seconds would take away more of the bar than the two before
    // the pointer arrived.
    shown.advance(std::chrono::seconds(3));
    shown.harness.refresh();
    const auto still = extent();
    EXPECT_NEAR(still.start, paused.start, 0.01);
    EXPECT_NEAR(still.end, paused.end, 0.01);
}

}  // namespace
}  // namespace vemo_ui::components::feedback
