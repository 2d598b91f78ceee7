// Frame costs of 100 Buttons with icons on the headless platform, beside bench/ui_frame:
//   - a full frame: the view renders 100 Buttons (role, variant, leading icon, label) and the frame
//     lays out, prepaints and paints them, against bench/ui_frame's list of 100 plain div buttons;
//   - a hover-fade frame: one Button's tint fading after the pointer entered it, one animation frame
//     per millisecond of the fade (no view renders);
//   - the renders the fade caused (one: the hover change).
// Usage: bench_ui_buttons [--frames N] [--only full|fade]
// (--only draws that measure's frames alone, to count its instructions under callgrind: two runs of
// different --frames differ by 5 rounds of that many frames; full counts both trees.)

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
#include "vemo_ui/src/components/action/button.hpp"

namespace {

using namespace std::chrono_literals;
using kavrel::bench::best_frame;
using kavrel::bench::FrameCost;
using kavrel::bench::ListView;
namespace action = vemo_ui::components::action;

constexpr int kButtons = 100;

struct ButtonsView {
    int renders = 0;
    ui::AnyElement render(ui::Window&, ui::Context<ButtonsView>&) {
        ++renders;
        ui::Div grid =
            ui::div().flex_row().flex_wrap().gap(ui::px(4)).p(ui::px(8)).size_full().bg(ui::white());
        for (int i = 0; i < kButtons; ++i) {
            grid.child(action::Button(ui::ElementId::named_integer("button", i), "Open")
                           .with_color(static_cast<action::ColorRole>(i % action::kColorRoleCount))
                           .with_variant(static_cast<action::ButtonVariant>(i % action::kButtonVariantCount))
                           .with_leading_icon("i-lucide-check")
                           .with_on_click([](const ui::ClickEvent&, ui::Window&, ui::App&) {}));
        }
        return grid;
    }
};

template <class View>
struct Window {
    ui::HeadlessPlatform* headless = nullptr;
    std::unique_ptr<ui::App> app;
    std::optional<ui::WindowHandle<View>> window;
    ui::HeadlessWindow* native = nullptr;

    explicit Window(View view) {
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
            (void)window->update(*app, [](View&, ui::Window&, ui::Context<View>& cx) { cx.notify(); });
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 50;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--frames")) {
        frames = std::clamp(std::atoi(value->data()), 1, 80);
    }
    const std::string only(kavrel::bench::option_value(argc, argv, "--only").value_or(""));
    const auto frames_of = [&](std::string_view measure) {
        return only.empty() || only == measure ? frames : 0;
    };
    Window<ListView> plain{ListView(kButtons)};
    Window<ButtonsView> buttons{ButtonsView{}};
    FrameCost plain_full, buttons_full;
    const auto keep_best = [](FrameCost& best, const FrameCost& round) {
        if (round.best_ms < best.best_ms) {
            best = round;
        }
    };
    for (int round = 0; round < 5; ++round) {
        keep_best(plain_full, plain.full(frames_of("full")));
        keep_best(buttons_full, buttons.full(frames_of("full")));
    }
    std::printf("%-40s %12s %12s\n", "100 buttons", "frame ms", "allocations");
    std::printf("%-40s %12.3f %12llu\n", "plain div buttons (ui_frame), full", plain_full.best_ms,
                static_cast<unsigned long long>(plain_full.allocations));
    std::printf("%-40s %12.3f %12llu\n", "Buttons with icons, full frame", buttons_full.best_ms,
                static_cast<unsigned long long>(buttons_full.allocations));

    // The pointer enters one button; its 83 ms fade then runs in animation frames. Five fades, the
    // best frame of each (up to 80 frames, one per millisecond).
    ui::Window& w = *buttons.app->find_window(buttons.window->window_id());
    const auto centre = [&](int i) {
        return w.element_bounds(ui::ElementId::named_integer("button", i))->center();
    };
    FrameCost fade;
    const int renders_before = buttons.window->root_view(*buttons.app)->read(*buttons.app).renders;
    int fades = 0;
    for (int round = 0; round < 5; ++round) {
        buttons.native->mouse_move(centre(round * 7));
        buttons.headless->run_until_parked();
        buttons.native->draw_frame();  // the hover change renders the view once
        keep_best(fade, best_frame(*buttons.native, frames_of("fade"),
                                   [&] { buttons.headless->advance_clock(1ms); }));
        buttons.headless->advance_clock(200ms);
        buttons.headless->run_until_parked();
        buttons.headless->draw_frames();
        ++fades;
    }
    const int renders = buttons.window->root_view(*buttons.app)->read(*buttons.app).renders - renders_before;
    std::printf("%-40s %12.3f %12llu\n", "hover fade, animation frame", fade.best_ms,
                static_cast<unsigned long long>(fade.allocations));
    std::printf("views rendered by %d hover changes and their fades: %d\n", fades * 2 - 1, renders);
    std::printf("(best of %d frames each)\n", frames);
    return 0;
}
