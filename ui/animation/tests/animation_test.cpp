// Animation frames, element animations, compositor layers, the animation clock, and deferred and
// anchored content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/elements/custom_element.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ElementHarness;

// The view renders once while the width goes from 0 to 25 to 100 px, so the later widths come from
// laying out the same tree again: 50 of 200 ms is a quarter of the way.
TEST(Animation, AnElementAnimationRestylesWithoutRenderingTheViewAndStopsAtItsEnd) {
    // The render callback captures this by reference, so changing it before a refresh builds the
    // element under another id.
    ElementId id = "fade";
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return with_animation(div().h(px(10)).bg(white()), id, Animation{200ms, false, {}, {}},
                              [](StyleRefinement& s, float progress) { s.width = px(100 * progress); });
    });
    const auto width = [&] { return t.scene().quads().front().bounds.size.width; };
    EXPECT_EQ(width(), 0);
    EXPECT_TRUE(t.native().frame_requested());
    t.h.platform.advance_clock(50ms);
    t.draw_once();
    EXPECT_FLOAT_EQ(width(), 25);
    // 50 ms plus 150 ms lands exactly on the duration, where progress is 1 and running is false:
    // this frame shows the end and asks for no other.
    t.h.platform.advance_clock(150ms);
    t.draw_once();
    EXPECT_FLOAT_EQ(width(), 100);
    EXPECT_FALSE(t.native().frame_requested());  // finished: no more frames
    EXPECT_EQ(t.view().renders, 1);
    // A new id starts it again.
    t.h.platform.advance_clock(500ms);
    // The clock is 500 ms past the end by now, so only a newly stored start instant can bring the
    // width back to 0.
    id = "fade-again";
    t.refresh();
    EXPECT_EQ(width(), 0);
}

TEST(Animation, EasingAndRepeatingAnimationsKeepAskingForFrames) {
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return with_animation(div().h(px(10)).bg(white()), "spin",
                              Animation{100ms, true, [](float p) { return p * p; }, {}},
                              [](StyleRefinement& s, float progress) { s.width = px(100 * progress); });
    });
    // 150 ms is one and a half rounds: fmod leaves 50 ms, which is progress 0.5, and squaring that
    // gives 0.25, hence 25 px.
    t.h.platform.advance_clock(150ms);
    t.draw_once();
    EXPECT_FLOAT_EQ(t.scene().quads().front().bounds.size.width, 25);  // half way round again, eased
    // With a positive duration the repeating branch sets running whatever the progress, so each
    // layout asks for another frame.
    EXPECT_TRUE(t.native().frame_requested());
}

