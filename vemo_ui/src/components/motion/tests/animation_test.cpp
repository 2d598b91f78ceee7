/*
 * Builds animations from each kind of transition and checks the resulting record and the values
 * read from it at chosen elapsed times. Data runs one way: a transition with its end points and
 * velocity becomes a MotionAnimation, and sampling, velocity and finish queries then take that
 * record with a time in seconds. The record is plain data, so tests set repeat, delay,
 * auto_reverse or curve_kind after building and before sampling. Spring tests also call
 * spring_settle_time and spring_displacement directly, to compare the stored duration with the
 * motion itself. Tests share only constants and stateless helpers, so their order does not matter.
 */
#include "vemo_ui/src/components/motion/animation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/misuse_cases.hpp"

namespace vemo_ui::components::motion {
namespace {

using namespace std::chrono_literals;

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Five seconds past the default instant, so a builder that dropped its start argument and left a
// default value would be noticed.
const ui::Instant kStart = ui::Instant{} + 5s;

// Every animation gets the same start. Sampling takes elapsed seconds rather than an instant, so
// the choice of start does not affect sampled values.
MotionAnimation build(const Transition& transition, ui::Point from, ui::Point to, ui::Point velocity = {}) {
    return build_animation(transition, from, to, velocity, kStart);
}

// With linear easing the progress equals the elapsed share of the duration, so expected positions
// can be worked out by hand: 0.25 s of a 1 s tween from 0 to 100 gives 25.
Transition linear_tween(ui::Duration duration) {
    return Transition::Tween{.easing = Easing::Function{ease_linear}, .duration = duration};
}

// The tolerance is absolute and applies to each axis separately. Passing 0 demands the exact
// value, which is how a test states that an end point must be hit without rounding error.
void expect_point(ui::Point actual, ui::Point expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The parameter slots mean different things per curve: a spring keeps its angular frequency,
// damping ratio and initial velocity in slots 0 to 2, while a cubic bezier keeps its control
// points there. These three readers therefore make sense only for an animation that runs on a
// spring.
float omega_of(const MotionAnimation& a) {
    return a.block.params.values[0];
}
float zeta_of(const MotionAnimation& a) {
    return a.block.params.values[1];
}
// In path lengths per second, not in points per second, because the spring works on progress from
// 0 to 1.
float vi_of(const MotionAnimation& a) {
    return a.block.params.values[2];
}

// ---- Building ------------------------------------------------------------------------------

TEST(BuildAnimation, KeepsTheStartAndPlainDefaults) {
    const MotionAnimation a = build(linear_tween(1500ms), {1, 2}, {3, 4});
    EXPECT_EQ(a.start, kStart);
    EXPECT_EQ(a.from, (ui::Point{1, 2}));
    EXPECT_EQ(a.to, (ui::Point{3, 4}));
    EXPECT_EQ(a.repeat, 1);
    EXPECT_FALSE(a.auto_reverse);
    EXPECT_EQ(a.delay, 0);
    EXPECT_FLOAT_EQ(a.duration, 1.5f);
}

TEST(BuildAnimation, NoneIsAtTheTargetAtOnceButNotBeforeADelay) {
    // Even elapsed 0 must give the target, since there is no duration to wait for.
    MotionAnimation a = build(Transition::None{}, {0, 0}, {10, 20});
    for (const float elapsed : {0.0f, 0.5f, 1000.0f}) {
        EXPECT_EQ(sample_animation(a, elapsed), (ui::Point{10, 20})) << elapsed;
    }
    EXPECT_TRUE(animation_finished(a, 0));
    // The delay is taken off first, so 0.5 s is still before the start and shows the from point,
    // while exactly 1 s already counts as started.
    a.delay = 1;
    EXPECT_EQ(sample_animation(a, 0.5f), (ui::Point{0, 0}));
    EXPECT_EQ(sample_animation(a, 1), (ui::Point{10, 20}));
}

TEST(BuildAnimation, AZeroTweenJumpsAtTheStart) {
    const MotionAnimation a = build(linear_tween(0ms), {0, 0}, {10, 0});
    // The jump happens at 0 itself: a time below it still reads as the start, so a zero duration
    // must not be treated as finished at negative times.
    EXPECT_EQ(sample_animation(a, -0.1f), (ui::Point{0, 0}));
    EXPECT_EQ(sample_animation(a, 0), (ui::Point{10, 0}));
    // A negative duration counts as none.
    EXPECT_EQ(build(linear_tween(-5s), {0, 0}, {10, 0}).duration, 0);
}

TEST(BuildAnimation, StepsMoveInQuarters) {
    const MotionAnimation a = build(
        Transition::Tween{.easing = Easing::Steps{4, StepPosition::End}, .duration = 1s}, {0, 0}, {100, 0});
    // With End, progress is the number of whole quarters passed: at 0.6 s, 0.6 · 4 = 2.4 gives 2
    // steps, hence 50. At 0.99 s only 3 steps are done, and the fourth comes exactly at the end.
    const std::pair<float, float> expected[] = {{0, 0},      {0.1f, 0},   {0.3f, 25}, {0.6f, 50},
                                                {0.99f, 75}, {1.0f, 100}, {3.0f, 100}};
    for (const auto& [elapsed, x] : expected) {
        EXPECT_FLOAT_EQ(sample_animation(a, elapsed).x, x) << elapsed;
    }
}

TEST(BuildAnimation, TweenEasings) {
    const MotionAnimation bezier = build(
        Transition::Tween{.easing = Easing::CubicBezier{0, 0, 0.2f, 1}, .duration = 2s}, {0, 0}, {100, 10});
    // Half of the 2 s gives a time fraction of 0.5, where this curve stands at 0.83925. One
    // progress value drives both axes, so y is the same share of its own distance: 8.3925 of 10.
    expect_point(sample_animation(bezier, 1), {83.925f, 8.3925f}, 1e-2f);
    const MotionAnimation function = build(
        Transition::Tween{.easing = Easing::Function{ease_out_default}, .duration = 2s}, {0, 0}, {100, 10});
    // The stored-parameter path and the function-pointer path must agree, since ease_out_default
    // is this same curve.
    expect_point(sample_animation(function, 1), sample_animation(bezier, 1));
    expect_point(sample_animation(function, 2), {100, 10}, 0);
}

TEST(BuildAnimation, SpringBounceSetsTheDamping) {
    struct Case {
        float bounce;
        float zeta;
        bool stiffened = false;  // would settle after ten seconds: made stiffer to end there
    };
    // For a bounce b of 0 or more the damping is 1 − b, so 0.5 gives 0.5 and the clamped 0.95
    // gives 0.05. Below 0 it is 1 / (1 + b): −0.5 gives 2, and the clamped −0.99 gives 1 / 0.01 =
    // 100. The clamps keep the damping above zero and the divisor away from zero.
    const Case cases[] = {
        {0, 1},           {0.5f, 0.5f}, {2, 0.05f, true},  // clamped to 0.95, rings for 11 s
        {-0.5f, 2},                                        // over-damped: 1 / (1 + b)
        {-5, 100, true},                                   // clamped to −0.99, creeps for two minutes
        {kNotANumber, 1},                                  // not a number: no bounce
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounce);
        const MotionAnimation a =
            build(Transition::Spring{.response = 0.5f, .bounce = c.bounce}, {0, 0}, {1, 0});
        EXPECT_EQ(a.curve_kind, CurveKind::Parametric);
        EXPECT_NEAR(zeta_of(a), c.zeta, 1e-3f);
        if (c.stiffened) {
            // A response of 0.5 s means ω = 2π / 0.5 ≈ 12.57. A spring that would take longer than
            // the limit gets a larger ω while its damping stays as asked, so its character is kept
            // and its duration is exactly 10.
            EXPECT_GT(omega_of(a), 2 * 3.14159265f / 0.5f);
            EXPECT_EQ(a.duration, 10);
        } else {
            EXPECT_NEAR(omega_of(a), 2 * 3.14159265f / 0.5f, 1e-4f);
        }
        EXPECT_GT(a.duration, 0);
        EXPECT_LE(a.duration, 10);
    }
}

TEST(BuildAnimation, ASpringWithoutResponseUsesAMillisecond) {
    for (const float response : {0.0f, -1.0f, kNotANumber}) {
        const MotionAnimation a =
            build(Transition::Spring{.response = response, .bounce = 0}, {0, 0}, {1, 0});
        // 2π / 0.001 ≈ 6283.185. Without this floor a zero response would divide by zero, and a
        // NaN one would spread into every sampled value.
        EXPECT_NEAR(omega_of(a), 6283.185f, 0.01f) << response;
        // Settled by the first search step.
        EXPECT_FLOAT_EQ(a.duration, 1.0f / 240) << response;
    }
}

TEST(BuildAnimation, SpringVelocityIsTakenAlongThePath) {
    // The velocity is projected on the path and divided by its length: (50 · 100 + 999 · 0) / 100²
    // = 0.5. The large y part is across the path and must leave no trace.
    const MotionAnimation along = build(Transition::Spring{.response = 0.4f}, {0, 0}, {100, 0}, {50, 999});
    EXPECT_FLOAT_EQ(vi_of(along), 0.5f);
    // The end points are about 0.0001 apart. Dividing by so short a path would turn this velocity
    // into roughly ten million path lengths per second, so a path this short counts as having no
    // direction and the velocity is dropped.
    const MotionAnimation equal =
        build(Transition::Spring{.response = 0.4f}, {5, 5}, {5, 5.0001f}, {1000, 1000});
    EXPECT_EQ(vi_of(equal), 0);
    const MotionAnimation nan =
        build(Transition::Spring{.response = 0.4f}, {0, 0}, {100, 0}, {kNotANumber, 1});
    EXPECT_EQ(vi_of(nan), 0);
}

TEST(SpringSettleTime, AnUnderDampedSpringStaysWithinTheThresholdAfterIt) {
    for (const float zeta : {0.05f, 0.3f, 0.5f, 0.9f}) {
        for (const float vi : {-20.0f, 0.0f, 20.0f}) {
            SCOPED_TRACE("zeta " + std::to_string(zeta) + ", vi " + std::to_string(vi));
            // With this frequency even the weakest damping, 0.05, settles just under ten seconds.
            // The assertion below confirms that no case hits the limit, where the threshold would
            // no longer be promised.
            const float omega = 15;
            const float settle = spring_settle_time(omega, zeta, vi);
            ASSERT_LT(settle, 10);
            // Two seconds are sampled after the settle time, because an under-damped spring
            // crosses its target repeatedly and one small displacement proves nothing. The bound
            // is slightly above a thousandth to allow for float rounding.
            for (int i = 0; i <= 200; ++i) {
                const float t = settle + static_cast<float>(i) * 0.01f;
                EXPECT_LE(std::fabs(spring_displacement(omega, zeta, vi, t).displacement), 1.001e-3f) << t;
            }
            // And it is not generous: the envelope is still above it a little earlier.
            bool above = false;
            // Looks through the last fifth before the settle time for one sample over the
            // threshold. A single hit is enough, since the oscillation passes through zero in
            // between.
            for (float t = settle * 0.8f; t < settle; t += 0.001f) {
                above = above || std::fabs(spring_displacement(omega, zeta, vi, t).displacement) > 1e-3f;
            }
            EXPECT_TRUE(above);
        }
    }
}

TEST(SpringSettleTime, ACriticalOrOverDampedSpringIsTheFirstSettledStep) {
    // 1.0005 is close enough to 1 for spring_displacement to use the critically damped formula, so
    // both sides of that choice are covered.
    for (const float zeta : {1.0f, 1.0005f, 2.0f}) {
        SCOPED_TRACE(zeta);
        const float omega = 12;
        const float settle = spring_settle_time(omega, zeta, 3);
        const float step = 1.0f / 240;
        // The search advances in steps of 1/240 s, so the result times 240 must be a whole number.
        EXPECT_NEAR(std::fmod(settle * 240, 1.0f), 0, 1e-3f);
        // Both conditions are needed: a spring passing through its target has no displacement but
        // still moves. The velocity limit is scaled by ω so that it means the same for stiff and
        // soft springs.
        const auto settled = [&](float t) {
            const SpringState s = spring_displacement(omega, zeta, 3, t);
            return std::fabs(s.displacement) < 1e-3f && std::fabs(s.velocity) < 1e-3f * omega;
        };
        EXPECT_TRUE(settled(settle));
        EXPECT_FALSE(settled(settle - step));
    }
}

TEST(SpringSettleTime, NeverPassesTenSecondsAndEndsWithoutAJump) {
    for (const float response : {0.0f, 0.001f, 0.05f, 0.5f, 3.0f, 50.0f, 1e4f}) {
        for (float bounce = -0.99f; bounce <= 0.95f; bounce += 0.0725f) {
            for (const float speed : {-1e4f, -10.0f, 0.0f, 10.0f, 1e4f}) {
                // The path is one unit long, so x is the progress itself and the speed equals the
                // spring's initial velocity. The sweep mixes extreme responses, damping on both
                // sides of critical and throws in both directions, where overflow or a NaN would
                // be likeliest.
                const MotionAnimation a = build(Transition::Spring{.response = response, .bounce = bounce},
                                                {0, 0}, {1, 0}, {speed, 0});
                // A lambda, so the text is put together only when an assertion fails and not for
                // each of the many passing combinations.
                const auto where = [&] {
                    return testing::Message() << "response " << response << ", bounce " << bounce
                                              << ", speed " << speed << ": " << a.duration;
                };
                ASSERT_TRUE(a.duration >= 0 && a.duration <= 10) << where();
                ASSERT_EQ(sample_animation(a, a.duration), (ui::Point{1, 0})) << where();
                // One cut short at the bound is, a frame before it, as near as a settled spring.
                const float before = sample_animation(a, a.duration - 1.0f / 240).x;
                ASSERT_TRUE(std::isfinite(before)) << where();
                if (a.duration == 10) {
                    ASSERT_LT(std::fabs(before - 1), 2e-3f) << where() << ", a frame before: " << before;
                }
            }
        }
    }
    // An undamped oscillation never settles.
    EXPECT_EQ(spring_settle_time(10, 0, 0), 10);
}

// A spring that would settle long after ten seconds arrives on its target at ten, and its last
// frames move as the ones before them: no step at the end.
TEST(SpringSettleTime, ASlowSpringArrivesAtTheBoundWithoutAStep) {
    struct Case {
        const char* name;
        float response;
        float bounce;
        float speed;
    };
    const Case cases[] = {
        {"strongly over-damped (two minutes)", 0.5f, -0.99f, 0},
        {"over-damped, thrown toward the target", 3, -0.9f, 300},
        {"critically damped, slow", 50, 0, 0},
        {"under-damped, slow", 50, 0.3f, 0},
    };
    constexpr float kFrame = 1.0f / 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MotionAnimation a = build(Transition::Spring{.response = c.response, .bounce = c.bounce},
                                        {0, 0}, {100, 0}, {c.speed, 0});
        EXPECT_EQ(a.duration, 10);
        EXPECT_EQ(sample_animation(a, 10).x, 100);
        // Guards the rest of the test: a spring already on its target would have no steps and pass
        // the comparison below trivially.
        EXPECT_LT(sample_animation(a, 0.5f).x, 100);  // on its way, not already there
        // The step into the bound is no larger than the largest of the last half second's steps.
        float largest = 0;
        float previous = sample_animation(a, 9.5f - kFrame).x;
        // The half-frame margin keeps accumulated rounding from letting a sample at ten seconds
        // into the loop. Afterwards previous holds the last frame before the bound, at about 9.983
        // s.
        for (float t = 9.5f; t < 10 - kFrame / 2; t += kFrame) {
            const float value = sample_animation(a, t).x;
            largest = std::fmax(largest, std::fabs(value - previous));
            previous = value;
        }
        // The final step is compared with the motion's own recent steps, because a fixed limit
        // would be too strict for a fast glide and too loose for a slow one. The small constant
        // covers rounding when the steps are close to zero.
        EXPECT_LE(std::fabs(100 - previous), 1.1f * largest + 1e-4f) << "last frame at " << previous;
    }
}

TEST(BuildAnimation, AdditiveAddsTheCurveToTheTarget) {
    // A bump: 0 at both ends, 1 half-way.
    const ProgressFunction bump = [](float p) { return 4 * p * (1 - p); };
    // The from argument is ignored here. The record runs from the target to the target plus one
    // unit on each axis, so interpolating with the curve's value adds exactly that value:
    // half-way, 4 · 0.5 · 0.5 = 1 gives {11, 21}, and at the end the bump is 0 and leaves {10,
    // 20}.
    const MotionAnimation a = build(Transition::Additive{.curve = bump, .duration = 2}, {100, 100}, {10, 20});
    EXPECT_EQ(a.from, (ui::Point{10, 20}));
    EXPECT_EQ(a.to, (ui::Point{11, 21}));
    expect_point(sample_animation(a, 1), {11, 21});
    expect_point(sample_animation(a, 2), {10, 20});
    // A duration that is not a number counts as none: no NaN values.
    const MotionAnimation nan =
        build(Transition::Additive{.curve = bump, .duration = kNotANumber}, {0, 0}, {10, 20});
    expect_point(sample_animation(nan, 0.5f), {10, 20});
    EXPECT_TRUE(animation_finished(nan, 0));
}

TEST(BuildAnimationDeathTest, ANullProgressFunctionStopsTheProgram) {
    // Each build is wrapped in a lambda so that it runs only when the helper calls it. Run
    // directly, the first one would end the whole test program.
    const ui::testing::MisuseCase cases[] = {
        {"tween",
         [] { build(Transition::Tween{.easing = Easing::Function{nullptr}, .duration = 1s}, {}, {}); },
         "a transition's progress function must not be null"},
        {"additive", [] { build(Transition::Additive{.curve = nullptr, .duration = 1}, {}, {}); },
         "a transition's progress function must not be null"},
    };
    ui::testing::expect_each_stops(cases);
}

// ---- Inertia -------------------------------------------------------------------------------

TEST(Inertia, WithoutSnapGlidesToTheProjectedRest) {
    for (const float rate : {0.0f, -2.0f, kNotANumber}) {
        SCOPED_TRACE(rate);
        // The to argument plays no part, since the target comes from the motion: from + velocity /
        // rate. An unusable rate becomes 0.001, so x ends at 10 + 2 / 0.001 = 2010, and the glide
        // lasts ln(1000) / 0.001 ≈ 6907.76 s, the time in which the remaining speed falls to a
        // thousandth.
        const MotionAnimation a = build(Transition::Inertia{.rate = rate}, {10, 20}, {0, 0}, {2, -3});
        EXPECT_NEAR(a.duration, 6907.7554f, 0.01f);
        EXPECT_FLOAT_EQ(a.to.x, 10 + 2000);
        EXPECT_FLOAT_EQ(a.to.y, 20 - 3000);
        EXPECT_EQ(sample_animation(a, a.duration), a.to);
        EXPECT_LT(sample_animation(a, 100).x, a.to.x);
    }
    // A velocity that is not a number stays put.
    const MotionAnimation still =
        build(Transition::Inertia{.rate = 4}, {10, 20}, {0, 0}, {kNotANumber, kNotANumber});
    EXPECT_EQ(still.to, (ui::Point{10, 20}));
    expect_point(sample_animation(still, 0.3f), {10, 20});
}

TEST(Inertia, SnapsToTheNearestGridLineOrPoint) {
    struct Case {
        const char* name;
        InertiaSnap snap;
        float projected;  // on both axes (velocity at a rate of 1 from 0)
        float expected;
    };
    // At a rate of 1 from 0 the projected rest equals the velocity. A grid rounds the quotient:
    // −75 / 50 = −1.5 goes to −2 and gives −100, while 60 / 50 = 1.2 goes to 1 and gives 50. Where
    // no usable line or point exists, the projected rest is kept unchanged.
    const Case cases[] = {
        {"grid, halves away from zero", InertiaSnap::Grid{50}, -75, -100},
        {"grid, halves away from zero", InertiaSnap::Grid{50}, 75, 100},
        {"grid, nearest", InertiaSnap::Grid{50}, 60, 50},
        {"grid without spacing", InertiaSnap::Grid{0}, 60, 60},
        {"grid, NaN spacing", InertiaSnap::Grid{kNotANumber}, 60, 60},
        {"points, tie to the earlier", InertiaSnap::Points{0, 100, 200}, 150, 100},
        {"points, nearest", InertiaSnap::Points{0, 100, 200}, 260, 200},
        {"one point", InertiaSnap::Points{30}, -500, 30},
        {"no points", InertiaSnap::Points{std::vector<float>{}}, 60, 60},
        {"no list", InertiaSnap::Points{}, 60, 60},
        {"NaN points are passed over", InertiaSnap::Points{kNotANumber, 100, kNotANumber}, 20, 100},
        {"only NaN points", InertiaSnap::Points{kNotANumber}, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.projected));
        const MotionAnimation a =
            build(Transition::Inertia{.snap = c.snap, .rate = 1}, {0, 0}, {0, 0}, {c.projected, c.projected});
        EXPECT_FLOAT_EQ(a.to.x, c.expected);
        EXPECT_FLOAT_EQ(a.to.y, c.expected);
        // A snapped glide is a critically damped spring that lands on the target.
        EXPECT_EQ(zeta_of(a), 1);
        EXPECT_LE(a.duration, 10);
        EXPECT_EQ(sample_animation(a, a.duration), (ui::Point{c.expected, c.expected}));
    }
}

