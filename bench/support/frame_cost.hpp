#pragma once

// The best frame time of a headless window over several frames, and the allocations of the last
// one (for benchmarks that link bench_allocations); each frame's time is added to `times` if given,
// for a median over several rounds.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/timing.hpp"

namespace kavrel::bench {

struct FrameCost {
    double best_ms = 1e9;
    std::uint64_t allocations = 0;  // of the last frame
};

// Draws `frames` frames of `native` (a HeadlessWindow), each after `prepare()` has said what changed.
template <class Native, class Prepare>
FrameCost best_frame(Native& native, int frames, Prepare&& prepare, std::vector<double>* times = nullptr) {
    FrameCost cost;
    for (int i = 0; i < frames; ++i) {
        prepare();
        const auto allocations = kavrel::bench::allocations();
        const auto start = Clock::now();
        native.draw_frame();
        const double ms = milliseconds_since(start);
        cost.best_ms = std::min(cost.best_ms, ms);
        cost.allocations = kavrel::bench::allocations() - allocations;
        if (times != nullptr) {
            times->push_back(ms);
        }
    }
    return cost;
}

}  // namespace kavrel::bench
