// The animated element on the headless platform with the manual clock: retargeting, the motion
// switch and reduced-motion modes, start values and restarts, shared layout, the custom curve,
// hover and press variants, bad numbers, and frames that stop once everything rests.

#include "vemo_ui/src/components/motion/animated.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"
#include "ui/testing/misuse_cases.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/motion/epoch.hpp"
#include "vemo_ui/src/components/motion/transaction.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

// mingw's GCC 12 at -O2 takes an empty std::optional<ElementId> that is assigned a name for one
// whose string may be read uninitialised (a known false positive of the optional's inlined payload).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vemo_ui::components::motion::animated {
namespace {

using namespace std::chrono_literals;
using ui::testing::ElementHarness;
using Layer = ui::CompositorLayer;

// One animated box at the top left whose options the test changes between renders.
struct Fixture {
    explicit Fixture(std::function<AnimatedOptions()> first = [] { return AnimatedOptions{}; })
        : options(std::move(first)) {}
    std::function<AnimatedOptions()> options;
    ui::CompositorLayerHandle layer;
    ElementHarness t{[this](ui::Window& window, ui::App&) -> ui::AnyElement { return build(window); },
                     {600, 400}};

    ui::AnyElement build(ui::Window& window) {
        AnimatedOptions o = options();
        if (!o.id) {
            o.id = "box";
        }
        layer = window.compositor_layer(window.global_id(*o.id));
        o.child = ui::div().size(ui::px(100)).bg(ui::white());
        return ui::div().size_full().child(animated(std::move(o)));
    }
    void render(std::function<AnimatedOptions()> next) {
        options = std::move(next);
        t.refresh();
    }
    // Advances the clock and draws the frame that was asked for.
    void advance(ui::Duration by) {
        t.h.platform.advance_clock(by);
        t.draw_once();
    }
    ui::Instant now() { return t.app().animation_clock().now(); }
    float value(std::size_t channel) { return layer->channels[channel].sample(now(), {}).x; }
    ui::Point offset() { return layer->channels[Layer::Offset].sample(now(), {}); }
    bool frame_requested() { return t.native().frame_requested(); }
};

AnimatedOptions with_opacity(float opacity) {
    AnimatedOptions o;
    o.targets.opacity = opacity;
    return o;
}

TEST(AnimatedElement, UnchangedTargetsNeverAnimate) {
    Fixture f([] { return with_opacity(0.5f); });
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0.5f);  // a new state starts on its targets
    f.t.refresh();
    f.advance(10ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0.5f);
    EXPECT_FALSE(f.layer->is_animating(f.now()));
    EXPECT_FALSE(f.frame_requested());
}

TEST(AnimatedElement, AChangedTargetEasesOverTheThemeTransitionAndThenRests) {
    Fixture f;
    f.render([] { return with_opacity(0); });
    EXPECT_EQ(f.t.scene().layers().size(), 1u);  // still at rest on the identity: no layer of its own
    f.advance(75ms);                             // half of the theme's 150 ms
    EXPECT_NEAR(f.value(Layer::Opacity), 1 - ease_out_default(0.5f), 1e-5);
    EXPECT_NEAR(f.t.scene().layers()[1].opacity, 1 - ease_out_default(0.5f), 1e-5);
    EXPECT_TRUE(f.frame_requested());
    f.advance(75ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0);
    EXPECT_FALSE(f.frame_requested());  // all rests: no further frames
    EXPECT_FALSE(f.layer->channels[Layer::Opacity].animation);
}

