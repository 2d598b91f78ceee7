// Per-call costs of the motion module's curves and animation records:
//   - cubic_bezier over a sweep of times, on four curves (the standard ease-out, ease, ease-in-out,
//     a steep start);
//   - sample_animation of records built from each kind of transition, over a sweep of elapsed
//     times from before the start to past the end;
//   - build_animation of springs and a snapped glide (their settle-time work included), beside it.
// Allocations per call are counted by the replaced global operator new of bench_allocations.
// Each row is the median of five runs.
//
// Usage: bench_motion_curves [--iterations N]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "vemo_ui/src/components/motion/animation.hpp"

namespace {

using namespace vemo_ui::components::motion;
using namespace std::chrono_literals;
using kavrel::bench::Clock;

constexpr std::size_t kSweep = 1024;  // times per sweep (a power of two)
constexpr int kRuns = 5;

volatile float g_sink = 0;

struct Measure {
    double ns_per_call = 0;
    double allocations_per_call = 0;
};

// `call(i)` for i in 0..iterations, after a tenth as many to warm up.
template <class Call>
Measure measure(std::uint64_t iterations, Call&& call) {
    float sink = 0;
    for (std::uint64_t i = 0; i < iterations / 10; ++i) {
        sink += call(i);
    }
    std::vector<double> ns;
    std::uint64_t allocations = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto allocations_before = kavrel::bench::allocations();
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < iterations; ++i) {
            sink += call(i);
        }
        const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        allocations += kavrel::bench::allocations() - allocations_before;
        ns.push_back(elapsed / static_cast<double>(iterations));
    }
    g_sink = sink;
    return {kavrel::bench::median(ns),
            static_cast<double>(allocations) / static_cast<double>(iterations * kRuns)};
}

void print(const char* name, const Measure& m) {
    std::printf("%-54s %10.1f %14.3f\n", name, m.ns_per_call, m.allocations_per_call);
}

// kSweep times from `first` to `last`.
std::vector<float> sweep(float first, float last) {
    std::vector<float> times(kSweep);
    for (std::size_t i = 0; i < kSweep; ++i) {
        times[i] = first + (last - first) * static_cast<float>(i) / static_cast<float>(kSweep - 1);
    }
    return times;
}

struct Row {
    const char* name;
    MotionAnimation animation;
};

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);
    std::printf("motion curves, %llu calls a run, median of %d runs (after warm-up)\n",
                static_cast<unsigned long long>(iterations), kRuns);
    std::printf("sizeof(MotionAnimation) %zu bytes\n", sizeof(MotionAnimation));
    std::printf("%-54s %10s %14s\n", "call", "ns/call", "allocs/call");

    const std::vector<float> fractions = sweep(-0.05f, 1.05f);
    struct Curve {
        const char* name;
        float x1, y1, x2, y2;
    };
    const Curve curves[] = {
        {"cubic_bezier (0, 0, 0.2, 1), the standard ease-out", 0, 0, 0.2f, 1},
        {"cubic_bezier (0.25, 0.1, 0.25, 1), ease", 0.25f, 0.1f, 0.25f, 1},
        {"cubic_bezier (0.42, 0, 0.58, 1), ease-in-out", 0.42f, 0, 0.58f, 1},
        {"cubic_bezier (0.9, 0, 0.9, 1), a steep start", 0.9f, 0, 0.9f, 1},
    };
    for (const Curve& c : curves) {
        print(c.name, measure(iterations, [&](std::uint64_t i) {
                  return cubic_bezier(c.x1, c.y1, c.x2, c.y2, fractions[i & (kSweep - 1)]);
              }));
    }

    const ui::Instant start{};
    const ui::Point from{0, 0};
    const ui::Point to{240, 80};
    MotionAnimation repeating = build_animation(
        Transition::Tween{.easing = Easing::CubicBezier{0.42f, 0, 0.58f, 1}, .duration = 300ms}, from, to, {},
        start);
    repeating.repeat = 3.5f;
    repeating.auto_reverse = true;
    const Row rows[] = {
        {"sample: tween, ease_out_default (a function)",
         build_animation(Transition::Tween{.easing = Easing::Function{ease_out_default}, .duration = 150ms},
                         from, to, {}, start)},
        {"sample: tween, cubic-bezier (0, 0, 0.2, 1)",
         build_animation(Transition::Tween{.easing = Easing::CubicBezier{0, 0, 0.2f, 1}, .duration = 150ms},
                         from, to, {}, start)},
        {"sample: tween, steps (4, end)",
         build_animation(Transition::Tween{.easing = Easing::Steps{4, StepPosition::End}, .duration = 150ms},
                         from, to, {}, start)},
        {"sample: tween, ease-in-out, repeat 3.5, auto-reverse", repeating},
        {"sample: spring, bounce 0.3 (under-damped)",
         build_animation(Transition::Spring{.response = 0.4f, .bounce = 0.3f}, from, to, {500, 0}, start)},
        {"sample: spring, bounce 0 (critically damped)",
         build_animation(Transition::Spring{.response = 0.4f, .bounce = 0}, from, to, {500, 0}, start)},
        {"sample: spring, bounce -0.5 (over-damped)",
         build_animation(Transition::Spring{.response = 0.4f, .bounce = -0.5f}, from, to, {500, 0}, start)},
        {"sample: inertia, no snap (exponential)",
         build_animation(Transition::Inertia{.rate = 4}, from, from, {4000, 0}, start)},
    };
    for (const Row& row : rows) {
        const MotionAnimation& a = row.animation;
        const std::vector<float> elapsed = sweep(-0.05f, a.repeat * a.duration * 1.1f + 0.05f);
        print(row.name, measure(iterations, [&](std::uint64_t i) {
                  const ui::Point p = sample_animation(a, elapsed[i & (kSweep - 1)]);
                  return p.x + p.y;
              }));
    }

    // Building: once per change of target, not per frame; shown for scale.
    const std::uint64_t builds = iterations / 20 + 1;
    const InertiaSnap grid = InertiaSnap::Grid{100};
    print("build: spring, bounce 0.3 (analytic settle time)", measure(builds, [&](std::uint64_t i) {
              const float x = static_cast<float>(i & 255);
              return build_animation(Transition::Spring{.response = 0.4f, .bounce = 0.3f}, from, {x, 80}, {},
                                     start)
                  .duration;
          }));
    print("build: spring, bounce 0 (settle-time search)", measure(builds, [&](std::uint64_t i) {
              const float x = static_cast<float>(i & 255);
              return build_animation(Transition::Spring{.response = 0.4f, .bounce = 0}, from, {x, 80}, {},
                                     start)
                  .duration;
          }));
    print("build: inertia, grid snap (settle-time search)", measure(builds, [&](std::uint64_t i) {
              const float v = static_cast<float>(i & 255) * 16;
              return build_animation(Transition::Inertia{.snap = grid, .rate = 4}, from, from, {v, 0}, start)
                  .duration;
          }));
    return 0;
}
