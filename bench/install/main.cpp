// bench_install: times install of a bundle of 5,000 files totalling 300 MiB (mixed sizes and kinds,
// compressed at level 19) into an empty folder, and an update of it with 10 % of the files changed,
// beside `tar --zstd -xf` of the same payload on the same machine in the same run.
//
//   bench_install [--cache DIR] [--runs N] [--level N]
//
// The install is timed from reading the bundle file to the registered entry (read_bundle, every
// write, the uninstaller, the list and the registry file of HostSystem); tar from start to exit.
// The bundles and the tar payload are made once and kept in the cache folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/install/payload.hpp"
#include "bench/support/install_timing.hpp"
#include "bench/support/process.hpp"
#include "bench/support/timing.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/system/host_system.hpp"

namespace {

namespace fs = std::filesystem;
using kavrel::bench::Clock;
using kavrel::bench::InstallTiming;
using kavrel::bench::median;
using kavrel::bench::median_run;
using kavrel::bench::seconds_since;
using kavrel::bundle::Bytes;

constexpr double kInstallTarget = 1.5;  // install against tar --zstd -xf
constexpr std::string_view kRecipe = "bench_install recipe 1";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_install: %s\n", message.c_str());
    std::exit(1);
}

// Runs a program (looked up in PATH) to its end.
void run(const std::vector<std::string>& args) {
    if (const auto ran = kavrel::bench::run_program(args, kavrel::bench::Output::Inherit); !ran) {
        fail(ran.error());
    }
}

void write_whole(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        fail("can't write " + path.string());
    }
}

// Makes the two bundles and the tar payload unless the cache holds them for this recipe.
void ensure_cache(const fs::path& cache, int level) {
    const auto stamp = cache / "recipe";
    const std::string recipe = std::string(kRecipe) + ", level " + std::to_string(level);
    if (std::ifstream in(stamp); in) {
        std::string seen;
        std::getline(in, seen);
        if (seen == recipe) {
            return;
        }
    }
    std::printf("making the payload (once; level %d takes a while)...\n", level);
    fs::remove_all(cache);
    fs::create_directories(cache);
    kavrel::bench::PayloadRecipe payload;
    payload.level = level;
    const auto first = kavrel::bench::make_app_files(payload, 1);
    write_whole(cache / "v1.bundle", kavrel::bench::make_bundle_file(first, level));
    kavrel::bench::write_tree(first, cache / "tree");
    run({"tar", "-I", "zstd -" + std::to_string(level) + " -T0", "-cf", (cache / "v1.tar.zst").string(), "-C",
         (cache / "tree").string(), "."});
    fs::remove_all(cache / "tree");
    write_whole(cache / "v2.bundle",
                kavrel::bench::make_bundle_file(kavrel::bench::make_app_files(payload, 2), level));
    std::ofstream(stamp) << recipe << '\n';
}

// Reads the bundle file and installs it, timing both halves.
InstallTiming timed_install(const fs::path& bundle_file, const kavrel::bundle::InstallOptions& options) {
    const kavrel::bundle::HostSystem system;
    auto timing = kavrel::bench::timed_install(system, bundle_file, kavrel::bench::program_bytes(), options);
    if (!timing) {
        fail(timing.error());
    }
    return *timing;
}

}  // namespace

int main(int argc, char** argv) {
    const auto given =
        kavrel::bench::read_install_bench_options(argc, argv, {"build/bench/install-cache", 3, 19});
    if (!given) {
        fail(given.error());
    }
    const int runs = given->runs;
    const int level = *given->level;
    const fs::path cache = fs::absolute(given->cache);
    ensure_cache(cache, level);

    const auto work = cache / "work";
    ::setenv("KAVREL_HOST_ROOT", (work / "host").c_str(), 1);
    std::vector<double> tar_times;
    std::vector<InstallTiming> install_times;
    std::vector<InstallTiming> update_times;
    for (int run_index = 0; run_index < runs; ++run_index) {
        fs::remove_all(work);
        fs::create_directories(work / "tar");
        // Each measurement starts with nothing waiting to be written back, so none pays for the one
        // before it.
        ::sync();
        const auto tar_start = Clock::now();
        run({"tar", "--zstd", "-xf", (cache / "v1.tar.zst").string(), "-C", (work / "tar").string()});
        tar_times.push_back(seconds_since(tar_start));

        kavrel::bundle::InstallOptions options;
        options.folder = work / "install";
        ::sync();
        install_times.push_back(timed_install(cache / "v1.bundle", options));
        options.update = true;
        ::sync();
        update_times.push_back(timed_install(cache / "v2.bundle", options));
    }
    fs::remove_all(work);

    const double tar = median(tar_times);
    const InstallTiming install_run = median_run(install_times);
    const InstallTiming update_run = median_run(update_times);
    const double install = install_run.total();
    const double update = update_run.total();
    const auto size_of = [&](const char* name) {
        return static_cast<double>(fs::file_size(cache / name)) / (1 << 20);
    };
    std::printf(
        "payload: 5000 files, 300 MiB; bundle %.1f MiB, tar.zst %.1f MiB (level %d); median of %d runs\n",
        size_of("v1.bundle"), size_of("v1.tar.zst"), level, runs);
    std::printf("tar --zstd -xf            %7.3f s\n", tar);
    std::printf("install into empty folder %7.3f s   %.2f x tar   (target <= %.1f)  %s\n", install,
                install / tar, kInstallTarget, install / tar <= kInstallTarget ? "ok" : "MISSED");
    std::printf("update, 10 %% changed      %7.3f s   %.2f x install (target < 1)     %s\n", update,
                update / install, update < install ? "ok" : "MISSED");
    std::printf("  of which read_bundle: install %.3f s, update %.3f s\n", install_run.read, update_run.read);
    return 0;
}