TEST(AnimatedElement, AMidFlightRetargetKeepsValueAndVelocityContinuous) {
    Fixture f;
    f.render([] {
        AnimatedOptions o;
        o.transition = Transition::Spring{0.4f, 0};
        return o;
    });
    f.render([] {
        AnimatedOptions o;
        o.transition = Transition::Spring{0.4f, 0};
        o.targets.offset = {200, 0};
        return o;
    });
    f.advance(100ms);
    const auto before = f.layer->channels[Layer::Offset];
    const ui::Instant at = f.now();
    const float shown = before.sample(at, {}).x;
    const float velocity = (shown - before.sample(at - 1ms, {}).x) / 0.001f;
    ASSERT_GT(shown, 20);
    ASSERT_LT(shown, 200);
    f.render([] {
        AnimatedOptions o;
        o.transition = Transition::Spring{0.4f, 0};
        o.targets.offset = {-100, 0};
        return o;
    });
    const auto& after = f.layer->channels[Layer::Offset];
    EXPECT_NEAR(after.sample(at, {}).x, shown, 1e-3);
    const float velocity_after = (after.sample(at + 1ms, {}).x - after.sample(at, {}).x) / 0.001f;
    EXPECT_NEAR(velocity_after, velocity, std::fabs(velocity) * 0.05f);
    f.advance(1s);
    EXPECT_FLOAT_EQ(f.offset().x, -100);
}

TEST(AnimatedElement, ReducedMotionModes) {
    struct Case {
        const char* name;
        ReducedMotion mode;
        float opacity_half_way;  // opacity 1 → 0, 75 ms in
        float offset_at_start;   // offset 0 → 100, at once
    };
    const Case cases[] = {
        {"jump", ReducedMotion::Jump, 0, 100},
        {"keep opacity: linear over 150 ms", ReducedMotion::KeepOpacity, 0.5f, 100},
        {"animate anyway", ReducedMotion::Animate, 1 - ease_out_default(0.5f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.t.app().set_reduced_motion(true);
        f.t.refresh();
        const ReducedMotion mode = c.mode;
        f.render([mode] {
            AnimatedOptions o;
            o.reduced_motion = mode;
            o.targets.opacity = 0;
            o.targets.offset = {100, 0};
            return o;
        });
        EXPECT_NEAR(f.offset().x, c.offset_at_start, 1e-4);
        f.advance(75ms);
        EXPECT_NEAR(f.value(Layer::Opacity), c.opacity_half_way, 1e-5);
    }
}

TEST(AnimatedElement, AThemeWithoutTransitionsJumps) {
    Fixture f;
    theme::ThemeConfig config = theme::default_theme_config();
    config.transition_ms = 0;
    theme::set_theme_config(f.t.app(), config);
    f.render([] { return with_opacity(0.25f); });
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0.25f);
    EXPECT_FALSE(f.frame_requested());
}

TEST(AnimatedElement, StartValuesFadeInAndARestartFadesInAgain) {
    bool restart = false;
    Fixture f([&] {
        AnimatedOptions o;
        o.start = ChannelValues{};
        o.start->opacity = 0;
        o.restart = restart;
        return o;
    });
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0);  // the first frame shows the start value
    EXPECT_FLOAT_EQ(f.t.scene().layers()[1].opacity, 0);
    f.advance(150ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 1);

    // An existing state renders again without the flag: nothing moves.
    f.t.refresh();
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 1);

    // With the flag: back to the start values and in again, once for the render (the animation
    // frames that follow lay out the same tree without restarting it).
    restart = true;
    f.t.refresh();
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0);
    f.advance(75ms);
    EXPECT_NEAR(f.value(Layer::Opacity), ease_out_default(0.5f), 1e-5);
    f.advance(75ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 1);
}

