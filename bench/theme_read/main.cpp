// Reading the theme inside a render, on the headless platform: a window's view calls `theme(app)`
// a number of times each frame, as the components of a screen do, and reads a colour and the
// radius from each handle. Measured, after warm-up: allocations made by those reads (counted by
// the replaced global operator new of bench_allocations, only around the reads, so the frame's
// own work is left out) and the time of one read, with the Theme global installed and without it
// (the default light theme).
//
// Usage: bench_theme_read [--iterations N]   (frames; 200,000 when not given)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace {

using kavrel::bench::Clock;

constexpr int kReadsPerFrame = 50;

struct Totals {
    std::uint64_t reads = 0;
    std::uint64_t allocations = 0;
    double nanoseconds = 0;
    float sink = 0;  // keeps the reads from being optimised away
};

struct ThemeReadingView {
    Totals* totals;
    ui::AnyElement render(ui::Window&, ui::Context<ThemeReadingView>& cx) {
        const auto allocations_before = kavrel::bench::allocations();
        const auto start = Clock::now();
        for (int i = 0; i < kReadsPerFrame; ++i) {
            const auto t = vemo_ui::theme::theme(cx);
            totals->sink += t->primary().l + t->radius_px;
        }
        totals->nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        totals->allocations += kavrel::bench::allocations() - allocations_before;
        totals->reads += kReadsPerFrame;
        return {};
    }
};

Totals run(bool installed, std::uint64_t frames) {
    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& platform = *owned;
    ui::App app(std::move(owned));
    if (installed) {
        vemo_ui::theme::apply_theme(app);
    }
    Totals totals;
    auto window =
        app.open_window({}, [&](ui::Window&, ui::App& a) { return a.new_entity(ThemeReadingView{&totals}); });
    if (!window) {
        std::fprintf(stderr, "the benchmark's window did not open\n");
        std::exit(1);
    }
    auto draw = [&] {
        app.refresh_windows();
        platform.draw_frames();
    };
    for (std::uint64_t i = 0; i < frames / 10 + 100; ++i) {
        draw();
    }
    totals = Totals{.sink = totals.sink};  // the warm-up's figures are not reported
    for (std::uint64_t i = 0; i < frames; ++i) {
        draw();
    }
    return totals;
}

void report(const char* name, const Totals& t) {
    const double reads = static_cast<double>(t.reads);
    std::printf("%-40s %8.1f ns/read %8.3f allocations/read (%llu reads, %llu allocations)\n", name,
                t.nanoseconds / reads, static_cast<double>(t.allocations) / reads,
                static_cast<unsigned long long>(t.reads), static_cast<unsigned long long>(t.allocations));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t frames = kavrel::bench::iterations_option(argc, argv);
    std::printf("theme(app) in a render: %d reads a frame, %llu frames after warm-up\n", kReadsPerFrame,
                static_cast<unsigned long long>(frames));
    const Totals installed = run(true, frames);
    report("Theme global installed", installed);
    const Totals fallback = run(false, frames);
    report("no Theme global (default light theme)", fallback);
    std::printf("(sink %g)\n", static_cast<double>(installed.sink + fallback.sink));
    return installed.allocations == 0 && fallback.allocations == 0 ? 0 : 1;
}