TEST(Inertia, EachAxisSnapsOnItsOwn) {
    const MotionAnimation a = build(Transition::Inertia{.snap = InertiaSnap::Points{0, 100, 200}, .rate = 2},
                                    {0, 0}, {0, 0}, {120, 340});
    // The projections are 120 / 2 = 60 and 340 / 2 = 170, nearest to 100 and 200. Snapping both
    // axes to a common point would fail here.
    EXPECT_EQ(a.to, (ui::Point{100, 200}));
}

TEST(Inertia, TheSnapSpringsResponseFollowsTheRate) {
    struct Case {
        float rate;
        float response;
    };
    // A faster decay gives a quicker spring, but the response stays between 0.8 s and 0.2 s in
    // these cases. At a rate of 10 the glide projects to 3 and snaps back to 0, so the frequency
    // must come from the rate even when the path has no length.
    const Case cases[] = {{4, 0.8f}, {10, 0.4f}, {100, 0.2f}, {0, 0.8f}};
    for (const Case& c : cases) {
        const MotionAnimation a = build(Transition::Inertia{.snap = InertiaSnap::Grid{10}, .rate = c.rate},
                                        {0, 0}, {0, 0}, {30, 0});
        EXPECT_NEAR(omega_of(a), 2 * 3.14159265f / c.response, 1e-3f) << c.rate;
    }
}

