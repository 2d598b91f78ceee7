#include "vemo_ui/src/components/motion/easing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vemo_ui::components::motion {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

CurveParams steps(float count, StepPosition position) {
    return {{count, static_cast<float>(position), 0, 0}};
}

TEST(CubicBezier, MatchesTheStandardEaseOutAndItsEnds) {
    struct Case {
        float t;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {0, 0, 0},      // the start exactly
        {1, 1, 0},      // the end exactly
        {-0.5f, 0, 0},  // before the start
        {1.5f, 1, 0},   // after the end
        {kNaN, 0, 0},   // a time that is not a number reads as 0
        {0.5f, 0.83925f, 1e-4f},
        {0.25f, 0.57757f, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(cubic_bezier(0, 0, 0.2f, 1, c.t), c.expected, c.tolerance);
        EXPECT_NEAR(ease_out_default(c.t), c.expected, c.tolerance);
    }
}

TEST(CubicBezier, TheDiagonalGivesTheTimeBack) {
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000;
        EXPECT_NEAR(cubic_bezier(0, 0, 1, 1, t), t, 1e-5f) << t;
    }
}

TEST(CubicBezier, AFlatStartStopsOnTheSlopeTestAndReadsYAtSEqualsT) {
    // x(s) = s³ has the slope 3s² ≈ 3e-8 at s = 1e-4: no update is made, so the result is y at
    // s = t (about 3e-4) and not at the true root s ≈ 0.046 (about 0.13).
    const float t = 1e-4f;
    const float y_at_t = 3 * t * (1 - t) + t * t * t;
    EXPECT_NEAR(cubic_bezier(0, 1, 0, 1, t), y_at_t, 1e-7f);
}

TEST(CubicBezier, LandsOnTheCurveForKnownPoints) {
    // Points of the curve from its parameter s (in doubles): the solver, handed x(s), must give
    // y(s) back. The ease, ease-in-out and a steep start.
    struct Curve {
        double x1, y1, x2, y2;
    };
    const Curve curves[] = {{0.25, 0.1, 0.25, 1}, {0.42, 0, 0.58, 1}, {0.9, 0, 0.9, 1}};
    for (const Curve& c : curves) {
        for (int i = 1; i < 20; ++i) {
            const double s = i / 20.0;
            const double u = 1 - s;
            const double x = 3 * u * u * s * c.x1 + 3 * u * s * s * c.x2 + s * s * s;
            const double y = 3 * u * u * s * c.y1 + 3 * u * s * s * c.y2 + s * s * s;
            SCOPED_TRACE("x1 " + std::to_string(c.x1) + ", s " + std::to_string(s));
            const float result = cubic_bezier(float(c.x1), float(c.y1), float(c.x2), float(c.y2), float(x));
            EXPECT_NEAR(result, y, 2e-4);
        }
    }
}

TEST(EaseSteps, FollowsEachPosition) {
    struct Case {
        float count;
        StepPosition position;
        float elapsed;  // of a 1 s duration
        float expected;
    };
    const Case cases[] = {
        {4, StepPosition::End, 0.3f, 0.25f},
        {4, StepPosition::Start, 0.3f, 0.5f},
        {4, StepPosition::Both, 0.3f, 0.4f},
        {4, StepPosition::None, 0.3f, 1.0f / 3},
        {4, StepPosition::None, 0.99f, 1},
        // Every position gives 1 at the end and beyond.
        {4, StepPosition::Start, 1, 1},
        {4, StepPosition::End, 1, 1},
        {4, StepPosition::Both, 1, 1},
        {4, StepPosition::None, 1, 1},
        {4, StepPosition::End, 7, 1},
        // A count of 0 behaves as 1 for Start, End and Both.
        {0, StepPosition::Start, 0.3f, 1},
        {0, StepPosition::End, 0.3f, 0},
        {0, StepPosition::Both, 0.3f, 0.5f},
        {1, StepPosition::Both, 0.3f, 0.5f},
        // None with fewer than two steps stays 0 until the end.
        {0, StepPosition::None, 0.99f, 0},
        {1, StepPosition::None, 0.99f, 0},
        {1, StepPosition::None, 1, 1},
        // A negative or NaN count reads as 0.
        {-3, StepPosition::Start, 0.3f, 1},
        {kNaN, StepPosition::End, 0.3f, 0},
        // Before the start.
        {4, StepPosition::End, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " steps, position " +
                     std::to_string(static_cast<int>(c.position)) + ", at " + std::to_string(c.elapsed));
        EXPECT_NEAR(ease_steps(steps(c.count, c.position), c.elapsed, 1), c.expected, 1e-6f);
    }
}