// Each case puts an element animation beside a multi-frame image and checks that neither the
// passing of time nor a new render moves them while motion is reduced.
TEST(Animation, UnderReducedMotionNothingMovesAndNoFrameIsAsked) {
    // Three frames of 40 ms each, so the 60 ms advance below would reach the second one if the
    // image were playing.
    auto movie = std::make_shared<RenderImage>();
    for (int i = 0; i < 3; ++i) {
        movie->frames.push_back(ImageFrame{4, 4, std::vector<std::uint8_t>(4 * 4 * 4), 40ms});
    }
    const auto scale = [](StyleRefinement& s, float progress) { s.width = px(100 * progress); };
    // The halving easing tells the two paths apart: a one-shot animation's end, progress 1, is
    // still eased and gives 50 px, while a repeating one's resting progress reaches the animator
    // as it is, 0.25 giving 25 px.
    const struct {
        const char* name;
        Animation animation;
        float width;
    } cases[] = {
        {"a one-shot one shows its end, eased", Animation{200ms, false, [](float p) { return p / 2; }, {}},
         50},
        {"a repeating one rests at 0", Animation{100ms, true, {}, {}}, 0},
        {"a repeating one rests where it names", Animation{100ms, true, {}, 0.25f}, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps the start instant stored under "motion" from carrying
        // over to the next.
        ElementHarness t([&](Window&, App&) -> AnyElement {
            return div()
                .flex_col()
                .child(with_animation(div().h(px(10)).bg(white()), "motion", c.animation, scale))
                .child(img(movie).id("movie"));
        });
        // The harness has already drawn once with motion on, so the draw that follows must also
        // leave no frame request standing from that first one.
        t.app().set_reduced_motion(true);
        t.draw();
        EXPECT_FLOAT_EQ(t.scene().quads().front().bounds.size.width, c.width);
        EXPECT_EQ(t.scene().polychrome_sprites().front().frame, 0u);
        EXPECT_FALSE(t.native().frame_requested());
        t.h.platform.advance_clock(60ms);
        EXPECT_EQ(t.h.platform.draw_frames(), 0u) << "no frames under reduced motion";
        // Shows that stillness does not rest on the lack of frames alone: a layout made 60 ms
        // later still gives the same width and image frame.
        t.refresh();
        EXPECT_FLOAT_EQ(t.scene().quads().front().bounds.size.width, c.width);
        EXPECT_EQ(t.scene().polychrome_sprites().front().frame, 0u) << "the image plays no further";
        EXPECT_FALSE(t.native().frame_requested());
        // With motion back the image plays again.
        t.app().set_reduced_motion(false);
        // The start instant is stored before reduced motion is looked at, so the one-shot
        // animation is 60 ms into its 200 ms here and asks for frames again along with the image.
        t.draw_once();
        EXPECT_TRUE(t.native().frame_requested());
    }
}

// Nothing advances the platform's clock here, so a repeating animation would ask for frames at the
// same instant for ever. The run has to return and report that it stalled.
TEST(Animation, TheHeadlessRunLoopDoesNotSpinOnAnAnimationWhileItsClockStandsStill) {
    testing::HeadlessApp h;
    h.app.run([](App& app) {
        WindowOptions options;
        options.bounds = WindowBounds::at({{0, 0}, {100, 100}});
        (void)app.open_window(options, [](Window&, App& a) {
            return a.new_entity(testing::TreeView{[](Window&, App&) -> AnyElement {
                // The animator does nothing, since repeating is enough to make request_layout ask
                // for another frame.
                return with_animation(div().size(px(10)), "spin", Animation{100ms, true, {}, {}},
                                      [](StyleRefinement&, float) {});
            }});
        });
    });
    EXPECT_TRUE(h.platform.stalled());
}

TEST(Animation, TheAnimationClockRunsAtItsSpeed) {
    ElementHarness t([&](Window&, App&) -> AnyElement { return div(); });
    AnimationClock& clock = t.app().animation_clock();
    // Read at speed 1, with no platform time passing before set_speed, so the whole 100 ms counts
    // at half speed and gives 50 ms.
    const Instant start = clock.now();
    clock.set_speed(0.5f);
    t.h.platform.advance_clock(100ms);
    EXPECT_EQ(clock.now() - start, 50ms);
}

TEST(Animation, TheAnimationClockSaysHowLongUntilAnInstant) {
    // The target's distance is in animation time but the result is in platform time: 100 ms ahead
    // takes 50 ms at speed 2 and 200 ms at speed 0.5.
    struct Case {
        float speed;
        Duration ahead;  // the target, from the animation clock's now
        std::optional<Duration> remaining;
    };
    // The speed is tested before the distance, so at speed -1 a target already behind gives none
    // and not zero. At a positive speed a target behind, or exactly now, gives zero.
    const Case cases[] = {
        {1, 100ms, 100ms},
        {2, 100ms, 50ms},
        {0.5f, 100ms, 200ms},
        {0, 100ms, std::nullopt},
        {-1, 100ms, std::nullopt},
        {-1, -100ms, std::nullopt},
        {1, -30ms, Duration::zero()},
        {2, Duration::zero(), Duration::zero()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", " << c.ahead.count() << " ns ahead");
        ManualClock platform;
        AnimationClock clock(platform);
        // Letting a second pass first separates the clock's bases from its present time, so
        // set_speed is tested on a clock that has already run.
        platform.advance(1s);
        clock.set_speed(c.speed);
        // The manual clock stands still between the two readings of now, which lets the results be
        // compared exactly.
        EXPECT_EQ(clock.remaining_until(clock.now() + c.ahead), c.remaining);
    }
}

// Writes to the layer's record between frames and expects the drawn layer, the hitbox and the
// frame requests to follow, all from a single render.
TEST(CompositorLayer, ChannelsMoveTheChildAndItsHitboxWithoutARender) {
    int clicks = 0;
    // Filled in by the render callback. LayerElement looks its record up by the same global id, so
    // what is written through this handle is what the layer draws.
    CompositorLayerHandle layer;
    ElementHarness t([&](Window& window, App&) -> AnyElement {
        layer = window.compositor_layer(window.global_id("slide"));
        return div().size(px(300)).child(
            compositor_layer("slide", div().id("box").size(px(50)).bg(white()).on_click(
                                          [&](const ClickEvent&, Window&, App&) { ++clicks; })));
    });
    // The scene has one entry besides the compositor layer's own, which is why the layer is read
    // at index 1 below.
    EXPECT_EQ(t.scene().layers().size(), 2u);
    // Written between renders: an offset of 100 px to the right.
    layer->channels[CompositorLayer::Offset].value = {100, 0};
    t.window().request_animation_frame();
    t.draw();
    const SceneLayer& moved = t.scene().layers()[1];
    EXPECT_EQ(moved.world.apply({0, 0}), (Point{100, 0}));
    // The box is 50 px wide and now spans x 100 to 150, so the click at 125 hits it and the one at
    // its old place, 25, misses: one click in all.
    t.native().click({125, 25});
    t.native().click({25, 25});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.view().renders, 1);

    // A rotation about the centre and an opacity; a channel that animates keeps frames coming.
    layer->channels[CompositorLayer::Offset].value = {0, 0};
    // A quarter turn about (25, 25) takes the corner's offset (-25, -25) from the centre to (25,
    // -25), which is the point (50, 0).
    layer->channels[CompositorLayer::Rotation].value = {std::numbers::pi_v<float> / 2, 0};
    const Instant start = t.app().animation_clock().now();
    // The start is captured by value because the record keeps this function beyond the statement.
    // With no time passed the ramp gives 0, and it reaches 1 after 0.1 s.
    layer->channels[CompositorLayer::Opacity].animation = [start](Instant now, Size) {
        return Point{std::min(1.0f, std::chrono::duration<float>(now - start).count() / 0.1f), 0};
    };
    // Has to match the length of the ramp: sample holds time at this instant, and from it on
    // is_animating is false, which lets the frame requests stop. An earlier end would freeze the
    // opacity below 1.
    layer->channels[CompositorLayer::Opacity].end = start + 100ms;
    t.window().request_animation_frame();
    t.draw_once();
    const SceneLayer& turned = t.scene().layers()[1];
    const Point corner = turned.world.apply({0, 0});  // the top-left corner turns about (25, 25)
    EXPECT_NEAR(corner.x, 50, 1e-3);
    EXPECT_NEAR(corner.y, 0, 1e-3);
    EXPECT_FLOAT_EQ(turned.opacity, 0);
    EXPECT_TRUE(t.native().frame_requested());
    // At exactly 100 ms the test now < end fails, so the channel counts as finished, while
    // sampling still evaluates the ramp at its end and gives 1.
    t.h.platform.advance_clock(100ms);
    t.draw_once();
    EXPECT_FLOAT_EQ(t.scene().layers()[1].opacity, 1);
    EXPECT_FALSE(t.native().frame_requested());
}

