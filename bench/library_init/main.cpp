// init_component_library on a fresh application each run, on the headless platform with the real
// text system (FreeType and HarfBuzz, no installed fonts): the built-in faces, the key bindings,
// the first theme and the hooks, as the installer's window-opening step runs it. Only the call is
// timed; the application is made and destroyed outside the measurement.
//
// Usage: bench_library_init [--iterations N]   (runs; 200 when not given)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "vemo_ui/src/init/init.hpp"

namespace {

double one_run() {
    auto text = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    ui::App app(std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(text)));
    const auto start = kavrel::bench::Clock::now();
    vemo_ui::init::init_component_library(app);
    return kavrel::bench::milliseconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t runs = 200;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--iterations")) {
        runs = std::max<std::uint64_t>(1, std::strtoull(std::string(*value).c_str(), nullptr, 10));
    }
    for (int i = 0; i < 5; ++i) {
        one_run();  // warm-up: the allocator and the caches
    }
    std::vector<double> times;
    for (std::uint64_t i = 0; i < runs; ++i) {
        times.push_back(one_run());
    }
    const auto [min, max] = std::minmax_element(times.begin(), times.end());
    std::printf("init_component_library: median %.2f ms, min %.2f ms, max %.2f ms (%llu runs)\n",
                kavrel::bench::median(times), *min, *max, static_cast<unsigned long long>(runs));
    return 0;
}
