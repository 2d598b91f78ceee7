#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/elevate/elevated_request.hpp"
#include "src/elevate/report_reader.hpp"
#include "src/process/process.hpp"

namespace kavrel {

// Success with the child's "done" text (possibly empty), or failure with a message.
using ElevatedOutcome = std::expected<std::string, std::string>;

// How often the report file is read while the child runs.
inline constexpr auto kReportPollInterval = std::chrono::milliseconds(80);

// The child's arguments: "--elevated", the request's word, "--dir" and the folder, the install
// flags, "--digest" and the bundle file's digest, "--report" and the report path.
std::vector<std::string> elevated_child_arguments(const ElevatedRequest& request,
                                                  const bundle::Sha256Digest& digest,
                                                  const std::filesystem::path& report);

// The outcome that the last complete report line gives once the child has ended normally.
ElevatedOutcome outcome_of_last_line(std::string_view last_line);

// Where the program to start as administrator lies: this program's own file, unless a test points
// the elevation at a built program.
using ProgramLookup = std::function<std::expected<std::filesystem::path, bundle::SystemError>()>;

// Runs this program again as administrator (`SystemInterface::run_elevated`) for the request, with
// the digest of the bundle this process read (`own_bundle_digest`), and follows it through a fresh report
// file: a scoped thread waits for the child while the calling thread reads the file every 80 ms (at once when
// the child ends) and hands each complete line to `handler`, always on the calling thread. Returns after the
// child has ended, the file has been read to its end and deleted. A folder that is not a full path
// fails with the engine's folder message before anything is started.
ElevatedOutcome run_elevated_with_report(const bundle::SystemInterface& system,
                                         const ElevatedRequest& request, const ReportLineHandler& handler,
                                         const ProgramLookup& own_program = own_program_path);

}  // namespace kavrel
