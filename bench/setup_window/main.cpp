// The setup window's first frame: a packed installer started as a process under SDL's offscreen
// driver and Mesa's software OpenGL, timed from the spawn to the first frame that shows its
// Install Ready screen (SDL, the GL context, the component library with its faces and icon sets,
// the kana face, the registry read, one frame drawn and swapped). The test seam marks that frame:
// the script waits for the "install" button and then writes a file, whose modification time is
// the instant; the window is closed after it.
//
// Then the window's peak resident memory with a huge brand icon (a grey PNG of 11,500 × 11,500,
// 504.5 MiB decoded, just inside the 512 MiB limit) beside the same window with a 64 × 64 icon:
// each run waits for the Ready screen and for idle, then closes. The difference must stay within
// the limit and 16 MiB.
//
//   bench_setup_window [--runs N] [--program PATH] [--pack PATH]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/options.hpp"
#include "bench/support/process.hpp"
#include "bench/support/timing.hpp"
#include "ui/image/tests/image_fixtures.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double realtime_seconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An installer of a small app with the example's icon (or `icon`), every choice left to the window.
bool pack_installer(const std::string& pack, const std::string& program, const fs::path& folder,
                    const std::string& icon = KAVREL_BENCH_APP_ICON,
                    const std::string& name = "Notes-Setup") {
    fs::create_directories(folder / "app");
    write_file(folder / "app" / "Notes.exe", "MZ");
    write_file(folder / "kavrel.toml",
               "id = \"notes\"\nname = \"Notes\"\nversion = \"1.2.0\"\nexe = \"Notes.exe\"\n"
               "publisher = \"Example Makers\"\ntagline = \"Quick notes that stay out of your way\"\n"
               "accent = \"violet\"\n[shortcuts]\nstart_menu = \"ask\"\ndesktop = \"ask\"\n");
    const auto packed = kavrel::bench::run_program(
        {pack, "--program", program, "--app", (folder / "app").string(), "--manifest",
         (folder / "kavrel.toml").string(), "--icon", icon, "--stored", "-o", (folder / name).string()},
        kavrel::bench::Output::Discard);
    if (!packed) {
        std::cerr << "bench_setup_window: packing failed: " << packed.error() << "\n";
    }
    return packed.has_value();
}

struct WindowRun {
    bool ok = false;
    double started = 0;  // realtime seconds at the spawn
    long peak_kib = 0;   // the process's peak resident memory
};

// Runs the installer `name` in `folder` under the offscreen driver with `script` as its seam.
WindowRun run_window(const fs::path& folder, const std::string& name, const std::string& script_text,
                     int run) {
    const fs::path script = folder / ("script-" + std::to_string(run) + ".txt");
    write_file(script, script_text);
    std::vector<std::string> settings = {"SDL_VIDEODRIVER=offscreen", "UI_TEST_SCRIPT=" + script.string(),
                                         "KAVREL_HOST_ROOT=" + (folder / "root").string()};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("SDL_VIDEODRIVER=") || entry.starts_with("UI_TEST_SCRIPT=") ||
            entry.starts_with("KAVREL_")) {
            continue;
        }
        env.push_back(*e);
    }
    for (std::string& setting : settings) {
        env.push_back(setting.data());
    }
    env.push_back(nullptr);
    const std::string installer = (folder / name).string();
    char* argv[] = {const_cast<char*>(installer.c_str()), nullptr};
    WindowRun result;
    result.started = realtime_seconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, installer.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peak_kib = usage.ru_maxrss;
    return result;
}

// Milliseconds from the spawn to the first frame of the Ready screen; negative when it failed.
double time_to_first_frame(const fs::path& folder, int run) {
    const fs::path mark = folder / ("first-frame-" + std::to_string(run) + ".txt");
    const WindowRun window = run_window(
        folder, "Notes-Setup", "wait shown install 30000\nfacts " + mark.string() + "\nclose\n", run);
    const double start = window.started;
    struct stat seen {};
    if (!window.ok || stat(mark.c_str(), &seen) != 0) {
        return -1;
    }
    const double marked =
        static_cast<double>(seen.st_mtim.tv_sec) + static_cast<double>(seen.st_mtim.tv_nsec) * 1e-9;
    return (marked - start) * 1000;
}

// A grey PNG of side × side, written row by row, in `path`.
void write_grey_png(const fs::path& path, std::uint32_t side) {
    const std::vector<std::uint8_t> row(side, 0x80);
    const auto png = ui::testing::make_png_from_rows(
        side, side,
        {.colour_type = 0, .bit_depth = 8, .interlaced = false, .palette = {}, .transparency = {}},
        [&](std::uint32_t) { return row.data(); });
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The window's peak with a huge brand icon over its peak with a plain one, in MiB; negative when a
// window failed.
double huge_icon_peak_mib(const std::string& pack, const std::string& program, const fs::path& folder,
                          std::uint32_t side) {
    write_grey_png(folder / "plain.png", 64);
    write_grey_png(folder / "huge.png", side);
    if (!pack_installer(pack, program, folder, (folder / "plain.png").string(), "Plain-Setup") ||
        !pack_installer(pack, program, folder, (folder / "huge.png").string(), "Huge-Setup")) {
        return -1;
    }
    const std::string script = "wait shown install 30000\nwait idle 30000\nclose\n";
    const WindowRun plain = run_window(folder, "Plain-Setup", script, 100);
    const WindowRun huge = run_window(folder, "Huge-Setup", script, 101);
    if (!plain.ok || !huge.ok) {
        return -1;
    }
    std::printf("  icon %ux%u (%ju bytes packed): window peak %.1f MiB; with a 64x64 icon %.1f MiB\n", side,
                side, static_cast<std::uintmax_t>(fs::file_size(folder / "huge.png")),
                static_cast<double>(huge.peak_kib) / 1024.0, static_cast<double>(plain.peak_kib) / 1024.0);
    return static_cast<double>(huge.peak_kib - plain.peak_kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string program = KAVREL_BENCH_PROGRAM;
    std::string pack = KAVREL_BENCH_PACK;
    (void)kavrel::bench::read_option_pairs(argc, argv, [&](std::string_view option, const char* value) {
        if (option == "--runs") {
            runs = std::max(1, std::atoi(value));
        } else if (option == "--program") {
            program = value;
        } else if (option == "--pack") {
            pack = value;
        }
        return true;
    });
    const fs::path folder = fs::temp_directory_path() / ("bench-setup-window-" + std::to_string(getpid()));
    fs::remove_all(folder);
    if (!pack_installer(pack, program, folder)) {
        return 1;
    }
    std::vector<double> firsts;
    for (int run = 0; run < runs; ++run) {
        const double ms = time_to_first_frame(folder, run);
        if (ms < 0) {
            std::cerr << "bench_setup_window: the installer's window did not show its Ready screen\n";
            fs::remove_all(folder);
            return 1;
        }
        firsts.push_back(ms);
    }
    std::printf(
        "Install Ready, first frame from process start: median %.1f ms, best %.1f ms (%d runs; target < 300 "
        "ms)\n",
        kavrel::bench::median(firsts), *std::min_element(firsts.begin(), firsts.end()), runs);
    std::fflush(stdout);
    const double over = huge_icon_peak_mib(pack, program, folder, 11500);
    fs::remove_all(folder);
    if (over < 0) {
        std::cerr << "bench_setup_window: a window with a huge or plain brand icon failed\n";
        return 1;
    }
    std::printf("Huge brand icon: window peak %.1f MiB above a 64x64 icon (limit 512 + 16 MiB)\n", over);
    return 0;
}