TEST(Inertia, APointsListIsSharedNotCopied) {
    const auto shared = std::make_shared<const std::vector<float>>(std::vector<float>{0, 100});
    const Transition transition = Transition::Inertia{.snap = InertiaSnap::Points{shared}, .rate = 1};
    const Transition copy = transition;  // NOLINT(performance-unnecessary-copy-initialization)
    const auto& points = std::get<InertiaSnap::Points>(std::get<Transition::Inertia>(copy.value).snap.value);
    // Comparing the pointers shows that copying a transition shares the list instead of
    // duplicating its values, so copies stay cheap however long the list is.
    EXPECT_EQ(points.positions.get(), shared.get());
    EXPECT_EQ(build(copy, {0, 0}, {0, 0}, {70, 0}).to.x, 100);
}

// ---- Sampling, repeats and velocity --------------------------------------------------------

TEST(SampleAnimation, RepeatsAndRunsBackwardsOnOddCycles) {
    MotionAnimation a = build(linear_tween(1s), {0, 0}, {100, 0});
    a.repeat = 2.5f;
    a.auto_reverse = true;
    // Cycles count from 0 and odd ones are mirrored: 1.25 s is a quarter into cycle 1 and reads as
    // 0.75, while 2.25 s is in cycle 2 and runs forward again. From 2.5 s on the value holds at
    // the end progress, even at 9 s.
    const std::pair<float, float> expected[] = {
        {0.25f, 25}, {1.25f, 75}, {1.75f, 25}, {2.25f, 25}, {2.5f, 50}, {9.0f, 50},
    };
    for (const auto& [elapsed, x] : expected) {
        EXPECT_NEAR(sample_animation(a, elapsed).x, x, 1e-3f) << elapsed;
    }
    EXPECT_FLOAT_EQ(animation_end_progress(a), 0.5f);
    EXPECT_FALSE(animation_finished(a, 2.49f));
    EXPECT_TRUE(animation_finished(a, 2.5f));

    // The end rests half-way through the third, forward cycle of the curve.
    a = build(Transition::Tween{.easing = Easing::Function{ease_out_default}, .duration = 1s}, {0, 0},
              {1, 0});
    a.repeat = 2.5f;
    a.auto_reverse = true;
    EXPECT_FLOAT_EQ(animation_end_progress(a), ease_out_default(0.5f));
    // Two whole cycles end where the second, backward one ends: at the start.
    a.repeat = 2;
    EXPECT_FLOAT_EQ(animation_end_progress(a), 0);
}

