// One progress update of the setup window's Working screen: the window opened by open_window on the
// headless platform with the program's own faces (an install of Notes at "Copying files", its bar
// and step rows drawn), then for each update the job's message applied (on_progress, which
// notifies) and one frame drawn: the view renders, lays out, prepaints and paints. Timed as the UI
// thread's CPU time from the message to the end of the frame; the bar's 200 ms ease and the pulse
// run on the headless clock, moved 16 ms before each update. The mode's percentage changes by one
// at each update, so the texts change as they do in an install.
//
//   bench_setup_progress [--updates N]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/setup_window/notes_install.hpp"
#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "src/setup/setup.hpp"
#include "src/setup/window/open_window.hpp"
#include "src/tests/fake_system.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/text/freetype_text_system.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int updates = 1000;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--updates")) {
        updates = std::max(1, std::atoi(value->data()));
    }
    const fs::path root = fs::temp_directory_path() / "bench-setup-progress";
    auto system = std::make_shared<kavrel::testing::FakeSystem>(root);
    auto owned = std::make_unique<ui::HeadlessPlatform>(
        nullptr, std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts()));
    ui::HeadlessPlatform* platform = owned.get();
    ui::App app(std::move(owned));
    auto opened = kavrel::setup::open_window(app, kavrel::bench::notes_install(), "violet", system);
    if (!opened) {
        std::fprintf(stderr, "bench_setup_progress: %s\n", opened.error().message.c_str());
        return 1;
    }
    ui::WindowHandle<kavrel::setup::Setup> handle = *opened;
    ui::HeadlessWindow* native = platform->window(handle.window_id());
    const auto apply = [&](float fraction) {
        (void)handle.root_view(app).value().update(
            app, [&](kavrel::setup::Setup& s, ui::Context<kavrel::setup::Setup>& cx) {
                s.on_progress(kavrel::setup::Progress{fraction, 1}, cx);
            });
    };
    // Working at "Copying files", after the entrance.
    (void)handle.root_view(app).value().update(
        app, [](kavrel::setup::Setup& s, ui::Context<kavrel::setup::Setup>& cx) {
            s.screen = kavrel::setup::Screen::Working;
            s.step = 1;
            cx.notify();
        });
    platform->run_until_parked();
    platform->draw_frames();
    platform->advance_clock(300ms);
    platform->draw_frames();

    std::vector<double> times;
    std::uint64_t most_allocations = 0;
    for (int i = 0; i < updates + 50; ++i) {
        platform->advance_clock(16ms);
        const float fraction = static_cast<float>(i % 100) / 100.0f;
        const auto allocations = kavrel::bench::allocations();
        const double start = thread_cpu_ms();
        apply(fraction);
        native->draw_frame();
        const double spent = thread_cpu_ms() - start;
        if (i >= 50) {  // the first ones warm the caches
            times.push_back(spent);
            most_allocations = std::max(most_allocations, kavrel::bench::allocations() - allocations);
        }
    }
    std::printf("%-52s %10s %10s %10s %12s\n", "setup window, Working: one progress update", "best ms",
                "median ms", "worst ms", "allocations");
    std::printf("%-52s %10.3f %10.3f %10.3f %12llu\n",
                "notify, render, layout, prepaint, paint (UI-thread CPU)", *std::ranges::min_element(times),
                kavrel::bench::median(times), *std::ranges::max_element(times),
                static_cast<unsigned long long>(most_allocations));
    std::printf("(%d updates, one every 16 ms of the headless clock; target under 2 ms)\n", updates);
    return 0;
}
