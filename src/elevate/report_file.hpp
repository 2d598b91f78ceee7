#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/system_error.hpp"

// The report file: made empty by the parent in the temporary folder, appended to by the elevated
// child, read and deleted by the parent. The child runs as administrator while the folder belongs
// to the user, so neither side ever opens something else that has been put at the file's name.
namespace kavrel {

// "kavrel-report-" + process id + "-" + nanoseconds since 1970 + ".txt".
std::string report_file_name(std::uint64_t process_id, std::uint64_t nanoseconds);
// Whether a file name has that form: the prefix, decimal digits, "-", decimal digits, ".txt".
bool is_report_file_name(std::string_view name);

// Nanoseconds since 1970-01-01 00:00 UTC by the system clock; 0 when the clock stands before it.
std::uint64_t nanoseconds_since_1970();

// Creates a new, empty report file in `folder` and yields its path as the system reached it (the
// created file's final path, by its handle): through a junction, a link or a substituted drive on
// the way, it is the path the child's check finds again. It never opens a file that is already
// there: on a name collision it takes the next nanosecond and tries again.
[[nodiscard]] std::expected<std::filesystem::path, bundle::SystemError> create_report_file(
    const std::filesystem::path& folder, std::uint64_t process_id, std::uint64_t nanoseconds);

// Creates the file only when nothing (not even a dangling link) is at the path, and yields the path
// the created file was reached at, read from its handle.
[[nodiscard]] std::expected<std::filesystem::path, bundle::SystemError> create_new_file(
    const std::filesystem::path& path);

// The whole content, read with sharing that lets a writer go on appending.
[[nodiscard]] std::expected<std::string, bundle::SystemError> read_shared(const std::filesystem::path& path);

// The child's end: the report file opened for appending. The child runs as administrator and is
// handed the path by its parent through the command line, so the path must be one the parent
// makes: a file named as `report_file_name` names it, on a local drive (never a pipe, a device or a
// share, which could answer as a server and act with the child's rights), empty as the parent
// leaves it (never someone's file to add a line to). Opening never creates or truncates, never
// follows a link, and refuses anything but a regular file with a single link.
class ReportWriter {
  public:
    [[nodiscard]] static std::expected<ReportWriter, bundle::SystemError> open(
        const std::filesystem::path& path);

    ReportWriter(ReportWriter&& other) noexcept;
    ReportWriter& operator=(ReportWriter&& other) noexcept;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    ~ReportWriter();

    // Appends the text as one line: CR and LF inside it become spaces, then "\n". A failed write is
    // ignored; the parent then decides from the last complete line it read.
    void write_line(std::string_view text);

  private:
    explicit ReportWriter(std::intptr_t handle) : handle_(handle) {}
    void close();

    std::intptr_t handle_;
};

}  // namespace kavrel
