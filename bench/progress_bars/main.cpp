// Animation frames of a window with 10 indeterminate progress bars on the headless platform:
//   - moving: the bars' compositor layers move on their own, one animation frame each 16 ms;
//   - still: the same window with nothing moving (the framework's own animation frame);
//   - re-rendered: the fallback of drawing the bars again from the same formulas every frame.
// For each: the views rendered per frame, allocations per frame, and the UI thread's CPU time per
// frame (best and median). Usage: bench_progress_bars [--frames N]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/elements/elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"

namespace {

using namespace std::chrono_literals;
namespace feedback = vemo_ui::components::feedback;

// The heading printed by main spells out this number, so the two have to change together.
constexpr int kBars = 10;

// CPU time of the calling thread in milliseconds; time spent waiting or on other threads is left
// out. 2 s and 500,000 ns give 2000.5.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Root view for all three cases. `renders` goes up once per render, which is how measure tells a
// frame that only moved layers from one that rendered the view again.
struct BarsView {
    bool bars = true;
    int renders = 0;
    ui::AnyElement render(ui::Window&, ui::Context<BarsView>&) {
        ++renders;
        ui::Div column = ui::div().flex().flex_col().gap(ui::px(12)).p(ui::px(16)).w(ui::px(400));
        for (int i = 0; i < kBars; ++i) {
            // Plain boxes stand in for the bars, so the still window keeps the same column of ten
            // children with nothing to animate.
            if (!bars) {
                column.child(ui::div().h(ui::px(12)).w(ui::full()));
                continue;
            }
            // The index in the id keeps the ten bars apart from one another.
            feedback::Progress bar(ui::ElementId::named_integer("progress", i));
            // Cycles through enum values 0 to 3: of ten bars, values 0 and 1 get three each and
            // values 2 and 3 get two each.
            bar.animation = static_cast<feedback::ProgressAnimation>(i % 4);
            bar.set_size(4);
            column.child(std::move(bar));
        }
        return column;
    }
};

// One application with one open window. `app` owns the platform, so `headless` and `native` are
// borrowed pointers that stay good only while `app` lives.
struct Window {
    ui::HeadlessPlatform* headless = nullptr;
    std::unique_ptr<ui::App> app;
    std::optional<ui::WindowHandle<BarsView>> handle;
    ui::HeadlessWindow* native = nullptr;

    explicit Window(bool bars) {
        auto platform = std::make_unique<ui::HeadlessPlatform>();
        headless = platform.get();
        app = std::make_unique<ui::App>(std::move(platform));
        ui::WindowOptions options;
        options.bounds = ui::WindowBounds::at({{0, 0}, {640, 480}});
        handle = *app->open_window(options, [bars](ui::Window&, ui::App& a) { return a.new_entity(BarsView{bars}); });
        // The first render and draw happen here, so opening costs do not reach measure.
        headless->run_until_parked();
        headless->draw_frames();
        native = headless->window(handle->window_id());
    }
    int renders() { return handle->root_view(*app)->read(*app).renders; }
};

// `best_ms` starts far above a real frame time, so the first measured frame replaces it.
struct Cost {
    double best_ms = 1e9;
    double median_ms = 0;
    double renders_per_frame = 0;
    std::uint64_t allocations_per_frame = 0;  // the most any frame made
};

// Draws `frames` frames 16 ms apart on the window's own clock. `prepare` runs after the clock
// moves and before the counters are read, so what it does directly is not charged to the frame.
template <class Prepare>
Cost measure(Window& window, int frames, Prepare&& prepare) {
    std::vector<double> times;
    Cost cost;
    const int renders_before = window.renders();
    for (int i = 0; i < frames; ++i) {
        window.headless->advance_clock(16ms);
        prepare();
        const auto allocations = kavrel::bench::allocations();
        const double start = thread_cpu_ms();
        window.native->draw_frame();
        const double spent = thread_cpu_ms() - start;
        // Keeps the worst frame, not the mean: one frame with 3 allocations among 499 with none
        // gives 3. The count is read before `times` grows, so the vector's own allocations stay
        // out.
        cost.allocations_per_frame = std::max(cost.allocations_per_frame, kavrel::bench::allocations() - allocations);
        times.push_back(spent);
        cost.best_ms = std::min(cost.best_ms, spent);
    }
    cost.median_ms = kavrel::bench::median(times);
    // 500 renders over 500 frames give 1.00; frames that only move layers add nothing.
    cost.renders_per_frame = static_cast<double>(window.renders() - renders_before) / frames;
    return cost;
}

void print(const char* what, const Cost& cost) {
    std::printf("%-40s %10.4f %10.4f %10.2f %12llu\n", what, cost.best_ms, cost.median_ms, cost.renders_per_frame,
                static_cast<unsigned long long>(cost.allocations_per_frame));
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 500;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--frames")) {
        // atoi gives 0 for text that is not a number, and the floor of 1 turns that into a single
        // frame, which keeps the divisor above zero and the list of times filled.
        frames = std::max(1, std::atoi(value->data()));
    }
    // Each case has its own application, so render counts and caches do not mix.
    Window moving(true);
    Window still(false);
    Window rerendered(true);
    // Asks for a frame without marking the view as changed. The returned closure holds a reference
    // to the window, which must outlive it.
    const auto animation_frame = [](Window& w) {
        return [&w] {
            (void)w.handle->update(*w.app, [](BarsView&, ui::Window& win, ui::Context<BarsView>&) {
                win.request_animation_frame();
            });
        };
    };
    // notify marks the view as changed, so the next draw renders all the bars again.
    const auto render_frame = [](Window& w) {
        return [&w] {
            (void)w.handle->update(*w.app, [](BarsView&, ui::Window&, ui::Context<BarsView>& cx) { cx.notify(); });
        };
    };
    // Warm up every cache once.
    (void)measure(moving, 20, [] {});
    (void)measure(still, 20, animation_frame(still));
    (void)measure(rerendered, 20, render_frame(rerendered));
    // Nothing is prepared here: the bars have to keep their own frames coming.
    const Cost a = measure(moving, frames, [] {});
    const Cost b = measure(still, frames, animation_frame(still));
    const Cost c = measure(rerendered, frames, render_frame(rerendered));
    std::printf("%-40s %10s %10s %10s %12s\n", "10 indeterminate bars, UI-thread CPU", "best ms", "median ms",
                "renders", "allocations");
    print("moving on their layers (animation frame)", a);
    print("nothing moving (the framework's frame)", b);
    print("re-rendered every frame (the fallback)", c);
    std::printf("(%d frames each, one every 16 ms of the headless clock)\n", frames);
    return 0;
}
