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
    FrameCost full(int frames) {
        return best_frame(*native, frames, [&] {
            (void)window->update(*app,
                                 [](ListView&, ui::Window&, ui::Context<ListView>& cx) { cx.notify(); });
        });
    }
    FrameCost unchanged(int frames) {
        return best_frame(*native, frames, [&] {
            (void)window->update(
                *app, [](ListView&, ui::Window& w, ui::Context<ListView>&) { w.request_animation_frame(); });
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 50;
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
    // Alternated rounds, the best of each: neither tree gains from going second.
    FrameCost plain_full, plain_same, resting_full, resting_same;
    const auto keep_best = [](FrameCost& best, const FrameCost& round) {
        if (round.best_ms < best.best_ms) {
            best = round;
        }
    };
    for (int round = 0; round < 5; ++round) {
        keep_best(plain_full, plain.full(frames_of("plain-full")));
        keep_best(resting_full, resting.full(frames_of("resting-full")));
        keep_best(plain_same, plain.unchanged(frames_of("plain-unchanged")));
        keep_best(resting_same, resting.unchanged(frames_of("resting-unchanged")));
    }
    std::printf("%-34s %12s %12s\n", "500 rows (2,500 elements)", "frame ms", "allocations");
    std::printf("%-34s %12.3f %12llu\n", "plain, full frame", plain_full.best_ms,
                static_cast<unsigned long long>(plain_full.allocations));
    std::printf("%-34s %12.3f %12llu\n", "animated, resting, full frame", resting_full.best_ms,
                static_cast<unsigned long long>(resting_full.allocations));
    std::printf("%-34s %12.3f %12llu\n", "plain, unchanged frame", plain_same.best_ms,
                static_cast<unsigned long long>(plain_same.allocations));
    std::printf("%-34s %12.3f %12llu\n", "animated, resting, unchanged", resting_same.best_ms,
                static_cast<unsigned long long>(resting_same.allocations));
    std::printf("resting over plain: full %+.1f %%, unchanged %+.1f %%\n",
                100 * (resting_full.best_ms / plain_full.best_ms - 1),
                100 * (resting_same.best_ms / plain_same.best_ms - 1));

    // All 500 retarget at once, then glide over a second; one animation frame per millisecond.
    offset = 40;
    (void)resting.window->update(*resting.app,
                                 [](ListView&, ui::Window&, ui::Context<ListView>& cx) { cx.notify(); });
    resting.native->draw_frame();
    const FrameCost moving =
        best_frame(*resting.native, frames_of("moving"), [&] { resting.headless->advance_clock(1ms); });
    std::printf("%-34s %12.3f %12llu\n", "animated, all moving (layers)", moving.best_ms,
                static_cast<unsigned long long>(moving.allocations));

    resting.headless->advance_clock(2s);
    resting.headless->run_until_parked();
    resting.headless->draw_frames();  // the frame at which they arrive
    std::size_t after_rest = 0;
    for (int i = 0; i < 10; ++i) {
        resting.headless->run_until_parked();
        after_rest += resting.headless->draw_frames();
    }
    std::printf("frames drawn once all rest: %zu\n", after_rest);
    std::printf("(best of %d frames each)\n", frames);
    return 0;
}