TEST(SampleAnimation, AFractionalRepeatOfAParametricCurveEndsPartWay) {
    MotionAnimation a =
        build(Transition::Tween{.easing = Easing::CubicBezier{0, 0, 1, 1}, .duration = 2s}, {0, 0}, {100, 0});
    // A quarter of the 2 s cycle ends the animation at 0.5 s. These control points give the time
    // back as progress, so it rests at 25 and must not go on to the target.
    a.repeat = 0.25f;
    EXPECT_NEAR(animation_end_progress(a), 0.25f, 1e-5f);
    EXPECT_NEAR(sample_animation(a, 10).x, 25, 1e-3f);
    EXPECT_TRUE(animation_finished(a, 0.5f));
}

TEST(SampleAnimation, AnInfiniteRepeatNeverEnds) {
    MotionAnimation a = build(linear_tween(1s), {0, 0}, {100, 0});
    a.repeat = kInfinity;
    for (const float elapsed : {1.0f, 100.0f, 1e7f}) {
        EXPECT_FALSE(animation_finished(a, elapsed)) << elapsed;
    }
    // The tolerance is wide because a float near 1000 leaves fewer digits for the fraction within
    // the cycle.
    EXPECT_NEAR(sample_animation(a, 1000.25f).x, 25, 0.1f);
    EXPECT_NEAR(animation_velocity(a, 10.5f).x, 100, 1);
    // Should anything ask, it rests at the curve's end.
    EXPECT_EQ(animation_end_progress(a), 1);
}

