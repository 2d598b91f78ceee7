// Frame costs of element trees on the headless platform (fixed-metrics text):
//   - full frame: the root view renders its tree, which is laid out, prepainted and painted into
//     the scene (and the scene handed to the platform window, which copies it);
//   - unchanged frame: the same tree laid out, prepainted and painted again without rendering (the
//     frames that animations and hover restyling draw);
//   - layout alone: the flex engine over the same trees' nodes, to show how it scales.
// Trees of 500, 2,000 and 8,000 elements: rows of five elements each (a row with a label, a
// spacer and a button with its own label; the buttons have ids, hover styles and click listeners)
// in a scrolling column.
//   - memory (--memory): resident memory of the process before and after 10,000 frames of the
//     500-element tree that render nothing, which must not grow.
// Usage: bench_ui_frame [--frames N] [--elements N] [--only full|unchanged|layout] [--memory]
// (--elements and --only narrow the run to one tree and one measure, to count its instructions
// under callgrind: the difference between runs of different --frames is that many frames' cost.)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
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

namespace {

using kavrel::bench::best_frame;
using kavrel::bench::Clock;
using kavrel::bench::FrameCost;
using kavrel::bench::ListView;
using kavrel::bench::milliseconds_since;

struct Timing {
    double full_ms = 0;
    double unchanged_ms = 0;
    std::size_t primitives = 0;
    std::uint64_t full_allocations = 0;
    std::uint64_t unchanged_allocations = 0;
};

// Opens the list of `elements` in a headless window, draws its first frame and hands the app, the
// window and the headless window to `run`.
template <class Run>
auto with_list_window(int elements, Run&& run) {
    auto platform = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& headless = *platform;
    ui::App app(std::move(platform));
    ui::WindowOptions options;
    options.bounds = ui::WindowBounds::at({{0, 0}, {1024, 768}});
    auto window = app.open_window(
        options, [&](ui::Window&, ui::App& a) { return a.new_entity(ListView(elements / 5)); });
    headless.run_until_parked();
    headless.draw_frames();
    return run(app, window, *headless.window(window->window_id()));
}

Timing measure_frames(int elements, int full_frames, int unchanged_frames) {
    return with_list_window(elements, [&](ui::App& app, auto& window, ui::HeadlessWindow& native) {
        // Full frames: the view is notified before each one.
        const FrameCost full = best_frame(native, full_frames, [&] {
            (void)window->update(app, [](ListView&, ui::Window&, ui::Context<ListView>& cx) { cx.notify(); });
        });
        const FrameCost unchanged = best_frame(native, unchanged_frames, [&] {
            (void)window->update(
                app, [](ListView&, ui::Window& w, ui::Context<ListView>&) { w.request_animation_frame(); });
        });
        Timing timing;
        timing.full_ms = full_frames > 0 ? full.best_ms : 0;
        timing.full_allocations = full.allocations;
        timing.unchanged_ms = unchanged_frames > 0 ? unchanged.best_ms : 0;
        timing.unchanged_allocations = unchanged.allocations;
        timing.primitives = native.last_scene().primitive_count();
        return timing;
    });
}

// Resident memory of the process in KiB (Linux), 0 when unknown.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * 4;
}

// Resident memory around 10,000 frames that render nothing (animation frames of an unchanged tree),
// after 100 to warm up; and the allocations of the last of them.
void measure_memory(int elements) {
    with_list_window(elements, [&](ui::App& app, auto& window, ui::HeadlessWindow& native) {
        const auto frame = [&] {
            (void)window->update(
                app, [](ListView&, ui::Window& w, ui::Context<ListView>&) { w.request_animation_frame(); });
        };
        (void)best_frame(native, 100, frame);
        const long before = resident_kib();
        const FrameCost last = best_frame(native, 10000, frame);
        const long after = resident_kib();
        std::printf(
            "10,000 frames that render nothing (%d elements): resident %ld KiB before, %ld KiB after "
            "(%+ld KiB), %llu allocations in the last\n",
            elements, before, after, after - before, static_cast<unsigned long long>(last.allocations));
    });
}

