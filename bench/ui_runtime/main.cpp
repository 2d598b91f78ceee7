// Per-operation costs of the UI runtime on the headless platform:
//   - notify and redraw: an entity update that notifies, and the frame of the window whose view
//     reads that entity;
//   - notify alone, told to one observer;
//   - a foreground task's round trip: spawn, run to completion; and spawn, suspend once, resume,
//     complete;
//   - allocations per notify once warm (counted by the replaced global operator new of
//     bench_allocations).
// Usage: bench_ui_runtime [--iterations N]

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"

namespace {

using kavrel::bench::Clock;

struct Model {
    int value = 0;
};

struct ReadingView {
    ui::Entity<Model> model;
    ui::AnyElement render(ui::Window&, ui::Context<ReadingView>& cx) {
        (void)model.read(cx);
        return {};
    }
};

struct Measure {
    double ns_per_op = 0;
    double allocations_per_op = 0;
};

template <class F>
Measure measure(std::uint64_t iterations, F&& op) {
    for (std::uint64_t i = 0; i < iterations / 10 + 100; ++i) {  // warm-up: buffers grow to size
        op();
    }
    const auto allocations_before = kavrel::bench::allocations();
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        op();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const auto allocations = kavrel::bench::allocations() - allocations_before;
    return {elapsed / static_cast<double>(iterations),
            static_cast<double>(allocations) / static_cast<double>(iterations)};
}

void report(const char* name, const Measure& m) {
    std::printf("%-44s %10.1f ns/op %10.3f allocations/op\n", name, m.ns_per_op, m.allocations_per_op);
}

ui::Task<void> completes() {
    co_return;
}
ui::Task<void> suspends_once() {
    co_await ui::yield_now();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);

    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& platform = *owned;
    ui::App app(std::move(owned));

    auto model = app.new_entity(Model{});
    int observed = 0;
    auto observation = app.observe(model, [&](ui::Entity<Model>, ui::App&) { ++observed; });
    auto window =
        app.open_window({}, [&](ui::Window&, ui::App& a) { return a.new_entity(ReadingView{model}); });
    if (!window) {
        std::fprintf(stderr, "could not open the headless window\n");
        return 1;
    }
    platform.draw_frames();

    std::printf("ui runtime, %llu iterations each (after warm-up)\n",
                static_cast<unsigned long long>(iterations));

    const auto notify = [&] {
        model.update(app, [](Model& m, ui::Context<Model>& cx) {
            ++m.value;
            cx.notify();
        });
    };
    report("notify (update + one observer told)", measure(iterations, notify));

    std::uint64_t frames = 0;
    report("notify and redraw (update + frame)", measure(iterations, [&] {
               notify();
               frames += platform.draw_frames();
           }));

    auto& foreground = app.foreground_executor();
    report("task round trip: spawn, run, complete", measure(iterations, [&] {
               auto task = foreground.spawn(completes());
               foreground.run_pending();
           }));
    report("task round trip with one suspension", measure(iterations, [&] {
               auto task = foreground.spawn(suspends_once());
               foreground.run_pending();
               foreground.run_pending();
           }));

    // Many tasks in flight at once: the queue's cost per task.
    constexpr int kBatch = 1000;
    std::vector<ui::Task<void>> batch;
    batch.reserve(kBatch);
    const auto batch_measure = measure(iterations / kBatch + 1, [&] {
        for (int i = 0; i < kBatch; ++i) {
            batch.push_back(foreground.spawn(suspends_once()));
        }
        while (foreground.run_pending()) {
        }
        batch.clear();
    });
    report("batch of 1000 tasks, per task",
           {batch_measure.ns_per_op / kBatch, batch_measure.allocations_per_op / kBatch});

    std::printf("(notify and redraw drew %llu frames)\n", static_cast<unsigned long long>(frames));
    if (observed == 0 || frames == 0) {
        std::fprintf(stderr, "nothing was observed or drawn\n");
        return 1;
    }
    return 0;
}