// A channel gliding linearly from `from` to `to` over `length`, from `start`.
void glide(LayerChannel& channel, Instant start, Duration length, Point from, Point to) {
    channel.animation = [=](Instant now, Size) {
        // Dividing one duration by another gives a plain ratio: 25 ms of a 100 ms glide is 0.25.
        // The clamp holds the end points for instants outside the glide.
        const float t = std::clamp(std::chrono::duration<float>(now - start) / length, 0.0f, 1.0f);
        return Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    };
    channel.end = start + length;
    // Not read while the animation is set. With the end point here, a channel whose animation is
    // dropped later rests where the glide finished.
    channel.value = to;
}

// Compares layers pair by pair, transforms exactly and opacities with float tolerance. A differing
// count returns from this helper before the loop could index past the shorter list, but does not
// end the calling test.
void expect_same_layers(const Scene& moved, const Scene& whole) {
    ASSERT_EQ(moved.layers().size(), whole.layers().size());
    for (std::size_t i = 0; i < moved.layers().size(); ++i) {
        const SceneLayer& a = moved.layers()[i];
        const SceneLayer& b = whole.layers()[i];
        EXPECT_EQ(a.parent, b.parent) << i;
        EXPECT_EQ(a.transform, b.transform) << i;
        EXPECT_EQ(a.world, b.world) << i;
        EXPECT_FLOAT_EQ(a.opacity, b.opacity) << i;
        EXPECT_FLOAT_EQ(a.world_opacity, b.world_opacity) << i;
    }
}

