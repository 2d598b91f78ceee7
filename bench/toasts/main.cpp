// A Toaster on the headless platform (640 × 540, fixed-metrics text):
//   - full frames (the view renders, then layout, prepaint and paint) of a window with an ordinary
//     Toaster of 5 toasts at rest (icons, descriptions, an action and a close button, the
//     remaining-time bars running), against the same window whose Toaster has none: UI-thread CPU
//     time per frame, best and median, and allocations;
//   - a window that is not the active one, so its toasts' timers stand, over 10 s of its clock in
//     100 ms steps once its toasts have slid in: frames drawn and timers pending.
// Usage: bench_toasts [--frames N]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/elements/elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/toasts/toaster.hpp"

namespace {

using namespace std::chrono_literals;
namespace feedback = vemo_ui::components::feedback;

// The printed labels spell out this 5, so they have to change with it.
constexpr int kToasts = 5;

// CPU time of the calling thread alone, so time spent waiting or preempted doesn't count. 2 s and
// 500,000 ns give 2000.5 ms.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<feedback::ToastRecord> five_toasts() {
    std::vector<feedback::ToastRecord> toasts;
    for (int i = 0; i < kToasts; ++i) {
        feedback::ToastRecord toast;
        toast.id = std::make_shared<const std::string>("toast-" + std::to_string(i));
        toast.title = feedback::ToastText::plain("Saved draft " + std::to_string(i));
        toast.description = feedback::ToastText::plain("Your changes are kept on this PC.");
        toast.icon = "i-lucide-circle-check";
        // With five toasts the values are 0 to 4; the modulo starts to wrap at an eighth toast.
        toast.color = static_cast<feedback::ColorRole>(i % 7);
        // One minute, well beyond the 300 ms of the opening and the 10 s of the inactive measure,
        // the only times a clock is moved here.
        toast.duration_ms = 60000;
        // Toasts 0, 2 and 4 get the action and the close button; 1 and 3 have neither.
        if (i % 2 == 0) {
            toast.actions.push_back(feedback::ToastAction{.label = "Undo"});
            toast.close = feedback::ToastClose{};
        }
        toasts.push_back(std::move(toast));
    }
    return toasts;
}

struct ToasterView {
    bool toasts = true;
    int renders = 0;
    ui::AnyElement render(ui::Window&, ui::Context<ToasterView>&) {
        ++renders;
        feedback::Toaster toaster("toasts");
        toaster.app_wide = false;
        if (toasts) {
            // Made anew on each render, so the toasts' share of a frame includes building these
            // records.
            toaster.toasts = five_toasts();
        }
        return ui::div().size_full().bg(ui::white()).child(std::move(toaster));
    }
};

// One app with one window on a clock that moves only through advance_clock. `headless` is taken
// before the platform moves into the app and doesn't own it, so it must not be used once `app` is
// gone.
struct Window {
    ui::HeadlessPlatform* headless = nullptr;
    std::unique_ptr<ui::App> app;
    std::optional<ui::WindowHandle<ToasterView>> handle;
    ui::HeadlessWindow* native = nullptr;

    Window(bool toasts, bool active) {
        auto platform = std::make_unique<ui::HeadlessPlatform>();
        headless = platform.get();
        app = std::make_unique<ui::App>(std::move(platform));
        vemo_ui::components::icon::init_icon_registry(*app);
        ui::WindowOptions options;
        options.bounds = ui::WindowBounds::at({{0, 0}, {640, 540}});
        options.focus = active;
        handle = *app->open_window(
            options, [toasts](ui::Window&, ui::App& a) { return a.new_entity(ToasterView{toasts}); });
        native = headless->window(handle->window_id());
        // Laid out, measured and slid in.
        draw_all();
        // The first drawing shows the toasts at the start of their slide; the clock then has to
        // move before a second drawing can show them in place.
        headless->advance_clock(300ms);
        draw_all();
    }
    // Alternates pending work and drawing until a pass draws nothing. The limit of 16 passes ends
    // it even when each frame asks for another, as a running animation may.
    void draw_all() {
        headless->run_until_parked();
        for (int i = 0; i < 16 && headless->draw_frames() != 0; ++i) {
            headless->run_until_parked();
        }
    }
    int renders() { return handle->root_view(*app)->read(*app).renders; }
};

