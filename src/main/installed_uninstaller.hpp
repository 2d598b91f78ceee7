#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/main/output.hpp"
#include "src/process/process.hpp"

namespace kavrel {

// The process ends with this status.
struct ExitWith {
    int status = 0;
    bool operator==(const ExitWith&) const = default;
};

// Either the process ends, or the window opens on the uninstaller for this install folder.
using UninstallerOutcome = std::variant<ExitWith, std::filesystem::path>;

// The installed uninstaller (a bundle without app files). The install folder is the value of
// "--from", else the registered installation's, else the folder of the program file. Started from
// inside that folder without "--from", it copies itself to the temporary folder, starts the copy with
// its arguments plus "--from" and the folder, and ends; unless the uninstall needs an administrator
// (an installation for everyone, a user who is not one) or the process runs elevated already: it
// then works in place, so what runs as administrator is this program and not a copy in the user's
// temporary folder, and its file is removed once it has ended. A temporary copy schedules its own
// deletion. Then "--quiet" uninstalls (run_quiet_uninstall, its error line to `out`); otherwise the
// window opens.
UninstallerOutcome run_installed_uninstaller(const bundle::SystemInterface& system,
                                             const bundle::Bundle& bundle,
                                             std::span<const std::string> arguments,
                                             const std::filesystem::path& own_program, const LineSink& out);

// How the temporary copy is started: with the arguments followed by "--from" and the folder, in the
// copy's own folder.
ProcessStart temporary_copy_start(const std::filesystem::path& copy, std::span<const std::string> arguments,
                                  const std::filesystem::path& folder);

// Starts the copy (temporary_copy_start) without waiting: status 0 when it started, 1 when it
// couldn't be started, and the copy and its folder are then removed.
int relaunch_from_temp(const std::filesystem::path& copy, std::span<const std::string> arguments,
                       const std::filesystem::path& folder);

}  // namespace kavrel
