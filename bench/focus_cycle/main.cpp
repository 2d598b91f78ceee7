// cycle_focus at its worst: a window of 5,000 tab stops around a container with nothing focusable
// in it, so every call walks the full 4,096 moves and then gives focus back to where it started.
// Each call runs in its own update (as a key press would); the figure is the call alone.
// Usage: bench_focus_cycle [--calls N] [--stops N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/elements/elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/focus/cycle_focus.hpp"

namespace {

using kavrel::bench::Clock;
using kavrel::bench::milliseconds_since;

struct StopsView {
    std::vector<ui::FocusHandle> stops;
    ui::FocusHandle container = ui::FocusHandle::create();
    ui::AnyElement render(ui::Window&, ui::Context<StopsView>&) {
        ui::Div column = ui::div().flex_col().size_full().overflow_y_scroll();
        for (std::size_t i = 0; i < stops.size(); ++i) {
            column.child(ui::div().h(ui::px(4)).track_focus(stops[i]));
            if (i == 0) {
                column.child(ui::div().h(ui::px(4)).track_focus(container));  // nothing inside
            }
        }
        return column;
    }
};

int number_option(int argc, char** argv, std::string_view name, int fallback) {
    const auto value = kavrel::bench::option_value(argc, argv, name);
    return value ? std::atoi(std::string(*value).c_str()) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = number_option(argc, argv, "--calls", 50);
    const int stop_count = number_option(argc, argv, "--stops", 5000);

    auto platform = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& headless = *platform;
    ui::App app(std::move(platform));
    StopsView view;
    for (int i = 0; i < stop_count; ++i) {
        view.stops.push_back(ui::FocusHandle::create());
        view.stops.back().tab_stop(true);
    }
    ui::WindowOptions options;
    options.bounds = ui::WindowBounds::at({{0, 0}, {640, 540}});
    auto window =
        app.open_window(options, [&](ui::Window&, ui::App& a) { return a.new_entity(std::move(view)); });
    headless.run_until_parked();
    headless.draw_frames();
    ui::HeadlessWindow& native = *headless.window(window->window_id());

    std::vector<double> times;
    std::uint64_t allocations = 0;
    bool restored = true;
    for (int call = 0; call < calls; ++call) {
        (void)window->update(app, [&](StopsView& v, ui::Window& w, ui::Context<StopsView>& cx) {
            v.stops.front().focus(w);
            const auto before = kavrel::bench::allocations();
            const auto start = Clock::now();
            vemo_ui::components::focus::cycle_focus(v.container, w, cx, call % 2 == 0);
            times.push_back(milliseconds_since(start));
            allocations = kavrel::bench::allocations() - before;
            restored = restored && w.focused() == v.stops.front().id();
        });
        native.draw_frame();  // a new frame, as between two key presses
    }
    std::printf("cycle_focus, %d tab stops, nothing inside (%d moves a call), %d calls, Release headless\n",
                stop_count, vemo_ui::components::focus::kMaxFocusMoves, calls);
    std::printf("  best %.3f ms, median %.3f ms (target under 5 ms); %llu allocations in the last call\n",
                *std::min_element(times.begin(), times.end()), kavrel::bench::median(times),
                static_cast<unsigned long long>(allocations));
    if (!restored) {
        std::printf("  FAILED: the start was not focused again\n");
        return 1;
    }
    return 0;
}