// `best_ms` starts far above any real frame, so the first frame measured replaces it.
struct Cost {
    double best_ms = 1e9;
    double median_ms = 0;
    std::uint64_t allocations = 0;  // the most any frame made
};

// Marks the view as changed before each frame, outside the measured span, so that the frame has to
// render it again. `frames` must be at least 1, since the median needs a value.
Cost full_frames(Window& window, int frames) {
    std::vector<double> times;
    Cost cost;
    for (int i = 0; i < frames; ++i) {
        (void)window.handle->update(
            *window.app, [](ToasterView&, ui::Window&, ui::Context<ToasterView>& cx) { cx.notify(); });
        const auto allocations = kavrel::bench::allocations();
        const double start = thread_cpu_ms();
        window.native->draw_frame();
        const double spent = thread_cpu_ms() - start;
        // Taken before push_back, so the growth of `times` is not counted as the frame's
        // allocation.
        cost.allocations = std::max(cost.allocations, kavrel::bench::allocations() - allocations);
        times.push_back(spent);
        cost.best_ms = std::min(cost.best_ms, spent);
    }
    cost.median_ms = kavrel::bench::median(times);
    return cost;
}

void print(const char* what, const Cost& cost) {
    std::printf("%-44s %10.4f %10.4f %12llu\n", what, cost.best_ms, cost.median_ms,
                static_cast<unsigned long long>(cost.allocations));
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 200;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--frames")) {
        // Text that is no number gives 0 from atoi, which becomes 1 frame here.
        frames = std::max(1, std::atoi(value->data()));
    }
    Window with(true, true);
    Window without(false, true);
    (void)full_frames(with, 20);  // warm every cache once
    (void)full_frames(without, 20);
    Cost a;
    Cost b;
    // The two windows take turns, so a burst of load on the machine tends to fall on both.
    for (int round = 0; round < 5; ++round) {
        const Cost ra = full_frames(with, frames);
        const Cost rb = full_frames(without, frames);
        // A round is kept whole, by its median: with medians 0.50 and 0.48 and bests 0.40 and
        // 0.45, the second is kept and 0.45 is printed as best. Round 0 needs its own test because
        // the initial median of 0 would beat any measured one.
        if (ra.median_ms < a.median_ms || round == 0) {
            a = ra;
        }
        if (rb.median_ms < b.median_ms || round == 0) {
            b = rb;
        }
    }
    std::printf("%-44s %10s %10s %12s\n", "full frame, UI-thread CPU", "best ms", "median ms", "allocations");
    print("Toaster with 5 toasts", a);
    print("the same window, the Toaster without toasts", b);
    // The two sides may come from different rounds, as each window keeps its own best one.
    std::printf("%-44s %10.4f %10.4f\n", "the toasts' share", a.best_ms - b.best_ms,
                a.median_ms - b.median_ms);
    std::printf("(%d frames a round, the best round of 5 by median)\n\n", frames);

    // Not the active window: every timer stands, nothing moves.
    Window paused(true, false);
    // Opening the window has already drawn frames and rendered the view; these starting counts are
    // subtracted below.
    const auto scenes = paused.native->scenes_drawn();
    const int renders = paused.renders();
    std::size_t most_pending = 0;
    for (int step = 0; step < 100; ++step) {
        paused.headless->advance_clock(100ms);
        paused.draw_all();
        // Read after drawing, so timers set by the frame itself are counted too; the highest count
        // of the 100 steps is kept.
        most_pending = std::max(most_pending, paused.headless->manual_clock().pending_timers());
    }
    std::printf(
        "inactive window, 5 toasts, 10 s in 100 ms steps: %llu frames drawn, %d renders, "
        "at most %zu timers pending\n",
        static_cast<unsigned long long>(paused.native->scenes_drawn() - scenes), paused.renders() - renders,
        most_pending);
    // This window's clock has stood still since its opening, so the count is what its frames left
    // pending.
    const std::size_t running = with.headless->manual_clock().pending_timers();
    std::printf("(the active window with the same toasts keeps %zu timer pending: its one wake-up)\n",
                running);
    return 0;
}
