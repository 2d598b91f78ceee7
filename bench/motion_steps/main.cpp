// The per-frame cost of render-sampled motion, on the headless platform:
//   - one smooth-scroll glide step (smooth_scroll_step with a glide running, stepped at a new
//     instant each time): its time; the frame it asks for is drawn untimed between steps;
//   - use_tween with targets that do not change, called in a render: its time and the allocations
//     around the call (counted by bench_allocations' operator new), of which the returned list is
//     one.
//
// Usage: bench_motion_steps [--iterations N]   (steps and calls; 200,000 when not given)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/elements/elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/motion/tween.hpp"
#include "vemo_ui/src/components/scrolling/smooth_scroll.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace {

using namespace std::chrono_literals;
using kavrel::bench::Clock;
namespace scrolling = vemo_ui::components::scrolling;
namespace motion = vemo_ui::components::motion;

// Root view of the glide benchmark: a 200 by 100 px list around a child 1,000,000 px tall, so a
// scroll of a few lines ends far from the end of the content. smooth_scroll is called in render,
// which ties the glide to this window's drawn frames.
struct ScrollView {
    ui::AnyElement render(ui::Window& window, ui::Context<ScrollView>& cx) {
        return ui::div().size_full().child(
            scrolling::smooth_scroll(ui::div()
                                         .id("list")
                                         .w(ui::px(200))
                                         .h(ui::px(100))
                                         .child(ui::div().w(ui::px(200)).h(ui::px(1e6f))),
                                     scrolling::ScrollAxis::Vertical, window, cx.app()));
    }
};

// Starts one glide and steps it `steps` times, timing only the step. App takes ownership of the
// platform, so the reference taken before the move stays good only while `app` lives. The long
// duration is set before the window opens and the scroll arrives, so the glide starts with it.
void glide_steps(std::uint64_t steps) {
    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& platform = *owned;
    ui::App app(std::move(owned));
    vemo_ui::theme::ThemeConfig config = vemo_ui::theme::default_theme_config();
    config.scroll_duration_ms = 1'000'000'000;  // a glide that outlasts the run
    vemo_ui::theme::set_theme_config(app, config);
    auto window = app.open_window({}, [](ui::Window&, ui::App& a) { return a.new_entity(ScrollView{}); });
    if (!window) {
        std::fprintf(stderr, "the benchmark's window did not open\n");
        std::exit(1);
    }
    // Pending work and a first frame come before the scroll, because the list has to be laid out
    // before a position can hit it.
    platform.run_until_parked();
    platform.draw_frames();
    // (100, 50) is the middle of the 200 by 100 px list, so the wheel event lands on it.
    platform.window(window->window_id())->scroll({100, 50}, {ui::ScrollDelta::Unit::Lines, {0, -3}});
    platform.draw_frames();
    // Without a running glide the loop would time steps that have nothing to move, so the run ends
    // here instead of printing a figure.
    if (!scrolling::running_scroll_animation(app)) {
        std::fprintf(stderr, "no glide started\n");
        std::exit(1);
    }
    ui::Window& w = *app.find_window(window->window_id());
    double nanoseconds = 0;
    for (std::uint64_t i = 0; i < steps; ++i) {
        // The clock moves before the timer starts, giving each step a new instant. 200,000 steps
        // of 10 us cover 2 s of the manual clock, a tiny part of the glide's 1,000,000 s, so it is
        // still running at the last step.
        platform.manual_clock().advance(10us);
        const auto start = Clock::now();
        // The timed span includes entering and leaving app.update, not the step alone.
        app.update([&](ui::App& a) { scrolling::smooth_scroll_step(w, a); });
        nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        platform.draw_frames();  // runs the step it asked for again (same instant: no move) and draws
    }
    // The sum is in nanoseconds: 500,000,000 ns over 200,000 steps prints as 2.50 us/step.
    std::printf("%-44s %8.2f us/step (%llu steps)\n", "smooth_scroll_step, glide running",
                nanoseconds / 1000.0 / static_cast<double>(steps), static_cast<unsigned long long>(steps));
}

// Measures use_tween from inside its own render, since the call needs the window and context of a
// render. The totals live in the view and are read once the frames are done; `targets` is not
// written during the run, so each call passes the same three values.
struct TweenView {
    std::vector<float> targets{0.25f, 0.5f, 0.75f};
    std::uint64_t calls = 0;
    std::uint64_t allocations = 0;
    double nanoseconds = 0;
    float sink = 0;
    ui::AnyElement render(ui::Window& window, ui::Context<TweenView>& cx) {
        const auto allocations_before = kavrel::bench::allocations();
        const auto start = Clock::now();
        const std::vector<float> shown = motion::use_tween("percent", targets, 200ms, window, cx.app());
        nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        allocations += kavrel::bench::allocations() - allocations_before;
        ++calls;
        // Using the result keeps the call's work from being dropped as unused; the sum is printed
        // at the end for the same reason.
        sink += shown[0];
        return {};
    }
};

// Draws the tween view `frames` times after a warm-up, then reports the averages the view
// gathered, along with how many draws left another frame requested.
void unchanged_tween(std::uint64_t frames) {
    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& platform = *owned;
    ui::App app(std::move(owned));
    auto window = app.open_window({}, [](ui::Window&, ui::App& a) { return a.new_entity(TweenView{}); });
    if (!window) {
        std::fprintf(stderr, "the benchmark's window did not open\n");
        std::exit(1);
    }
    // Nothing in the view changes between frames, so the windows are refreshed first to have
    // render, and with it use_tween, run again.
    const auto draw = [&] {
        app.refresh_windows();
        platform.draw_frames();
    };
    // These draws take the first-call costs; the view is then replaced by a fresh one so their
    // time and allocations stay out of the averages.
    for (int i = 0; i < 100; ++i) {
        draw();
    }
    (void)window->update(app, [](TweenView& v, ui::Window&, ui::Context<TweenView>&) { v = TweenView{}; });
    // Counts the draws after which the window still wants a frame. Zero means that unchanged
    // targets leave the window idle.
    std::uint64_t frames_asked = 0;
    for (std::uint64_t i = 0; i < frames; ++i) {
        draw();
        frames_asked += platform.window(window->window_id())->frame_requested() ? 1 : 0;
    }
    const TweenView& v = window->root_view(app)->read(app);
    // Averages divide by the calls the view counted, not by `frames`, so they hold even if a draw
    // renders the view more than once.
    std::printf("%-44s %8.1f ns/call %8.3f allocations/call (%llu calls), %llu frames asked after them\n",
                "use_tween, unchanged targets", v.nanoseconds / static_cast<double>(v.calls),
                static_cast<double>(v.allocations) / static_cast<double>(v.calls),
                static_cast<unsigned long long>(v.calls), static_cast<unsigned long long>(frames_asked));
    std::printf("(sink %g)\n", static_cast<double>(v.sink));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);
    glide_steps(iterations);
    unchanged_tween(iterations);
    return 0;
}