TEST(SampleAnimation, SubtractsTheDelay) {
    MotionAnimation a = build(linear_tween(1s), {0, 0}, {100, 0});
    a.delay = 1;
    EXPECT_EQ(sample_animation(a, 0.5f).x, 0);
    EXPECT_NEAR(sample_animation(a, 1.5f).x, 50, 1e-3f);
    EXPECT_FALSE(animation_finished(a, 1.9f));
    // The finish is at delay plus duration, 1 + 1 = 2 s, so the delay must be counted here as well
    // as in sampling.
    EXPECT_TRUE(animation_finished(a, 2));
}

TEST(SampleAnimation, ATimeThatIsNotANumberReadsAsTheStart) {
    const MotionAnimation tween = build(linear_tween(1s), {3, 4}, {100, 0});
    EXPECT_EQ(sample_animation(tween, kNotANumber), (ui::Point{3, 4}));
    EXPECT_EQ(animation_velocity(tween, kNotANumber), (ui::Point{0, 0}));
    const MotionAnimation spring =
        build(Transition::Spring{.response = 0.3f, .bounce = 0.2f}, {3, 4}, {100, 0});
    EXPECT_EQ(sample_animation(spring, kNotANumber), (ui::Point{3, 4}));
    // A NaN time reads as the start, and an animation at its start is not finished. Reporting it
    // as finished would end it before it had moved.
    EXPECT_FALSE(animation_finished(spring, kNotANumber));
}