TEST(AnimatedElement, ASharedLayoutStartsFromTheOldPlaceAndSize) {
    bool second = false;
    ui::CompositorLayerHandle layer;
    ElementHarness t(
        [&](ui::Window& window, ui::App&) -> ui::AnyElement {
            AnimatedOptions o;
            o.layout_id.emplace("card");
            o.id = second ? "large" : "small";
            layer = window.compositor_layer(window.global_id(*o.id));
            // The small card: 100 × 50 at (0, 0); the large one: 200 × 100 at (300, 200).
            o.child = second ? ui::div().size_full().bg(ui::white()) : ui::div().w(ui::px(100)).h(ui::px(50));
            ui::Div box = ui::div().absolute();
            if (second) {
                box.left(ui::px(300)).top(ui::px(200)).w(ui::px(200)).h(ui::px(100));
            }
            return ui::div().size_full().child(std::move(box).child(animated(std::move(o))));
        },
        {600, 400});
    second = true;
    t.refresh();
    const ui::Instant now = t.app().animation_clock().now();
    // Old centre (50, 25), new centre (400, 250).
    const ui::Point offset = layer->channels[Layer::Offset].sample(now, {});
    EXPECT_NEAR(offset.x, -350, 1e-3);
    EXPECT_NEAR(offset.y, -225, 1e-3);
    EXPECT_NEAR(layer->channels[Layer::Scale].sample(now, {}).x, 0.5f, 1e-5);
    t.h.platform.advance_clock(150ms);
    t.draw_once();
    const ui::Instant later = t.app().animation_clock().now();
    EXPECT_EQ(layer->channels[Layer::Offset].sample(later, {}), (ui::Point{0, 0}));
    EXPECT_FLOAT_EQ(layer->channels[Layer::Scale].sample(later, {}).x, 1);
}

TEST(AnimatedElement, TheLayoutFlagGlidesAMovedElementFromWhereItWas) {
    float left = 0;
    ui::CompositorLayerHandle layer;
    ElementHarness t([&](ui::Window& window, ui::App&) -> ui::AnyElement {
        AnimatedOptions o;
        o.id = "moving";
        o.layout = true;
        o.child = ui::div().size(ui::px(20));
        layer = window.compositor_layer(window.global_id("moving"));
        return ui::div().size_full().child(
            ui::div().absolute().left(ui::px(left)).child(animated(std::move(o))));
    });
    left = 120;
    t.refresh();
    const ui::Instant now = t.app().animation_clock().now();
    EXPECT_NEAR(layer->channels[Layer::Offset].sample(now, {}).x, -120, 1e-3);  // still drawn at 0
    EXPECT_EQ(t.scene().layers()[1].world.apply({120, 0}), (ui::Point{0, 0}));
    t.h.platform.advance_clock(150ms);
    t.draw_once();
    EXPECT_EQ(layer->channels[Layer::Offset].sample(t.app().animation_clock().now(), {}), (ui::Point{0, 0}));
    t.draw_once();  // an animation frame at the same place moves nothing
    EXPECT_FALSE(t.native().frame_requested());
}

float rise(float p) {
    return 10 * p;
}

TEST(AnimatedElement, ACustomCurveDrivesYAndRestartsOnlyOnANewToken) {
    auto token = std::make_shared<int>(1);
    Fixture f([&] {
        AnimatedOptions o;
        o.targets.offset = {5, 20};
        o.custom_curve = CustomCurve{rise, 0.1f, token, CustomCurve::Drives::Y};
        return o;
    });
    EXPECT_EQ(f.offset(), (ui::Point{5, 20}));  // a finite curve waits for a trigger
    EXPECT_FALSE(f.frame_requested());
    token = std::make_shared<int>(2);
    f.t.refresh();
    f.advance(50ms);
    EXPECT_NEAR(f.offset().y, 25, 1e-4);  // the curve's output added to the target
    EXPECT_NEAR(f.offset().x, 5, 1e-4);
    f.t.refresh();  // the same token: it runs on
    f.advance(25ms);
    EXPECT_NEAR(f.offset().y, 27.5f, 1e-4);
    f.advance(25ms);
    EXPECT_NEAR(f.offset().y, 30, 1e-4);
    EXPECT_FALSE(f.frame_requested());
}

