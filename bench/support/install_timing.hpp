#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/format/archive.hpp"

namespace kavrel::bench {

// One install (or update) timed in two halves, the same way on both builds.
struct InstallTiming {
    double read = 0;     // reading the file and read_bundle (hash, decompression, entries)
    double install = 0;  // install itself, to the registered entry
    double total() const { return read + install; }
};

// The options of the install benchmarks: --cache DIR, --runs N (at least 1) and, for a tool whose
// defaults hold a level, --level N.
struct InstallBenchOptions {
    std::filesystem::path cache;
    int runs = 3;
    std::optional<int> level;
};

// The options given, over `defaults`; an error names the first option not taken.
std::expected<InstallBenchOptions, std::string> read_install_bench_options(int argc, char** argv,
                                                                           InstallBenchOptions defaults);

// Reads the bundle file and installs it with `system`, `program` standing for the uninstaller.
std::expected<InstallTiming, std::string> timed_install(const bundle::SystemInterface& system,
                                                        const std::filesystem::path& bundle_file,
                                                        const bundle::Bytes& program,
                                                        const bundle::InstallOptions& options);

// The run with the median total, so its two halves add up; `timings` must not be empty.
InstallTiming median_run(std::vector<InstallTiming> timings);

}  // namespace kavrel::bench