TEST(EaseSteps, PositionsFourAndAboveReadAsEnd) {
    for (const float position : {4.0f, 9.5f, 255.0f, 1e9f}) {
        const CurveParams params{{4, position, 0, 0}};
        EXPECT_FLOAT_EQ(ease_steps(params, 0.3f, 1), 0.25f) << position;
    }
}

TEST(ParametricCurves, AZeroDurationGivesOneFromTheStart) {
    const CurveParams bezier{{0.4f, 0, 0.2f, 1}};
    const CurveParams exponential{{3, 0, 0, 0}};
    const CurveParams spring{{10, 1, 0, 0}};
    for (const float elapsed : {0.0f, 0.5f, 100.0f}) {
        SCOPED_TRACE(elapsed);
        EXPECT_EQ(ease_cubic_bezier(bezier, elapsed, 0), 1);
        EXPECT_EQ(ease_steps(steps(4, StepPosition::Start), elapsed, 0), 1);
        EXPECT_EQ(ease_exponential(exponential, elapsed, 0), 1);
        EXPECT_EQ(ease_spring(spring, elapsed, 0), 1);
    }
}

TEST(ParametricCurves, BeforeTheStart) {
    EXPECT_EQ(ease_cubic_bezier({{0.4f, 0, 0.2f, 1}}, -0.1f, 1), 0);
    // A spring before its start is at its start.
    EXPECT_EQ(ease_spring({{10, 0.5f, 2, 0}}, -0.1f, 1), 0);
}

TEST(ParametricCurves, ATimeThatIsNotANumberReadsAsZero) {
    const float duration = 2;
    EXPECT_EQ(ease_cubic_bezier({{0.4f, 0, 0.2f, 1}}, kNaN, duration), 0);
    EXPECT_EQ(ease_steps(steps(4, StepPosition::End), kNaN, duration), 0);
    EXPECT_EQ(ease_exponential({{3, 0, 0, 0}}, kNaN, duration), 0);
    EXPECT_EQ(ease_spring({{10, 0.5f, 2, 0}}, kNaN, duration), 0);
    EXPECT_EQ(ease_out_default(kNaN), 0);
}

TEST(EaseCubicBezier, ScalesElapsedByTheDuration) {
    const CurveParams params{{0, 0, 0.2f, 1}};
    EXPECT_FLOAT_EQ(ease_cubic_bezier(params, 1, 2), ease_out_default(0.5f));
    EXPECT_EQ(ease_cubic_bezier(params, 2, 2), 1);
}

TEST(EaseExponential, DecaysTowardOneAndLandsOnIt) {
    // (1 − e^(−1)) / (1 − e^(−2)) for k = 2 over 1 s at 0.5 s.
    EXPECT_NEAR(ease_exponential({{2, 0, 0, 0}}, 0.5f, 1), 0.7310586f, 1e-6f);
    // The inertia duration ln(1000) / k ends exactly on 1.
    const float k = 4;
    const float duration = 6.9077554f / k;
    EXPECT_NEAR(ease_exponential({{k, 0, 0, 0}}, duration * 0.999f, duration), 1, 1e-3f);
    EXPECT_EQ(ease_exponential({{k, 0, 0, 0}}, duration, duration), 1);
}

TEST(EaseExponential, WithoutAPositiveRateMovesLinearly) {
    struct Case {
        float k;
        float elapsed;  // of a 2 s duration
        float expected;
    };
    const Case cases[] = {
        {0, 0.5f, 0.25f},      {-3, 0.5f, 0.25f}, {kNaN, 1.5f, 0.75f}, {0, -1, 0},  // clamped below
        {1e-12f, 0.5f, 0.25f},  // too small for 1 − e^(−k·t) in floats: still defined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " at " + std::to_string(c.elapsed));
        const float progress = ease_exponential({{c.k, 0, 0, 0}}, c.elapsed, 2);
        EXPECT_NEAR(progress, c.expected, 1e-6f);
    }
}