TEST(AnimatedElement, ALoopingCurveStartsWithTheStateAtTheMotionEpoch) {
    Fixture f;
    f.advance(30ms);
    (void)motion_epoch(f.t.app());  // fixed 20 ms before the element's first frame
    f.advance(20ms);
    f.render([] {
        AnimatedOptions o;
        o.repeat = INFINITY;
        o.synchronised = true;
        o.custom_curve = CustomCurve{rise, 0.1f, nullptr, CustomCurve::Drives::Rotation};
        o.id = "spinner";
        return o;
    });
    EXPECT_NEAR(f.value(Layer::Rotation), 10 * 0.2f, 1e-4);  // 20 ms into a 100 ms cycle
    EXPECT_EQ(f.layer->channels[Layer::Rotation].end, std::nullopt);
    f.advance(90ms);
    EXPECT_NEAR(f.value(Layer::Rotation), 10 * 0.1f, 1e-3);
    EXPECT_TRUE(f.frame_requested());  // it loops for ever
}

TEST(AnimatedElement, ARestartStartsALoopingCurveAndTheCallersAnimationsAgain) {
    bool restart = false;
    MotionAnimation given;
    Fixture f([&] {
        AnimatedOptions o;
        o.start = ChannelValues{.opacity = 0};
        o.restart = restart;
        o.repeat = INFINITY;
        o.custom_curve = CustomCurve{rise, 0.1f, nullptr, CustomCurve::Drives::Rotation};
        o.animations[Layer::Fifth] = given;
        return o;
    });
    given = build_animation(Transition::Tween{Easing::Function{ease_linear}, 100ms}, {0, 0}, {1, 0}, {0, 0},
                            f.now());
    f.t.refresh();
    f.advance(150ms);
    ASSERT_FLOAT_EQ(f.value(Layer::Fifth), 1);
    restart = true;
    f.t.refresh();
    restart = false;
    f.advance(20ms);
    EXPECT_NEAR(f.value(Layer::Rotation), 10 * 0.2f, 1e-4);  // the spin runs again from its start
    EXPECT_EQ(f.layer->channels[Layer::Rotation].end, std::nullopt);
    EXPECT_FLOAT_EQ(f.value(Layer::Fifth), 1) << "the caller's animation, written back, at its end";
    EXPECT_TRUE(f.frame_requested());
}

TEST(AnimatedElement, HoverAndPressVariantsAndAReleaseOutside) {
    Fixture f;
    f.render([] {
        AnimatedOptions o;
        o.transition = Transition::None{};
        o.hover = [](ChannelValues& v) { v.scale = 1.1f; };
        o.press = [](ChannelValues& v) { v.scale *= 0.5f; };
        return o;
    });
    const int renders = f.t.view().renders;
    f.t.native().mouse_move({50, 50});
    f.t.draw();
    EXPECT_FLOAT_EQ(f.value(Layer::Scale), 1.1f);
    EXPECT_EQ(f.t.view().renders, renders + 1);  // the hover change re-rendered the view
    f.t.native().mouse_move({60, 50});
    f.t.draw();
    EXPECT_EQ(f.t.view().renders, renders + 1);  // no change, no render

    f.t.native().mouse_down({60, 50});
    f.t.draw();
    EXPECT_FLOAT_EQ(f.value(Layer::Scale), 0.55f);
    f.t.native().mouse_move({500, 300});
    f.t.native().mouse_up({500, 300});
    f.t.draw();
    EXPECT_FLOAT_EQ(f.value(Layer::Scale), 1);  // released outside, no longer hovered
}

TEST(AnimatedElement, TheHoverDelayHoldsTheHoverChange) {
    Fixture f;
    f.render([] {
        AnimatedOptions o;
        o.transition = Transition::None{};
        o.hover = [](ChannelValues& v) { v.opacity = 0.5f; };
        o.hover_delay = 0.05f;
        o.delay = -1;  // below zero reads as 0
        return o;
    });
    f.t.native().mouse_move({50, 50});
    f.t.draw_once();
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 1);
    f.advance(50ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0.5f);
    EXPECT_FALSE(f.frame_requested());
}