// Frames in which only layers move must skip prepaint, yet give the same layers as a whole frame
// at the same instant, with hitboxes that follow. The prepaint counter tells the two kinds of
// frame apart.
TEST(CompositorLayer, FramesWhereOnlyLayersMoveRunNoPhaseAndDrawWhatAWholeFrameWould) {
    int prepaints = 0;
    std::vector<std::string> clicked;
    CompositorLayerHandle outer;
    CompositorLayerHandle inner;
    // Counts prepaint runs of the wrapped child. The callback has to call run() in each phase, or
    // the child's own work in that phase would be left out.
    const auto counted = [&](AnyElement child) {
        return custom(std::move(child),
                      [&](ElementPhase phase, std::optional<Bounds>, Window&, App&, FunctionRef<void()> run) {
                          prepaints += phase == ElementPhase::Prepaint ? 1 : 0;
                          run();
                      });
    };
    // Each box records a click on itself and a press outside itself, so one click shows how both
    // hitboxes judged the same point.
    const auto box = [&](const char* id) {
        return div()
            .id(id)
            .size(px(40))
            .bg(white())
            .on_click([&clicked, id](const ClickEvent&, Window&, App&) { clicked.emplace_back(id); })
            .on_mouse_down_out([&clicked, id](const MouseDownEvent&, Window&, App&) {
                clicked.push_back(std::string("outside ") + id);
            });
    };
    ElementHarness t([&](Window& window, App&) -> AnyElement {
        outer = window.compositor_layer(window.global_id("outer"));
        inner = window.compositor_layer(window.global_id("inner"));
        // A sampled layer, a fixed one (the div's opacity) and a sampled one inside both.
        return div().size(px(400)).child(
            compositor_layer("outer", counted(div()
                                                  .flex_col()
                                                  .opacity(0.5f)
                                                  .child(box("outer-box"))
                                                  .child(compositor_layer("inner", box("inner-box"))))));
    });
    const Instant start = t.app().animation_clock().now();
    glide(outer->channels[CompositorLayer::Offset], start, 100ms, {0, 0}, {200, 0});
    glide(inner->channels[CompositorLayer::Rotation], start, 100ms, {0, 0}, {std::numbers::pi_v<float>, 0});
    glide(inner->channels[CompositorLayer::Opacity], start, 100ms, {1, 0}, {0.2f, 0});
    // The harness's first draw has already run a prepaint, so counting starts afresh here.
    prepaints = 0;
    t.window().request_animation_frame();
    t.draw_once();  // a whole frame: the request came from outside
    ASSERT_EQ(prepaints, 1);
    // The entry at index 0, the outer layer, the div's opacity layer and the inner layer.
    ASSERT_EQ(t.scene().layers().size(), 4u);

    // The steps reach 25 ms and then 55 ms, both inside the 100 ms glides, so each frame still
    // asks for another.
    for (const Duration step : {Duration(25ms), Duration(30ms)}) {
        t.h.platform.advance_clock(step);
        const std::uint64_t frames = t.window().frames_drawn();
        t.draw_once();
        EXPECT_EQ(t.window().frames_drawn(), frames + 1);
        EXPECT_EQ(prepaints, 1) << "only layers moved";
        EXPECT_TRUE(t.native().frame_requested());
        // A copy, because the scene is read again after the next draw and a reference could end up
        // comparing it with itself.
        const Scene moved = t.scene();
        t.window().request_animation_frame();  // the same instant again, as a whole frame
        t.draw_once();
        EXPECT_EQ(prepaints, 2);
        expect_same_layers(moved, t.scene());
        // Takes the whole frame back out of the count, so that the next round and the checks after
        // the loop again expect 1 for a frame that ran no prepaint.
        prepaints = 1;
    }
    EXPECT_EQ(t.view().renders, 1);

    // The hitboxes moved with the layers: at 75 ms the outer box is 150 px to the right.
    t.h.platform.advance_clock(20ms);
    t.draw_once();
    // This frame ran no prepaint either, so the clicks below meet hitboxes that the layers alone
    // have moved.
    ASSERT_EQ(prepaints, 1);
    // The outer box now spans x 150 to 190, so the first click hits it and only the inner box,
    // lower down, reports an outside press; that comes first because it is heard on the press. The
    // second click is where the outer box used to be, so both report outside.
    t.native().click({170, 20});
    t.native().click({20, 20});
    EXPECT_EQ(clicked, (std::vector<std::string>{"outside inner-box", "outer-box", "outside outer-box",
                                                 "outside inner-box"}));

    // Input since the last frame: the next one runs its phases (a listener may have changed anything).
    t.h.platform.advance_clock(5ms);
    // At 80 ms the glides are still running, so it is the clicks, not the end of an animation,
    // that make this frame run its phases.
    t.draw_once();
    EXPECT_EQ(prepaints, 2);

    // The frame at which the animations end is a whole one; then nothing asks for more.
    t.h.platform.advance_clock(50ms);
    // The time is now 130 ms, past the end at 100 ms. Sampling holds it at the end, so the offset
    // rests at 200 px and does not run on to 260.
    t.draw_once();
    EXPECT_EQ(prepaints, 3);
    EXPECT_FALSE(t.native().frame_requested());
    const Point moved = t.scene().layers()[1].world.apply({0, 0});
    EXPECT_NEAR(moved.x, 200, 1e-3);
    EXPECT_NEAR(moved.y, 0, 1e-3);
}

