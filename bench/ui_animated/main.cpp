// Frame costs of 500 animated elements on the headless platform, beside bench/ui_frame:
//   - resting: bench/ui_frame's list of 500 rows with each row's button wrapped in an animated
//     element whose targets never change, against the same list without them (a full frame, and an
//     unchanged frame of the same tree);
//   - moving: the same 500 elements all gliding toward a new offset, one animation frame at a time
//     (the compositor layers move without rendering the view);
//   - rest: the frames drawn once every animation has ended (none should be).
// Usage: bench_ui_animated [--frames N] [--only MEASURE]
// MEASURE: plain-full, resting-full, plain-unchanged, resting-unchanged or moving. It draws that
// measure's frames alone (the other figures printed mean nothing then), to count its instructions
// under callgrind: two runs of different --frames differ by 5 rounds of that many frames (moving: 1).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/frame_cost.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "bench/ui_frame/list_view.hpp"
#include "ui/elements/elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/motion/animated.hpp"

namespace {

using namespace std::chrono_literals;
using kavrel::bench::best_frame;
using kavrel::bench::FrameCost;
using kavrel::bench::ListView;
namespace animated = vemo_ui::components::motion::animated;
namespace motion = vemo_ui::components::motion;

constexpr int kRows = 500;

// Each row's button inside an animated element with a one-second glide toward `offset`.
ListView animated_list(const float& offset) {
    return ListView(kRows, [&offset](int row, ui::Div&& button) -> ui::AnyElement {
        animated::AnimatedOptions options;
        options.id = ui::ElementId::named_integer("motion", row);
        options.targets.offset = {offset, 0};
        options.transition =
            motion::Transition::Tween{motion::Easing::Function{motion::ease_out_default}, 1s};
        options.child = std::move(button);
        return animated::animated(std::move(options));
    });
}

struct Grid {
    ui::HeadlessPlatform* headless = nullptr;
    std::unique_ptr<ui::App> app;
    std::optional<ui::WindowHandle<ListView>> window;
    ui::HeadlessWindow* native = nullptr;

    explicit Grid(ListView view) {
        auto platform = std::make_unique<ui::HeadlessPlatform>();
        headless = platform.get();
        app = std::make_unique<ui::App>(std::move(platform));
        ui::WindowOptions options;
        options.bounds = ui::WindowBounds::at({{0, 0}, {1024, 768}});
        window = *app->open_window(options,
                                   [&](ui::Window&, ui::App& a) { return a.new_entity(std::move(view)); });
        headless->run_until_parked();
        headless->draw_frames();
        native = headless->window(window->window_id());
    }
    FrameCost full(int frames, std::vector<double>* times) {
        return best_frame(
            *native, frames,
            [&] {
                (void)window->update(*app,
                                     [](ListView&, ui::Window&, ui::Context<ListView>& cx) { cx.notify(); });
            },
            times);
    }
    FrameCost unchanged(int frames, std::vector<double>* times) {
        return best_frame(
            *native, frames,
            [&] {
                (void)window->update(*app, [](ListView&, ui::Window& w, ui::Context<ListView>&) {
                    w.request_animation_frame();
                });
            },
            times);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 100;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--frames")) {
        frames = std::max(1, std::atoi(value->data()));
    }
    const std::string only(kavrel::bench::option_value(argc, argv, "--only").value_or(""));
    const auto frames_of = [&](std::string_view measure) {
        return only.empty() || only == measure ? frames : 0;
    };
    float offset = 0;
    Grid plain{ListView(kRows)};
    Grid resting(animated_list(offset));
    // Alternated rounds: neither tree gains from going second, and a burst of load on the machine
    // falls on both. Best and median of every frame of the rounds.
    struct Measure {
        FrameCost best;
        std::vector<double> times;
        double median_ms() const { return times.empty() ? 0 : kavrel::bench::median(times); }
    };
    Measure plain_full, plain_same, resting_full, resting_same;
    const auto run = [&](Measure& into, const FrameCost& round) {
        if (round.best_ms < into.best.best_ms) {
            into.best = round;
        }
    };
    constexpr int kRounds = 5;
    for (Measure* m : {&plain_full, &plain_same, &resting_full, &resting_same}) {
        m->times.reserve(static_cast<std::size_t>(kRounds * frames));
    }
    for (int round = 0; round < kRounds; ++round) {
        run(plain_full, plain.full(frames_of("plain-full"), &plain_full.times));
        run(resting_full, resting.full(frames_of("resting-full"), &resting_full.times));
        run(plain_same, plain.unchanged(frames_of("plain-unchanged"), &plain_same.times));
        run(resting_same, resting.unchanged(frames_of("resting-unchanged"), &resting_same.times));
    }
    std::printf("%-34s %9s %9s %12s\n", "500 rows (2,500 elements)", "best ms", "median ms", "allocations");
    const auto print = [](const char* name, const Measure& m) {
        std::printf("%-34s %9.3f %9.3f %12llu\n", name, m.best.best_ms, m.median_ms(),
                    static_cast<unsigned long long>(m.best.allocations));
    };
    print("plain, full frame", plain_full);
    print("animated, resting, full frame", resting_full);
    print("plain, unchanged frame", plain_same);
    print("animated, resting, unchanged", resting_same);
    std::printf("resting over plain, best: full %+.1f %%, unchanged %+.1f %%\n",
                100 * (resting_full.best.best_ms / plain_full.best.best_ms - 1),
                100 * (resting_same.best.best_ms / plain_same.best.best_ms - 1));
    std::printf("resting over plain, median: full %+.1f %%, unchanged %+.1f %%\n",
                100 * (resting_full.median_ms() / plain_full.median_ms() - 1),
                100 * (resting_same.median_ms() / plain_same.median_ms() - 1));

    // All 500 retarget at once, then glide over a second; one animation frame per millisecond.
    offset = 40;
    (void)resting.window->update(*resting.app,
                                 [](ListView&, ui::Window&, ui::Context<ListView>& cx) { cx.notify(); });
    resting.native->draw_frame();
    Measure moving;
    moving.times.reserve(static_cast<std::size_t>(frames));
    moving.best = best_frame(
        *resting.native, frames_of("moving"), [&] { resting.headless->advance_clock(1ms); }, &moving.times);
    print("animated, all moving (layers)", moving);

    resting.headless->advance_clock(2s);
    resting.headless->run_until_parked();
    resting.headless->draw_frames();  // the frame at which they arrive
    std::size_t after_rest = 0;
    for (int i = 0; i < 10; ++i) {
        resting.headless->run_until_parked();
        after_rest += resting.headless->draw_frames();
    }
    std::printf("frames drawn once all rest: %zu\n", after_rest);
    std::printf("(best and median of %d frames each; moving: %d)\n", kRounds * frames, frames);
    return 0;
}
