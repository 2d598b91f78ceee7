// bench_install_windows: the Windows build's side of bench_install. Times install of a bundle into an
// empty folder and an update of it, with WindowsSystem, on the bundles bench_install made, so the
// two builds can be compared on the same machine (under Wine in CI's kind of machine).
//
//   bench_install_windows.exe --cache DIR [--runs N]
//
// DIR is bench_install's cache (v1.bundle, v2.bundle). Timed as bench_install times it: from reading
// the bundle file to the registered entry.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/install_timing.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"

namespace {

namespace fs = std::filesystem;
using kavrel::bench::InstallTiming;
using kavrel::bench::median_run;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_install_windows: %s\n", message.c_str());
    std::exit(1);
}

const kavrel::bundle::Bytes& program_bytes() {
    static const kavrel::bundle::Bytes bytes(64 << 10, 0x90);
    return bytes;
}

InstallTiming timed_install(const kavrel::bundle::SystemInterface& system, const fs::path& bundle_file,
                            const kavrel::bundle::InstallOptions& options) {
    auto timing = kavrel::bench::timed_install(system, bundle_file, program_bytes(), options);
    if (!timing) {
        fail(timing.error());
    }
    return *timing;
}

}  // namespace

int main(int argc, char** argv) {
    const auto given = kavrel::bench::read_install_bench_options(argc, argv, {});
    if (!given) {
        fail(given.error());
    }
    const fs::path cache = given->cache;
    const int runs = given->runs;
    if (cache.empty()) {
        fail("--cache DIR is needed (bench_install's cache)");
    }
    const kavrel::bundle::WindowsSystem system;
    const fs::path work = system.temp_dir().value() / "kavrel-bench-install";
    kavrel::bundle::InstallOptions options;
    options.folder = work / "install";  // with the Start-menu shortcut, as bench_install's
    std::vector<InstallTiming> install_times;
    std::vector<InstallTiming> update_times;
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

    const InstallTiming install = median_run(install_times);
    const InstallTiming update = median_run(update_times);
    std::printf("windows build, median of %d runs\n", runs);
    std::printf("install into empty folder %7.3f s   (read_bundle %.3f s)\n", install.total(), install.read);
    std::printf("update, 10 %% changed      %7.3f s   (read_bundle %.3f s)\n", update.total(), update.read);
    return 0;
}