TEST(EaseSpring, StartsAtZeroAndEndsExactlyOnOne) {
    const CurveParams params{{20, 0.5f, 0, 0}};
    EXPECT_EQ(ease_spring(params, 0, 1.5f), 0);
    EXPECT_EQ(ease_spring(params, 1.5f, 1.5f), 1);
    EXPECT_EQ(ease_spring(params, 9, 1.5f), 1);
    // Under-damped: it overshoots on the way.
    EXPECT_GT(ease_spring(params, 0.2f, 1.5f), 1);
}

// Slot 3 holds what a spring cut short still has to go at its end: it is taken away as the square of
// the time fraction, so the start (and its velocity) stays the spring's and the end meets 1.
TEST(EaseSpring, WhatIsLeftAtTheEndIsEasedOut) {
    const float omega = 2, zeta = 3, duration = 2;
    const float left = spring_displacement(omega, zeta, 0, duration).displacement;
    ASSERT_LT(left, -0.1f);  // far from settled
    const CurveParams params{{omega, zeta, 0, left}};
    EXPECT_EQ(ease_spring(params, 0, duration), 0);
    EXPECT_NEAR(ease_spring(params, 1, duration),
                1 + spring_displacement(omega, zeta, 0, 1).displacement - left / 4, 1e-6f);
    EXPECT_NEAR(ease_spring(params, duration - 1e-4f, duration), 1, 1e-4f);
    EXPECT_EQ(ease_spring(params, duration, duration), 1);
}

struct SpringCase {
    const char* name;
    float omega;
    float zeta;
    float vi;
};

const SpringCase kSprings[] = {
    {"critically damped", 12, 1, 3},
    {"under-damped", 12, 0.4f, -2},
    {"undamped", 8, 0, 1},
    {"over-damped", 12, 2.5f, 5},
};

TEST(SpringDisplacement, StartsAtMinusOneWithTheInitialVelocity) {
    for (const SpringCase& c : kSprings) {
        for (const float t : {0.0f, -1.0f, -1e9f, kNaN}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(t));
            const SpringState state = spring_displacement(c.omega, c.zeta, c.vi, t);
            EXPECT_FLOAT_EQ(state.displacement, -1);
            EXPECT_NEAR(state.velocity, c.vi, 1e-5f);
        }
    }
}

TEST(SpringDisplacement, SolvesTheDampedOscillator) {
    // The velocity is the displacement's derivative, and x'' + 2ζω·x' + ω²·x = 0, checked by
    // central differences (in doubles over float samples, so a loose tolerance).
    const float h = 1e-3f;
    for (const SpringCase& c : kSprings) {
        for (const float t : {0.05f, 0.2f, 0.5f}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(t));
            const SpringState before = spring_displacement(c.omega, c.zeta, c.vi, t - h);
            const SpringState now = spring_displacement(c.omega, c.zeta, c.vi, t);
            const SpringState after = spring_displacement(c.omega, c.zeta, c.vi, t + h);
            const double dx = (double(after.displacement) - before.displacement) / (2.0 * h);
            const double dv = (double(after.velocity) - before.velocity) / (2.0 * h);
            const double scale = c.omega * c.omega;
            EXPECT_NEAR(dx, now.velocity, 0.01 * c.omega);
            EXPECT_NEAR(dv + 2.0 * c.zeta * c.omega * now.velocity + scale * now.displacement, 0,
                        0.01 * scale);
        }
    }
}

TEST(SpringDisplacement, WithinAThousandthOfOneIsCriticallyDamped) {
    for (const float t : {0.1f, 0.3f, 1.0f}) {
        const SpringState critical = spring_displacement(15, 1, 2, t);
        const SpringState near = spring_displacement(15, 1.0005f, 2, t);
        EXPECT_EQ(near.displacement, critical.displacement) << t;
        EXPECT_EQ(near.velocity, critical.velocity) << t;
        // Just outside the band the over-damped formula takes over.
        EXPECT_NE(spring_displacement(15, 1.002f, 2, t).displacement, critical.displacement) << t;
    }
}

TEST(SpringDisplacement, ZeroDampingOscillatesWithoutDecay) {
    const float omega = 2 * 3.14159265f;  // one period a second
    for (const float period : {1.0f, 5.0f, 20.0f}) {
        EXPECT_NEAR(spring_displacement(omega, 0, 0, period).displacement, -1, 1e-3f) << period;
        EXPECT_NEAR(spring_displacement(omega, 0, 0, period + 0.5f).displacement, 1, 1e-3f) << period;
    }
}

}  // namespace
}  // namespace vemo_ui::components::motion
