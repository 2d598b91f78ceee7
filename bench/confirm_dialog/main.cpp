// What a confirm dialog costs on the headless platform, over a page of 40 rows in an
// OverlayProvider:
//   - opening it to its first frame: open_confirm_dialog, then the frame that draws it (the store's
//     change renders the view: the page and the dialog), timed together;
//   - its exit frames: after the answer, the 200 ms exit in frames 16 ms apart on the headless
//     clock, which render no view (the frame that sees the answer renders, and so does the settle
//     at the end; neither is counted here);
//   - the views rendered during those exit frames (none expected).
// Usage: bench_confirm_dialog [--rounds N]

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
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/providers/confirm_dialog.hpp"
#include "vemo_ui/src/components/providers/overlay_provider.hpp"

namespace {

using namespace std::chrono_literals;
using kavrel::bench::Clock;
using kavrel::bench::milliseconds_since;
namespace providers = vemo_ui::components::providers;

struct PageView {
    int renders = 0;
    ui::AnyElement render(ui::Window&, ui::Context<PageView>&) {
        ++renders;
        ui::Div rows = ui::div().flex_col().gap(ui::px(4)).p(ui::px(16)).size_full().bg(ui::white());
        for (int i = 0; i < 40; ++i) {
            rows.child(ui::div().flex_row().gap(ui::px(8)).child(ui::text("Row " + std::to_string(i))));
        }
        rows.child(vemo_ui::components::action::Button(ui::ElementId("page-button"), "Install"));
        providers::OverlayProvider provider("bench-overlay-provider");
        provider.children.push_back(std::move(rows));
        return provider;
    }
};

struct Measured {
    std::vector<double> open_ms;
    std::vector<double> exit_ms;
    std::uint64_t open_allocations = 0;
    std::uint64_t exit_allocations = 0;  // of the last exit frame
    int exit_renders = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--rounds")) {
        rounds = std::clamp(std::atoi(value->data()), 1, 1000);
    }
    auto owned = std::make_unique<ui::HeadlessPlatform>();
    ui::HeadlessPlatform& headless = *owned;
    ui::App app(std::move(owned));
    vemo_ui::components::icon::init_icon_registry(app);
    ui::WindowOptions options;
    options.bounds = ui::WindowBounds::at({{0, 0}, {640, 540}});
    auto window = *app.open_window(options, [](ui::Window&, ui::App& a) { return a.new_entity(PageView{}); });
    ui::HeadlessWindow& native = *headless.window(window.window_id());
    headless.run_until_parked();
    headless.draw_frames();
    const auto renders = [&] { return window.root_view(app)->read(app).renders; };
    const providers::OverlayStoreHandle store = providers::overlay_store(app);

    Measured m;
    for (int round = 0; round < rounds; ++round) {
        providers::ConfirmOptions question("Leave this page?");
        question.description = "Your folder choice and shortcuts will be lost.";
        question.icon = "i-lucide-triangle-alert";
        question.confirm_label = "Leave";
        question.cancel_label = "Stay";
        question.color = vemo_ui::components::action::ColorRole::Error;

        const auto allocations = kavrel::bench::allocations();
        const auto start = Clock::now();
        providers::ConfirmHandle handle = providers::open_confirm_dialog(std::move(question), app);
        headless.run_until_parked();
        native.draw_frame();
        m.open_ms.push_back(milliseconds_since(start));
        m.open_allocations = kavrel::bench::allocations() - allocations;
        headless.run_until_parked();
        headless.draw_frames();  // focus moves into the dialog

        providers::close_overlay(store, handle.id, providers::overlay_value(true), app);
        headless.run_until_parked();
        native.draw_frame();  // the answer renders the dialog closed: its exit starts
        const int before = renders();
        for (int frame = 0; frame < 12; ++frame) {  // 16 to 192 ms
            headless.advance_clock(16ms);
            headless.run_until_parked();
            const auto frame_allocations = kavrel::bench::allocations();
            const auto frame_start = Clock::now();
            native.draw_frame();
            m.exit_ms.push_back(milliseconds_since(frame_start));
            m.exit_allocations = kavrel::bench::allocations() - frame_allocations;
        }
        m.exit_renders += renders() - before;
        headless.advance_clock(100ms);  // past the settle: the entry goes
        headless.run_until_parked();
        headless.draw_frames();
        if (!store.read(app).entries.empty()) {
            std::fprintf(stderr, "the dialog's entry was not removed after its exit\n");
            return 1;
        }
    }

    std::printf("%-44s %10s %10s %12s\n", "confirm dialog (headless, 640 x 540)", "best ms", "median ms",
                "allocations");
    std::printf("%-44s %10.3f %10.3f %12llu\n", "open to its first frame",
                *std::min_element(m.open_ms.begin(), m.open_ms.end()), kavrel::bench::median(m.open_ms),
                static_cast<unsigned long long>(m.open_allocations));
    std::printf("%-44s %10.3f %10.3f %12llu\n", "exit frame (no view renders)",
                *std::min_element(m.exit_ms.begin(), m.exit_ms.end()), kavrel::bench::median(m.exit_ms),
                static_cast<unsigned long long>(m.exit_allocations));
    std::printf("views rendered during %d exits' %zu frames: %d\n", rounds, m.exit_ms.size(), m.exit_renders);
    return 0;
}