TEST(AnimatedElement, BadDelaysAndRepeatsStillEnd) {
    struct Case {
        float delay;
        float hover_delay;  // with the pointer over the element
        float repeat;
    };
    const Case cases[] = {
        {-0.5f, 0, 1}, {NAN, 0, 1},      {-INFINITY, 0, 1}, {INFINITY, 0, 1},
        {1e30f, 0, 1}, {0, INFINITY, 1}, {0, NAN, 1},       {0, 0, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " " << c.hover_delay << " " << c.repeat);
        Fixture f([] {
            AnimatedOptions o;
            o.hover = [](ChannelValues&) {};
            return o;
        });
        f.t.native().mouse_move({50, 50});
        f.t.draw();
        f.render([c] {
            AnimatedOptions o = with_opacity(0);
            o.delay = c.delay;
            o.hover_delay = c.hover_delay;
            o.repeat = c.repeat;
            o.hover = [](ChannelValues&) {};
            return o;
        });
        ASSERT_TRUE(f.layer->channels[Layer::Opacity].end.has_value());
        f.advance(150ms);
        EXPECT_FLOAT_EQ(f.value(Layer::Opacity), 0);
        EXPECT_FALSE(f.frame_requested());
    }
}

TEST(AnimatedElement, ANotANumberTargetAnimatesOnceAndDrawsAsTheDefault) {
    Fixture f;
    f.render([] { return with_opacity(NAN); });
    f.advance(150ms);
    EXPECT_FALSE(f.frame_requested());
    const int renders = f.t.view().renders;
    f.t.refresh();  // the same NaN again: no restart, no frames
    EXPECT_FALSE(f.layer->is_animating(f.now()));
    EXPECT_FALSE(f.frame_requested());
    EXPECT_EQ(f.t.view().renders, renders + 1);
    EXPECT_EQ(f.t.scene().layers().size(), 1u);  // drawn as at rest on the defaults
    // A number again moves from the default the layer drew.
    f.render([] { return with_opacity(0); });
    f.advance(75ms);
    EXPECT_NEAR(f.value(Layer::Opacity), 1 - ease_out_default(0.5f), 1e-5);
}

TEST(AnimatedElement, CallerAnimationsAreUsedAsTheyAre) {
    Fixture f;
    const ui::Instant start = f.now();
    const MotionAnimation given = build_animation(Transition::Tween{Easing::Function{ease_linear}, 100ms},
                                                  {0, 0}, {1, 0}, {0, 0}, start);
    f.render([given] {
        AnimatedOptions o;
        o.animations[Layer::Fifth] = given;
        o.targets.fifth = 7;  // ignored while the caller drives the channel
        return o;
    });
    f.advance(40ms);
    EXPECT_NEAR(f.value(Layer::Fifth), 0.4f, 1e-5);
    f.t.refresh();  // the same record: not restarted
    EXPECT_NEAR(f.value(Layer::Fifth), 0.4f, 1e-5);
    f.advance(60ms);
    EXPECT_FLOAT_EQ(f.value(Layer::Fifth), 1);
}

TEST(AnimatedElement, TheLayerIsDescribedAboutTheTransformOrigin) {
    Fixture f;
    f.render([] {
        AnimatedOptions o;
        o.transform_origin = {0, 0};
        o.layer_value = 3;
        return o;
    });
    EXPECT_EQ(f.layer->transform_origin, (ui::Point{0, 0}));
    EXPECT_NEAR(f.layer->bounding_radius, std::hypot(100.0f, 100.0f), 1e-3);
    EXPECT_FLOAT_EQ(f.layer->layer_value, 3);
}

