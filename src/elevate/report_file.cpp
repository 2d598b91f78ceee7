/*
 * Names the report file and creates it under a name that is still free. The name is built from a
 * process id and a time, and `is_report_file_name` accepts just that shape, so the two must change
 * together. The creation itself is left to `create_new_file`, which has its own code for each
 * platform.
 */
#include "src/elevate/report_file.hpp"

#include <chrono>

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel {

namespace {

// Enough to step past any names another process could have taken at the same moment.
constexpr int kNameAttempts = 64;

}  // namespace

std::string report_file_name(std::uint64_t process_id, std::uint64_t nanoseconds) {
    return "kavrel-report-" + std::to_string(process_id) + "-" + std::to_string(nanoseconds) + ".txt";
}

bool is_report_file_name(std::string_view name) {
    constexpr std::string_view kPrefix = "kavrel-report-";
    constexpr std::string_view kSuffix = ".txt";
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return false;
    }
    // The middle is left: "kavrel-report-12-345.txt" becomes "12-345". The prefix holds no ".", so
    // prefix and suffix can't overlap and the length can't wrap.
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Splits at the first dash; a second one lands in the right half and fails the digit test, as
    // in "12-3-4".
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

std::uint64_t nanoseconds_since_1970() {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

std::expected<std::filesystem::path, bundle::SystemError> create_report_file(
    const std::filesystem::path& folder, std::uint64_t process_id, std::uint64_t nanoseconds) {
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path path = folder / report_file_name(process_id, nanoseconds + attempt);
        auto created = create_new_file(path);
        if (created) {
            return std::move(*created);
        }
        // Starting from 100, the names tried run from 100 to 163; a collision on the last one is
        // returned like any other error.
        if (created.error().kind() != bundle::SystemError::Kind::AlreadyExists ||
            attempt + 1 == kNameAttempts) {
            return std::unexpected(created.error());
        }
    }
}

}  // namespace kavrel