// Covers two things that rule out layer-only frames: an animated fifth channel, and a frame
// request made by something else during the frame.
TEST(CompositorLayer, AFifthChannelOrAnotherRequestDuringTheFrameGetsWholeFrames) {
    int prepaints = 0;
    bool asks = false;
    CompositorLayerHandle layer;
    ElementHarness t([&](Window& window, App&) -> AnyElement {
        layer = window.compositor_layer(window.global_id("slide"));
        return custom(
            compositor_layer("slide", div().size(px(40)).bg(white())),
            [&](ElementPhase phase, std::optional<Bounds>, Window& w, App&, FunctionRef<void()> run) {
                if (phase == ElementPhase::Prepaint) {
                    ++prepaints;
                    if (asks) {
                        w.request_animation_frame();  // something else moves too
                    }
                }
                run();
            });
    });
    // Tells whether a frame drawn 10 ms later ran prepaint exactly once. The seven calls take 70
    // ms in all, well within the 1 s glides, so no result comes from an animation ending.
    const auto frames_run_phases = [&] {
        const int before = prepaints;
        t.h.platform.advance_clock(10ms);
        t.draw_once();
        return prepaints == before + 1;
    };
    const Instant start = t.app().animation_clock().now();
    glide(layer->channels[CompositorLayer::Offset], start, 1s, {0, 0}, {100, 0});
    glide(layer->channels[CompositorLayer::Fifth], start, 1s, {0, 0}, {1, 0});
    t.window().request_animation_frame();
    t.draw_once();
    EXPECT_TRUE(frames_run_phases()) << "paint reads the fifth channel";
    EXPECT_TRUE(frames_run_phases());

    // Clears the channel's animation, end and value together, while the offset goes on gliding and
    // keeps frames coming. The requested draw is a whole frame that takes up the change; the one
    // after it is the first that can skip the phases.
    layer->channels[CompositorLayer::Fifth] = {};
    t.window().request_animation_frame();
    t.draw_once();
    EXPECT_FALSE(frames_run_phases());
    asks = true;
    t.window().request_animation_frame();
    t.draw_once();
    EXPECT_TRUE(frames_run_phases()) << "a request made inside the frame";
    EXPECT_TRUE(frames_run_phases());
    asks = false;
    // The frame before this one asked again during its prepaint, so this one still runs the
    // phases. It makes no such request itself, which frees the next to move only layers.
    EXPECT_TRUE(frames_run_phases());  // the frame that heard the last request
    EXPECT_FALSE(frames_run_phases());
}

TEST(CompositorLayer, AHitboxInsideALayerKeepsTheClipOfWhatEnclosesTheLayer) {
    std::vector<std::string> clicked;
    CompositorLayerHandle layer;
    // A 100 px tall box that clips; inside it, 150 px down, a layer at half opacity with a
    // clickable box: it lies outside the clip, so nothing of it shows and nothing of it takes input.
    ElementHarness t([&](Window& window, App&) -> AnyElement {
        layer = window.compositor_layer(window.global_id("faded"));
        // Both children are flex_none because a column 100 px tall could otherwise shrink them to
        // fit, which would bring the box inside the clip.
        return div().size(px(400)).child(
            div()
                .flex_col()
                .size(px(100))
                .overflow_hidden()
                .child(div().flex_none().h(px(150)))
                .child(compositor_layer(
                    "faded",
                    div().id("hidden").flex_none().size(px(40)).bg(white()).on_click(
                        [&](const ClickEvent&, Window&, App&) { clicked.emplace_back("hidden"); }))));
    });
    layer->channels[CompositorLayer::Opacity].value = {0.5f, 0};
    t.window().request_animation_frame();
    t.draw();
    const Point centre = element_center(t.window(), "hidden");
    // The 150 px spacer plus half of the 40 px box gives 170, which is 70 px below the lower edge
    // of the clip.
    ASSERT_EQ(centre.y, 170);
    t.native().click(centre);
    EXPECT_TRUE(clicked.empty());
    // Moved back inside the clip by the layer's own offset, it takes the click.
    layer->channels[CompositorLayer::Offset].value = {0, -100};
    t.window().request_animation_frame();
    t.draw();
    t.native().click({centre.x, centre.y - 100});
    EXPECT_EQ(clicked, std::vector<std::string>{"hidden"});
}