TEST(AnimatedElement, AnAdoptedTransactionCallsBackOnceAfterItsLastAnimation) {
    bool faded = false;
    ui::CompositorLayerHandle first, second;
    ElementHarness t([&](ui::Window& window, ui::App&) -> ui::AnyElement {
        AnimatedOptions a;
        a.id = "a";
        a.targets.opacity = faded ? 0 : 1;
        a.child = ui::div().size(ui::px(10));
        AnimatedOptions b;
        b.id = "b";
        b.targets.offset = {faded ? 100.0f : 0.0f, 0};
        b.delay = 0.1f;  // ends 100 ms after the first
        b.child = ui::div().size(ui::px(10));
        first = window.compositor_layer(window.global_id("a"));
        second = window.compositor_layer(window.global_id("b"));
        return ui::div().child(animated(std::move(a))).child(animated(std::move(b)));
    });
    int completed = 0;
    Transaction transaction =
        start_transaction(Transition::Tween{Easing::Function{ease_linear}, 200ms}, t.app());
    transaction.on_complete([&](ui::Window&, ui::App&) { ++completed; });
    faded = true;
    t.refresh();
    EXPECT_TRUE(transaction.ended());  // ended after the frame that adopted it
    EXPECT_FALSE(current_transaction(t.app()).has_value());
    const auto advance = [&](ui::Duration by) {
        t.h.platform.advance_clock(by);
        t.draw_once();
        t.h.platform.run_until_parked();
    };
    advance(100ms);
    const ui::Instant now = t.app().animation_clock().now();
    EXPECT_NEAR(first->channels[Layer::Opacity].sample(now, {}).x, 0.5f, 1e-5);  // the transaction's tween
    advance(100ms);
    EXPECT_EQ(completed, 0);  // the delayed one still runs
    advance(100ms);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(second->channels[Layer::Offset].sample(t.app().animation_clock().now(), {}).x, 100);
    advance(1s);
    t.refresh();
    EXPECT_EQ(completed, 1);
}

TEST(AnimatedElement, ATransactionNothingAdoptedInTheNextFrameIsNotAdoptedLater) {
    Fixture f([] {
        AnimatedOptions o;
        o.transition = Transition::None{};  // its own: it adopts nothing
        return o;
    });
    Transaction transaction =
        start_transaction(Transition::Tween{Easing::Function{ease_linear}, 10s}, f.t.app());
    f.t.refresh();
    f.advance(1s);
    f.render([] { return with_opacity(0); });  // no transition of its own now
    EXPECT_FALSE(current_transaction(f.t.app()).has_value());
    EXPECT_TRUE(transaction.ended());
    f.advance(75ms);  // the theme's ease-out, not the transaction's ten seconds
    EXPECT_NEAR(f.value(Layer::Opacity), 1 - ease_out_default(0.5f), 1e-5);
}

// Its callbacks run with the frame that went by without an adopter, not when an element without a
// transition of its own next looks for a transaction, however much later that is.
TEST(AnimatedElement, ATransactionNothingAdoptedCallsBackWithTheFrameNotWhenLookedAtLater) {
    Fixture f([] {
        AnimatedOptions o;
        o.transition = Transition::None{};
        return o;
    });
    int calls = 0;
    Transaction transaction =
        start_transaction(Transition::Tween{Easing::Function{ease_linear}, 10s}, f.t.app());
    transaction.on_complete([&](ui::Window&, ui::App&) { ++calls; });
    f.t.refresh();
    EXPECT_TRUE(transaction.ended());
    EXPECT_EQ(calls, 1);
    f.advance(1min);
    f.render([] { return with_opacity(0); });
    EXPECT_EQ(calls, 1);
}

TEST(AnimatedElement, Misuse) {
    const ui::testing::MisuseCase cases[] = {
        {"no id", [] { (void)animated(AnimatedOptions{}); }, "animated elements have an id"},
        {"a null custom curve",
         [] {
             Fixture f([] {
                 AnimatedOptions o;
                 o.repeat = INFINITY;  // a looping curve starts with the state
                 o.custom_curve = CustomCurve{nullptr, 0.1f, nullptr, CustomCurve::Drives::Rotation};
                 return o;
             });
             f.advance(10ms);
         },
         "a transition's progress function must not be null"},
    };
    ui::testing::expect_each_stops(cases);
}

}  // namespace
}  // namespace vemo_ui::components::motion::animated
