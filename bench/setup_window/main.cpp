// The setup window's first frame: a packed installer started as a process under SDL's offscreen
// driver and Mesa's software OpenGL, timed from the spawn to the first frame that shows its
// Install Ready screen (SDL, the GL context, the component library with its faces and icon sets,
// the kana face, the registry read, one frame drawn and swapped). The test seam marks that frame:
// the script waits for the "install" button and then writes a file, whose modification time is
// the instant; the window is closed after it.
//
//   bench_setup_window [--runs N] [--program PATH] [--pack PATH]

#include <spawn.h>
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

// An installer of a small app with the example's icon, every choice left to the window.
bool pack_installer(const std::string& pack, const std::string& program, const fs::path& folder) {
    fs::create_directories(folder / "app");
    write_file(folder / "app" / "Notes.exe", "MZ");
    write_file(folder / "kavrel.toml",
               "id = \"notes\"\nname = \"Notes\"\nversion = \"1.2.0\"\nexe = \"Notes.exe\"\n"
               "publisher = \"Example Makers\"\ntagline = \"Quick notes that stay out of your way\"\n"
               "accent = \"violet\"\n[shortcuts]\nstart_menu = \"ask\"\ndesktop = \"ask\"\n");
    const auto packed = kavrel::bench::run_program(
        {pack, "--program", program, "--app", (folder / "app").string(), "--manifest",
         (folder / "kavrel.toml").string(), "--icon", KAVREL_BENCH_APP_ICON, "--stored", "-o",
         (folder / "Notes-Setup").string()},
        kavrel::bench::Output::Discard);
    if (!packed) {
        std::cerr << "bench_setup_window: packing failed: " << packed.error() << "\n";
    }
    return packed.has_value();
}

// Milliseconds from the spawn to the first frame of the Ready screen; negative when it failed.
double time_to_first_frame(const fs::path& folder, int run) {
    const fs::path mark = folder / ("first-frame-" + std::to_string(run) + ".txt");
    const fs::path script = folder / ("script-" + std::to_string(run) + ".txt");
    write_file(script, "wait shown install 30000\nfacts " + mark.string() + "\nclose\n");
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
    const std::string installer = (folder / "Notes-Setup").string();
    char* argv[] = {const_cast<char*>(installer.c_str()), nullptr};
    const double start = realtime_seconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, installer.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    struct stat seen {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(mark.c_str(), &seen) != 0) {
        return -1;
    }
    const double marked =
        static_cast<double>(seen.st_mtim.tv_sec) + static_cast<double>(seen.st_mtim.tv_nsec) * 1e-9;
    return (marked - start) * 1000;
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
    fs::remove_all(folder);
    std::printf(
        "Install Ready, first frame from process start: median %.1f ms, best %.1f ms (%d runs; target < 300 "
        "ms)\n",
        kavrel::bench::median(firsts), *std::min_element(firsts.begin(), firsts.end()), runs);
    return 0;
}
