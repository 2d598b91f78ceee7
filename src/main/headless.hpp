#pragma once

#include <filesystem>
#include <string_view>

#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/elevate/elevated_request.hpp"
#include "src/main/output.hpp"
#include "src/main/self_removal.hpp"

// The run modes without a window. Each runs once on the main thread and yields the exit status.
namespace kavrel {

// The exit statuses of the process.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitNoReportFile = 2;

// The message an elevated child gives when its program carries no app to work with.
inline constexpr std::string_view kNoAppToInstall = "this program carries no app to install";
// The message of an elevated child whose own bundle is not the one its parent read.
inline constexpr std::string_view kNotTheParentsBundle =
    "the administrator part found another setup file than the one that was started";

// The elevated child: opens the report file (status 2 when it can't), installs for everyone or
// uninstalls, writes "progress" lines and one final "done" or "error" line; status 0 or 1. An install
// request is refused when the bundle has no app files: an uninstaller must never install nothing
// over an installation, which would delete every file of it. An uninstall request is refused for a
// folder without an installed-file list, or other than the app's registered folder. An uninstall run
// by the folder's own "Uninstall.exe" (`own_program`) schedules that file's removal, and then the
// folder's, through `remove_later` once the uninstall succeeded. Of the Uninstall registry the child
// reads everyone's root alone.
int run_elevated_child(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                       bundle::ByteView program, const ElevatedRequest& request,
                       const std::filesystem::path& report, const std::filesystem::path& own_program = {},
                       const RemoveLater& remove_later = remove_self_later);

// An elevated child whose own bundle is missing, can't be used or is not its parent's: tells its
// parent through the report file ("error " + message) instead of opening a window nobody would see,
// and changes nothing. `status`, or 2 when the report file can't be opened.
int refuse_elevated_child(const std::filesystem::path& report, std::string_view message,
                          int status = kExitFailure);

// Installs or updates the app silently into the registered folder, else the default one, through
// the elevated child when the installation is for everyone and the user is no administrator.
// Writes "progress ..." lines, then "done <program>" or "error <message>"; then starts the app when
// `launch` is set. Status 0 or 1.
int run_headless_update(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                        bundle::ByteView program, bool launch, const LineSink& out);

// Uninstalls from the folder (the installed-apps list's quiet uninstall), keeping the app's data.
// Status 0 without output, or 1 and one line "error <message>" to `out`: what couldn't be removed
// stays listed for a later uninstall, and the message names the first of it. An uninstall that ran
// here, by the folder's own "Uninstall.exe" (`own_program`), schedules that file's removal as the
// elevated child does.
int run_quiet_uninstall(const bundle::SystemInterface& system, const bundle::Bundle& bundle,
                        const std::filesystem::path& folder, const LineSink& out,
                        const std::filesystem::path& own_program = {},
                        const RemoveLater& remove_later = remove_self_later);

// After an uninstall of `folder` that succeeded: when `own_program` is that folder's
// "Uninstall.exe" and still there (Windows keeps a running program's file), its removal and then
// the emptied folder's, through `remove_later`, once this process has ended.
void remove_installed_uninstaller_later(const std::filesystem::path& own_program,
                                        const std::filesystem::path& folder, const RemoveLater& remove_later);

}  // namespace kavrel
