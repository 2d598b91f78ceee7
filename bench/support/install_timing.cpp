/*
 * Shared steps of the install benchmarks: parse the options over a tool's defaults, time one
 * install, and pick the run to report. A timed run reads the bundle file, decodes it and hands the
 * result to install, with a separate clock for each half. Failures come back as text, and a failed
 * run yields no timing.
 */
#include "bench/support/install_timing.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bench {

std::expected<InstallBenchOptions, std::string> read_install_bench_options(int argc, char** argv,
                                                                           InstallBenchOptions defaults) {
    InstallBenchOptions options = std::move(defaults);
    const auto unknown = read_option_pairs(argc, argv, [&](std::string_view option, const char* value) {
        if (option == "--cache") {
            options.cache = value;
        } else if (option == "--runs") {
            // atoi gives 0 for text that isn't a number, so "--runs x" becomes 1 and a negative
            // count does too.
            options.runs = std::max(1, std::atoi(value));
        } else if (option == "--level" && options.level) {
            options.level = std::atoi(value);
        } else {
            // Also reached by --level when the defaults hold no level, so such a tool reports it
            // as unknown. Returning false ends the walk, and later pairs are not read.
            return false;
        }
        return true;
    });
    if (unknown) {
        return std::unexpected("unknown option " + std::string(*unknown));
    }
    return options;
}

std::expected<InstallTiming, std::string> timed_install(const bundle::SystemInterface& system,
                                                        const std::filesystem::path& bundle_file,
                                                        const bundle::Bytes& program,
                                                        const bundle::InstallOptions& options) {
    InstallTiming timing;
    const auto start = Clock::now();
    const auto file = bundle::fsops::read_file(bundle_file);
    if (!file) {
        return std::unexpected("can't read " + bundle_file.string() + ": " + file.error().display());
    }
    auto read = bundle::read_bundle(*file);
    // Two checks: the read can fail, or succeed and hold no bundle.
    if (!read || !*read) {
        return std::unexpected("the bundle doesn't read back");
    }
    timing.read = seconds_since(start);
    const auto install_start = Clock::now();
    const auto installed = bundle::install(system, **read, program, options, {});
    if (!installed) {
        return std::unexpected(installed.error().message());
    }
    timing.install = seconds_since(install_start);
    return timing;
}

InstallTiming median_run(std::vector<InstallTiming> timings) {
    std::sort(timings.begin(), timings.end(),
              [](const InstallTiming& a, const InstallTiming& b) { return a.total() < b.total(); });
    // With an even count this is the upper of the middle two: 4 runs give index 2, the third
    // fastest.
    return timings[timings.size() / 2];
}

}  // namespace kavrel::bench
