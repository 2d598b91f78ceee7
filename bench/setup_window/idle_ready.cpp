// The setup window's idle cost: the program's window on SDL's offscreen driver and the real run
// loop, opened on the Install Ready screen of Notes. Once its entrance has played (--settle, 1 s)
// and the loop has woken once more (its first wake-up after opening draws one frame): the frames
// drawn and the process's CPU time over the next 5 s (--seconds), in which nothing moves and no
// input comes.
//
//   bench_setup_idle [--seconds N] [--settle N]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/setup_window/notes_install.hpp"
#include "bench/support/options.hpp"
#include "src/setup/window/open_window.hpp"
#include "src/tests/fake_system.hpp"
#include "ui/sdl/sdl_platform.hpp"

namespace {

double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 5;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--seconds")) {
        seconds = std::max(1, std::atoi(value->data()));
    }
    int settle = 1;
    if (const auto value = kavrel::bench::option_value(argc, argv, "--settle")) {
        settle = std::max(0, std::atoi(value->data()));
    }
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "bench-setup-idle";
    auto system = std::make_shared<kavrel::testing::FakeSystem>(root);
    ui::SdlPlatformOptions options;
    options.video_driver = "offscreen";
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        std::fprintf(stderr, "bench_setup_idle: %s\n", created.error().message.c_str());
        return 1;
    }
    ui::SdlPlatform& platform = **created;
    ui::App app(std::move(*created));
    std::uint64_t frames_at_rest = 0;
    std::uint64_t frames = 0;
    double cpu_ms = 0;
    bool opened = false;
    app.run([&](ui::App& a) {
        if (auto window = kavrel::setup::open_window(a, kavrel::bench::notes_install(), "violet", system);
            !window) {
            std::fprintf(stderr, "bench_setup_idle: %s\n", window.error().message.c_str());
            a.quit();
            return;
        }
        opened = true;
        a.spawn([&](ui::App& b) -> ui::Task<void> {
             co_await b.timer(std::chrono::seconds(settle));
             co_await b.timer(std::chrono::milliseconds(100));
             frames_at_rest = platform.frames_drawn();
             const double cpu_then = process_cpu_ms();
             co_await b.timer(std::chrono::seconds(seconds));
             frames = platform.frames_drawn() - frames_at_rest;
             cpu_ms = process_cpu_ms() - cpu_then;
             b.quit();
         }).detach();
    });
    if (!opened) {
        return 1;
    }
    std::printf(
        "setup window, Install Ready, idle for %d s from %d.1 s after opening (%llu frames by then): "
        "%llu frames drawn, %.1f ms of CPU\n",
        seconds, settle, static_cast<unsigned long long>(frames_at_rest),
        static_cast<unsigned long long>(frames), cpu_ms);
    return 0;
}