TEST(AnimationVelocity, IsTheLastMillisecondsChangeAndZeroOnceFinished) {
    const MotionAnimation a = build(linear_tween(2s), {0, 10}, {100, 10});
    // 100 units in 2 s is 50 per second. The difference of two nearby floats is divided by a
    // millisecond, which magnifies rounding, hence the looser tolerance.
    expect_point(animation_velocity(a, 1), {50, 0}, 0.1f);
    // At exactly the end the last millisecond still held movement, so the finished check has to
    // come before the difference is taken.
    EXPECT_EQ(animation_velocity(a, 2), (ui::Point{0, 0}));
    EXPECT_EQ(animation_velocity(a, 5), (ui::Point{0, 0}));

    // A spring starts with the velocity it was given.
    const MotionAnimation spring = build(Transition::Spring{.response = 0.5f}, {0, 0}, {100, 0}, {400, 0});
    // Sampled just after the start so that the whole millisecond looked back on lies within the
    // motion. The spring has already changed speed a little by then, which the ten percent margin
    // allows for.
    EXPECT_NEAR(animation_velocity(spring, 0.002f).x, 400, 40);
}

TEST(SampleAnimation, AnAbsentRecordRestsAtItsTarget) {
    MotionAnimation a = build(linear_tween(1s), {0, 0}, {100, 0});
    // Set by hand after building, with the rest of the record left intact: half-way through its
    // duration the target is still returned, so the curve kind decides before time or easing are
    // considered.
    a.curve_kind = CurveKind::Absent;
    EXPECT_EQ(sample_animation(a, 0.5f), (ui::Point{100, 0}));
}

}  // namespace
}  // namespace vemo_ui::components::motion