TEST(CompositorLayer, AValueThatIsNotANumberDrawsAsTheChannelDefault) {
    CompositorLayer layer;
    // Only the x of the offset is NaN. Each component is checked by itself, so the 5 in y survives
    // and (10, 10) maps to (10, 15).
    layer.channels = CompositorLayer::resting({NAN, 5}, NAN, NAN, NAN, 0);
    const Bounds box{{0, 0}, {50, 50}};
    // No channel has an animation, so the instant passed in makes no difference.
    const Transform2D t = layer.transform(Instant{}, box);
    EXPECT_EQ(t.apply({10, 10}), (Point{10, 15}));  // offset (0, 5), scale 1, no rotation
    // The NaN is replaced by 1 before clamping, as a clamp alone would let it through.
    EXPECT_FLOAT_EQ(layer.opacity(Instant{}, box), 1);
}

// The content is declared in the reverse of the expected drawing order, priority 10, then priority
// 1, then the ordinary div, so drawing in order of declaration would fail the test.
TEST(Deferred, DrawsAfterEverythingInPriorityOrderAndKeepsItsDeclaringParent) {
    FocusHandle field = FocusHandle::create();
    std::vector<std::string> heard;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .flex_col()
            .child(
                div()
                    .key_context("Dialog")
                    .on_key_down([&](const KeyDownEvent&, Window&, App&) { heard.push_back("dialog"); })
                    .child(deferred(div().h(px(10)).bg(rgb(0x000010))).priority(10))
                    .child(deferred(
                               div().h(px(10)).bg(rgb(0x000001)).child(div().size(px(5)).track_focus(field)))
                               .priority(1)))
            .child(div().h(px(10)).bg(rgb(0x000100)));
    });
    const auto& quads = t.scene().quads();
    // The small focusable div has no background, so only the three coloured ones give quads.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].background, rgb(0x000100));  // the ordinary content first
    EXPECT_EQ(quads[1].background, rgb(0x000001));  // then priority 1
    EXPECT_EQ(quads[2].background, rgb(0x000010));  // then priority 10
    // Key events from inside the deferred content bubble to the element that declared it.
    field.focus(t.window());
    t.draw();
    // The focused div sits inside the priority 1 content, and the one key context above it is
    // "Dialog" on the declaring div. A chain of one shows that deferring kept that parent.
    EXPECT_EQ(t.window().focused_context_chain().size(), 1u);
    t.native().key_down("x");
    EXPECT_EQ(heard, (std::vector<std::string>{"dialog"}));
}

TEST(Anchored, SitsAtItsAnchorAndKeepsInsideTheWindow) {
    struct Case {
        const char* name;
        Point position;
        AnchorCorner corner;
        AnchoredFit fit;
        Point expected;
    };
    // The content is 40 by 20 px. With its bottom right corner at (150, 160) it starts at (110,
    // 140). Snapping moves it just far enough to end at the window's far corner, (400, 300).
    // Switching the anchor flips it over the point on both axes: 390 - 40 and 290 - 20 give (350,
    // 270).
    const Case cases[] = {
        {"top left at the point", {50, 60}, AnchorCorner::TopLeft, AnchoredFit::None, {50, 60}},
        {"bottom right at the point", {150, 160}, AnchorCorner::BottomRight, AnchoredFit::None, {110, 140}},
        {"snapped into the window", {390, 290}, AnchorCorner::TopLeft, AnchoredFit::SnapToWindow, {360, 280}},
        {"switched anchor", {390, 290}, AnchorCorner::TopLeft, AnchoredFit::SwitchAnchor, {350, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementHarness t([&](Window&, App&) -> AnyElement {
            return div().size_full().child(anchored()
                                               .position(c.position)
                                               .anchor(c.corner)
                                               .fit(c.fit)
                                               .child(div().id("menu").w(px(40)).h(px(20))));
        });
        EXPECT_EQ(t.window().element_bounds(ElementId("menu"))->origin, c.expected);
    }
}

}  // namespace
}  // namespace ui
