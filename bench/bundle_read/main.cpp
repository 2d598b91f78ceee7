// bench_bundle_read: times read_bundle on a 200 MiB bundle compressed at level 19 and reports its
// peak memory, beside `zstd -d` and `sha256sum` of the same archive bytes on the same machine.
//
//   bench_bundle_read [--cache DIR] [--runs N] [--level N]
//
// Every measurement runs in a fresh process, so its peak resident size (ru_maxrss) is its own. The
// bundle is made in a child process too: a child's ru_maxrss starts from its parent's resident
// size at the time it was started, so the parent stays small.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bundle_read/make_bundle.hpp"
#include "bench/support/process.hpp"
#include "kavrel-bundle/src/format/archive.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavrel::bench::Output;
using kavrel::bench::run_program;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kTimeTarget = 1.3;     // read_bundle against zstd -d + sha256sum
constexpr double kMemoryMargin = 1.10;  // on file size + 2 x decoded size

// The child's side: one read of the bundle, timed from the bytes in memory to the Bundle.
int measure(const char* path) {
    const auto start = Clock::now();
    // One read into a buffer of the file's size, as start-up reads its own program file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    kavrel::bundle::Bytes file(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
        std::fprintf(stderr, "can't read %s\n", path);
        return 1;
    }
    const auto loaded = Clock::now();
    const auto bundle = kavrel::bundle::read_bundle(file);
    const auto read = Clock::now();
    if (!bundle || !*bundle) {
        std::fprintf(stderr, "read_bundle: %s\n", bundle ? "no bundle" : bundle.error().message().c_str());
        return 1;
    }
    std::printf("%.9f %.9f %zu\n", std::chrono::duration<double>(read - loaded).count(),
                std::chrono::duration<double>(read - start).count(), (*bundle)->files.size());
    return 0;
}

struct Best {
    double seconds = 1e300;
    double peak_bytes = 0;
    void add(double s, double peak) {
        seconds = std::min(seconds, s);
        peak_bytes = std::max(peak_bytes, peak);
    }
};

std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--measure") {
        return measure(argv[2]);
    }
    if (args.size() == 3 && args[0] == "--make") {
        const auto level = parse_int(args[2]);
        const auto made = kavrel::bench::ensure_bench_bundle(args[1], level.value_or(19));
        if (!made) {
            std::fprintf(stderr, "bench_bundle_read: %s\n", made.error().c_str());
            return 1;
        }
        return 0;
    }

    fs::path cache = "bench-cache";
    int runs = 5;
    int level = 19;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--cache" && has_value) {
            cache = args[++i];
        } else if ((args[i] == "--runs" || args[i] == "--level") && has_value) {
            const auto value = parse_int(args[i + 1]);
            if (!value) {
                std::fprintf(stderr, "bench_bundle_read: %s needs a positive number\n",
                             std::string(args[i]).c_str());
                return 1;
            }
            (args[i] == "--runs" ? runs : level) = *value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: bench_bundle_read [--cache DIR] [--runs N] [--level N]\n");
            return 1;
        }
    }

    std::printf("bundle: making or reusing %s ...\n", cache.c_str());
    std::fflush(stdout);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto making = run_program({self, "--make", cache.string(), std::to_string(level)}, Output::Inherit);
    if (!making) {
        std::fprintf(stderr, "bench_bundle_read: %s\n", making.error().c_str());
        return 1;
    }
    const auto made = kavrel::bench::ensure_bench_bundle(cache, level);  // now from the cache
    if (!made) {
        std::fprintf(stderr, "bench_bundle_read: %s\n", made.error().c_str());
        return 1;
    }
    std::printf("bundle: ready in %.1f s\n", making->seconds);

    const std::vector<std::string> read_command = {self, "--measure", made->file.string()};
    const std::vector<std::string> zstd_command = {"zstd", "-q", "-d", "-c", made->archive.string()};
    const std::vector<std::string> sha_command = {"sha256sum", made->archive.string()};

    Best reader, reader_with_load, zstd, sha;
    std::size_t files = 0;
    // The first round warms the page cache and is not counted; the rest interleave the three.
    for (int round = 0; round <= runs; ++round) {
        const auto read = run_program(read_command, Output::Capture);
        const auto decompress = run_program(zstd_command, Output::Discard);
        const auto hash = run_program(sha_command, Output::Discard);
        for (const auto* result : {&read, &decompress, &hash}) {
            if (!*result) {
                std::fprintf(stderr, "bench_bundle_read: %s\n", result->error().c_str());
                return 1;
            }
        }
        double read_seconds = 0, with_load_seconds = 0;
        if (std::sscanf(read->output.c_str(), "%lf %lf %zu", &read_seconds, &with_load_seconds, &files) !=
            3) {
            std::fprintf(stderr, "bench_bundle_read: unexpected child output \"%s\"\n", read->output.c_str());
            return 1;
        }
        if (round == 0) {
            continue;
        }
        reader.add(read_seconds, read->peak_bytes);
        reader_with_load.add(with_load_seconds, read->peak_bytes);
        zstd.add(decompress->seconds, decompress->peak_bytes);
        sha.add(hash->seconds, hash->peak_bytes);
    }

    const double baseline = zstd.seconds + sha.seconds;
    const double allowed =
        (static_cast<double>(made->file_size) + 2.0 * static_cast<double>(made->decoded_size)) *
        kMemoryMargin;
    const double ratio = reader.seconds / baseline;
    const bool time_ok = ratio <= kTimeTarget;
    const bool memory_ok = reader.peak_bytes <= allowed;

    std::printf("bundle: file %.1f MiB, archive %.1f MiB (level %d), decoded %.1f MiB, %zu app files\n",
                static_cast<double>(made->file_size) / kMiB, static_cast<double>(made->archive_size) / kMiB,
                level, static_cast<double>(made->decoded_size) / kMiB, files);
    std::printf("best of %d runs (%u cores)\n", runs, std::thread::hardware_concurrency());
    std::printf("  %-34s %9.1f ms   peak %7.1f MiB\n", "read_bundle (file in memory)", reader.seconds * 1e3,
                reader.peak_bytes / kMiB);
    std::printf("  %-34s %9.1f ms\n", "read file + read_bundle", reader_with_load.seconds * 1e3);
    std::printf("  %-34s %9.1f ms   peak %7.1f MiB\n", "zstd -d -c archive > /dev/null", zstd.seconds * 1e3,
                zstd.peak_bytes / kMiB);
    std::printf("  %-34s %9.1f ms   peak %7.1f MiB\n", "sha256sum archive", sha.seconds * 1e3,
                sha.peak_bytes / kMiB);
    std::printf("  %-34s %9.1f ms\n", "zstd -d + sha256sum", baseline * 1e3);
    std::printf("time:   read_bundle / (zstd -d + sha256sum) = %.2f (target <= %.2f): %s\n", ratio,
                kTimeTarget, time_ok ? "ok" : "MISSED");
    std::printf("memory: peak %.1f MiB of %.1f MiB allowed (file + 2 x decoded + 10 %%): %s\n",
                reader.peak_bytes / kMiB, allowed / kMiB, memory_ok ? "ok" : "MISSED");
    return time_ok && memory_ok ? 0 : 2;
}
