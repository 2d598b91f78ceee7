// bench_install: times install of a bundle of 5,000 files totalling 300 MiB (mixed sizes and kinds,
// compressed at level 19) into an empty folder, and an update of it with 10 % of the files changed,
// beside `tar --zstd -xf` of the same payload on the same machine in the same run.
//
//   bench_install [--cache DIR] [--runs N] [--level N]
//
// The install is timed from reading the bundle file to the registered entry (read_bundle, every
// write, the uninstaller, the list and the registry file of HostSystem); tar from start to exit.
// The bundles and the tar payload are made once and kept in the cache folder.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/install/payload.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/host_system.hpp"
#include "kavrel-bundle/src/install.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavrel::bundle::Bytes;

constexpr double kInstallTarget = 1.5;  // install against tar --zstd -xf
constexpr std::string_view kRecipe = "bench_install recipe 1";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_install: %s\n", message.c_str());
    std::exit(1);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a program (looked up in PATH) to its end, standard output discarded.
void run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
        fail("can't start " + args[0] + ": " + std::strerror(error));
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(args[0] + " failed");
    }
}

Bytes read_whole(const fs::path& path) {
    auto bytes = kavrel::bundle::fsops::read_file(path);
    if (!bytes) {
        fail("can't read " + path.string() + ": " + bytes.error().display());
    }
    return std::move(*bytes);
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

struct Timing {
    double read = 0;     // reading the file and read_bundle (hash, decompression, entries)
    double install = 0;  // install itself
    double total() const { return read + install; }
};

// Reads the bundle file and installs it, timing both halves.
Timing timed_install(const fs::path& bundle_file, const kavrel::bundle::InstallOptions& options) {
    Timing timing;
    const auto start = Clock::now();
    const Bytes file = read_whole(bundle_file);
    auto bundle = kavrel::bundle::read_bundle(file);
    if (!bundle || !*bundle) {
        fail("the bundle doesn't read back");
    }
    timing.read = seconds_since(start);
    const auto install_start = Clock::now();
    const kavrel::bundle::HostSystem system;
    const auto installed =
        kavrel::bundle::install(system, **bundle, kavrel::bench::program_bytes(), options, {});
    if (!installed) {
        fail(installed.error().message());
    }
    timing.install = seconds_since(install_start);
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path cache = "build/bench/install-cache";
    int runs = 3;
    int level = 19;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--cache") {
            cache = argv[i + 1];
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--level") {
            level = std::atoi(argv[i + 1]);
        } else {
            fail("unknown option " + std::string(option));
        }
    }
    cache = fs::absolute(cache);
    ensure_cache(cache, level);

    const auto work = cache / "work";
    ::setenv("KAVREL_HOST_ROOT", (work / "host").c_str(), 1);
    std::vector<double> tar_times;
    std::vector<Timing> install_times;
    std::vector<Timing> update_times;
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
    // The run with the median total, so its two halves add up.
    const auto median_run = [](std::vector<Timing> timings) {
        std::sort(timings.begin(), timings.end(),
                  [](const Timing& a, const Timing& b) { return a.total() < b.total(); });
        return timings[timings.size() / 2];
    };
    const Timing install_run = median_run(install_times);
    const Timing update_run = median_run(update_times);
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