// The layout engine alone, over nodes shaped like the list's (text leaves as fixed-size boxes).
double measure_layout(int elements, int runs) {
    const int rows = elements / 5;
    std::deque<ui::Style> styles;
    const auto style = [&](auto&& configure) -> const ui::Style& {
        styles.emplace_back();
        configure(styles.back());
        return styles.back();
    };
    ui::LayoutEngine engine;
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        engine.clear();
        styles.clear();
        const auto start = Clock::now();
        std::vector<ui::LayoutId> row_ids;
        for (int i = 0; i < rows; ++i) {
            const ui::LayoutId label = engine.request_layout(style([](ui::Style& s) {
                                                                 s.width = ui::px(60);
                                                                 s.height = ui::px(16);
                                                             }),
                                                             {});
            const ui::LayoutId spacer = engine.request_layout(style([](ui::Style& s) {
                                                                  s.flex_grow = 1;
                                                                  s.flex_basis = ui::percent(0);
                                                              }),
                                                              {});
            const ui::LayoutId button_label = engine.request_layout(style([](ui::Style& s) {
                                                                        s.width = ui::px(32);
                                                                        s.height = ui::px(16);
                                                                    }),
                                                                    {});
            const ui::LayoutId children[] = {button_label};
            const ui::LayoutId button =
                engine.request_layout(style([](ui::Style& s) {
                                          s.padding_left = s.padding_right = ui::px(10);
                                          s.padding_top = s.padding_bottom = ui::px(4);
                                      }),
                                      children);
            const ui::LayoutId row_children[] = {label, spacer, button};
            row_ids.push_back(engine.request_layout(style([](ui::Style& s) {
                                                        s.align_items = ui::AlignItems::Center;
                                                        s.column_gap = ui::px(8);
                                                        s.padding_top = s.padding_right = s.padding_bottom =
                                                            s.padding_left = ui::px(6);
                                                        s.border_bottom = 1;
                                                    }),
                                                    row_children));
        }
        const ui::LayoutId root = engine.request_layout(style([](ui::Style& s) {
                                                            s.flex_direction = ui::FlexDirection::Column;
                                                            s.width = ui::full();
                                                            s.height = ui::full();
                                                            s.overflow_y = ui::Overflow::Scroll;
                                                        }),
                                                        row_ids);
        engine.compute_layout(root, {1024, 768});
        best = std::min(best, milliseconds_since(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 50;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--frames")) {
        frames = std::max(1, std::atoi(value->data()));
    }
    std::vector<int> sizes{500, 2000, 8000};
    if (const auto value = kavrel::bench::option_value(argc, argv, "--elements")) {
        sizes = {std::max(5, std::atoi(value->data()))};
    }
    const std::string only(kavrel::bench::option_value(argc, argv, "--only").value_or(""));
    const auto frames_of = [&](std::string_view measure) {
        return only.empty() || only == measure ? frames : 0;
    };
    std::printf("%10s %14s %18s %14s %12s %14s %14s\n", "elements", "full frame ms", "unchanged frame ms",
                "layout ms", "primitives", "allocs (full)", "allocs (same)");
    for (const int elements : sizes) {
        const Timing timing = frames_of("full") + frames_of("unchanged") > 0
                                  ? measure_frames(elements, frames_of("full"), frames_of("unchanged"))
                                  : Timing{};
        const double layout = frames_of("layout") > 0 ? measure_layout(elements, frames) : 0.0;
        std::printf("%10d %14.3f %18.3f %14.3f %12zu %14llu %14llu\n", elements, timing.full_ms,
                    timing.unchanged_ms, layout, timing.primitives,
                    static_cast<unsigned long long>(timing.full_allocations),
                    static_cast<unsigned long long>(timing.unchanged_allocations));
    }
    std::printf("(best of %d frames each)\n", frames);
    if (std::find(argv + 1, argv + argc, std::string_view("--memory")) != argv + argc) {
        measure_memory(500);
    }
    return 0;
}
