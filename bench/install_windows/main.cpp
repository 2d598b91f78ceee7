// bench_install_windows: the Windows build's side of bench_install. Times install of a bundle into an
// empty folder and an update of it, with WindowsSystem, on the bundles bench_install made, so the
// two builds can be compared on the same machine (under Wine in CI's kind of machine).
//
//   bench_install_windows.exe --cache DIR [--runs N]
//
// DIR is bench_install's cache (v1.bundle, v2.bundle). Timed as bench_install times it: from reading
// the bundle file to the registered entry.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/install.hpp"
#include "kavrel-bundle/src/windows_system.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_install_windows: %s\n", message.c_str());
    std::exit(1);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
    double read = 0;
    double install = 0;
    double total() const { return read + install; }
};

const kavrel::bundle::Bytes& program_bytes() {
    static const kavrel::bundle::Bytes bytes(64 << 10, 0x90);
    return bytes;
}

Timing timed_install(const kavrel::bundle::SystemInterface& system, const fs::path& bundle_file,
                     const kavrel::bundle::InstallOptions& options) {
    Timing timing;
    const auto start = Clock::now();
    const auto file = kavrel::bundle::fsops::read_file(bundle_file);
    if (!file) {
        fail("can't read " + bundle_file.string() + ": " + file.error().display());
    }
    auto bundle = kavrel::bundle::read_bundle(*file);
    if (!bundle || !*bundle) {
        fail("the bundle doesn't read back");
    }
    timing.read = seconds_since(start);
    const auto install_start = Clock::now();
    const auto installed = kavrel::bundle::install(system, **bundle, program_bytes(), options, {});
    if (!installed) {
        fail(installed.error().message());
    }
    timing.install = seconds_since(install_start);
    return timing;
}

Timing median_run(std::vector<Timing> timings) {
    std::sort(timings.begin(), timings.end(),
              [](const Timing& a, const Timing& b) { return a.total() < b.total(); });
    return timings[timings.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    fs::path cache;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--cache") {
            cache = argv[i + 1];
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else {
            fail("unknown option " + std::string(option));
        }
    }
    if (cache.empty()) {
        fail("--cache DIR is needed (bench_install's cache)");
    }
    const kavrel::bundle::WindowsSystem system;
    const fs::path work = system.temp_dir() / "kavrel-bench-install";
    kavrel::bundle::InstallOptions options;
    options.folder = work / "install";  // with the Start-menu shortcut, as bench_install's
    std::vector<Timing> install_times;
    std::vector<Timing> update_times;
    for (int run = 0; run < runs; ++run) {
        (void)kavrel::bundle::fsops::remove_tree(work);
        options.update = false;
        install_times.push_back(timed_install(system, cache / "v1.bundle", options));
        options.update = true;
        update_times.push_back(timed_install(system, cache / "v2.bundle", options));
    }
    // bench_install's bundles are the app "bench", named "Bench".
    (void)system.delete_uninstall_entry("bench", kavrel::bundle::Scope::PerUser);
    if (const auto start_menu = system.start_menu_dir(kavrel::bundle::Scope::PerUser)) {
        (void)kavrel::bundle::fsops::remove_file(*start_menu / "Bench.lnk");
    }
    (void)kavrel::bundle::fsops::remove_tree(work);

    const Timing install = median_run(install_times);
    const Timing update = median_run(update_times);
    std::printf("windows build, median of %d runs\n", runs);
    std::printf("install into empty folder %7.3f s   (read_bundle %.3f s)\n", install.total(), install.read);
    std::printf("update, 10 %% changed      %7.3f s   (read_bundle %.3f s)\n", update.total(), update.read);
    return 0;
}
