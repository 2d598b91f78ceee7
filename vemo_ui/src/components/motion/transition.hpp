#pragma once

// How a component says a value should move: a Transition, passed by value and turned into a
// MotionAnimation by build_animation (animation.hpp).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"

namespace vemo_ui::components::motion {

// The easing of a tween.
struct Easing {
    // A plain progress function; ease_linear is linear, ease_out_default the standard ease-out.
    struct Function {
        ProgressFunction function = ease_linear;
    };
    // The CSS cubic-bezier(x1, y1, x2, y2).
    struct CubicBezier {
        float x1 = 0;
        float y1 = 0;
        float x2 = 1;
        float y2 = 1;
    };
    // The CSS steps(count, position).
    struct Steps {
        std::uint32_t count = 1;
        StepPosition position = StepPosition::End;
    };

    std::variant<Function, CubicBezier, Steps> value;

    // Linear. (Written out: a defaulted constructor would need Function's initialiser before
    // this class is complete.)
    Easing() : value(Function{}) {}
    Easing(Function f) : value(f) {}
    Easing(CubicBezier c) : value(c) {}
    Easing(Steps s) : value(s) {}
};

// Where an inertia glide settles, on both axes alike.
struct InertiaSnap {
    struct None {};
    // The nearest multiple of the spacing (halves away from zero); a spacing of 0 or less leaves
    // the projected rest point.
    struct Grid {
        float spacing = 0;
    };
    // The nearest of the listed positions, the earlier one winning a tie. The list is shared and
    // read-only: copying the snap (the drag options that carry it are copied into listeners and
    // rebuilt each render) shares it rather than copying it, a list can be made once and handed
    // to every render, and no size limit silently drops a position. The animation built from it
    // keeps only the chosen target, so the record itself stays plain data.
    struct Points {
        std::shared_ptr<const std::vector<float>> positions;

        Points() = default;
        Points(std::shared_ptr<const std::vector<float>> shared) : positions(std::move(shared)) {}
        Points(std::vector<float> list)
            : positions(std::make_shared<const std::vector<float>>(std::move(list))) {}
        Points(std::initializer_list<float> list) : Points(std::vector<float>(list)) {}
    };

    std::variant<None, Grid, Points> value;

    InertiaSnap() = default;
    InertiaSnap(None n) : value(n) {}
    InertiaSnap(Grid g) : value(g) {}
    InertiaSnap(Points p) : value(std::move(p)) {}
};

// A tagged union of the ways a value can move.
struct Transition {
    // No animation: the value is at the target at once.
    struct None {};
    // Along the easing over the duration.
    struct Tween {
        Easing easing{};
        ui::Duration duration{};  // a negative duration counts as 0
    };
    // A damped spring.
    struct Spring {
        float response = 0;  // seconds: the period of the undamped oscillation
        float bounce = 0;    // above 0 overshoots, below 0 is over-damped; clamped to −0.99..0.95
    };
    // The curve's output added to the target on both axes.
    struct Additive {
        ProgressFunction curve = ease_linear;
        float duration = 0;  // seconds
    };
    // A glide from the start with the given velocity, decaying at the rate, then settling on the
    // snap target.
    struct Inertia {
        InertiaSnap snap{};
        float rate = 0;  // per second
    };

    std::variant<None, Tween, Spring, Additive, Inertia> value;

    Transition() = default;
    Transition(None n) : value(n) {}
    Transition(Tween t) : value(std::move(t)) {}
    Transition(Spring s) : value(s) {}
    Transition(Additive a) : value(a) {}
    Transition(Inertia i) : value(std::move(i)) {}
};

}  // namespace vemo_ui::components::motion
