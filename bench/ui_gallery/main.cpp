// The gallery's drawing costs under SDL's offscreen driver and Mesa's software OpenGL:
//
//   first frame   ui_gallery --first-frame started as a process, timed from the spawn to its
//                 "first frame" line (SDL, the GL context, fonts, one frame drawn and swapped)
//   frames        in this process: the gallery's view notified and drawn again, frame after frame
//                 (render, layout, prepaint, paint, the renderer, the swap): frames per second, the
//                 UI thread's CPU time per frame, and the whole process's (Mesa's threads too)
//   idle          the real run loop for two seconds with nothing moving: frames drawn, CPU used
//
//   bench_ui_gallery [--frames N] [--runs N] [--gallery PATH]

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/examples/gallery.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"

extern char** environ;

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double now() {
    return seconds(CLOCK_MONOTONIC);
}

// Milliseconds from spawning the gallery to its "first frame" line; negative when it failed.
double time_to_first_frame(const std::string& gallery) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env_storage = {"SDL_VIDEODRIVER=offscreen"};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).starts_with("SDL_VIDEODRIVER=")) {
            continue;
        }
        env.push_back(*e);
    }
    env.push_back(env_storage[0].data());
    env.push_back(nullptr);
    std::string flag = "--first-frame";
    char* argv[] = {const_cast<char*>(gallery.c_str()), flag.data(), nullptr};
    const double start = now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, gallery.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    std::string out;
    char buffer[256];
    double seen = -1;
    ssize_t count = 0;
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(count));
        if (seen < 0 && out.find("first frame\n") != std::string::npos) {
            seen = now();
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (seen < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return (seen - start) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int runs = 5;
    std::string gallery = UI_GALLERY_PROGRAM;
    (void)kavrel::bench::read_option_pairs(argc, argv, [&](std::string_view option, const char* value) {
        if (option == "--frames") {
            frames = std::max(10, std::atoi(value));
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(value));
        } else if (option == "--gallery") {
            gallery = value;
        }
        return true;  // other options are passed over
    });

    // --- Time to the first frame, from process start ------------------------------------------
    std::vector<double> firsts;
    for (int run = 0; run < runs; ++run) {
        const double ms = time_to_first_frame(gallery);
        if (ms < 0) {
            std::cerr << "bench_ui_gallery: " << gallery << " --first-frame failed\n";
            return 1;
        }
        firsts.push_back(ms);
    }
    std::printf("first frame from process start: median %.1f ms, best %.1f ms (%d runs; target < 300 ms)\n",
                kavrel::bench::median(firsts), *std::min_element(firsts.begin(), firsts.end()), runs);

    // --- Frames, drawn one after another --------------------------------------------------------
    auto text = ui::gallery::make_text_system(UI_TEST_FONT_DIR);
    if (!text) {
        std::cerr << "bench_ui_gallery: " << text.error().message << "\n";
        return 1;
    }
    ui::SdlPlatformOptions options;
    options.video_driver = "offscreen";
    options.scale_factor = 1;
    options.text_system = std::move(*text);
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        std::cerr << "bench_ui_gallery: " << created.error().message << "\n";
        return 1;
    }
    ui::SdlPlatform& platform = **created;
    ui::App app(std::move(*created));
    auto window = ui::gallery::open_gallery(app);
    if (!window) {
        std::cerr << "bench_ui_gallery: " << window.error().message << "\n";
        return 1;
    }
    platform.pump();
    auto redraw = [&] {
        (void)window->update(app, [](ui::gallery::Gallery&, ui::Window&,
                                     ui::Context<ui::gallery::Gallery>& cx) { cx.notify(); });
        platform.pump();
    };
    for (int i = 0; i < 20; ++i) {
        redraw();  // warm: glyphs rasterised, atlas and textures filled, caches grown
    }
    const std::uint64_t drawn_before = platform.frames_drawn();
    const double wall_start = now();
    const double thread_start = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process_start = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; ++i) {
        redraw();
    }
    const double wall = now() - wall_start;
    const double thread_cpu = seconds(CLOCK_THREAD_CPUTIME_ID) - thread_start;
    const double process_cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;
    const auto drawn = static_cast<double>(platform.frames_drawn() - drawn_before);
    const auto& stats = platform.window(window->window_id())->renderer().last_stats();
    std::printf("frames (640 x 540, scale 1): %.0f drawn, %.1f frames/s, %.2f ms wall a frame\n", drawn,
                drawn / wall, wall * 1000 / drawn);
    std::printf("  CPU a frame: UI thread %.2f ms (target < 4 ms), whole process %.2f ms\n",
                thread_cpu * 1000 / drawn, process_cpu * 1000 / drawn);
    std::printf("  a frame: %u draw calls, %u instances\n", stats.draw_calls, stats.instances);

    // --- Idle: nothing moves, nothing is drawn ----------------------------------------------------
    std::uint64_t idle_frames = 0;
    double idle_cpu_ms = 0;
    app.spawn([&](ui::App& a) -> ui::Task<void> {
           co_await a.timer(std::chrono::milliseconds(200));
           const std::uint64_t frames_then = platform.frames_drawn();
           const double cpu_then = seconds(CLOCK_PROCESS_CPUTIME_ID);
           co_await a.timer(std::chrono::seconds(2));
           idle_frames = platform.frames_drawn() - frames_then;
           idle_cpu_ms = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_then) * 1000;
           a.quit();
       })
        .detach();
    app.run([](ui::App&) {});
    std::printf("idle for 2 s: %llu frames drawn, %.1f ms of CPU (the run loop sleeps until an event)\n",
                static_cast<unsigned long long>(idle_frames), idle_cpu_ms);
    return 0;
}
