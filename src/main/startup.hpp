#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/system/sha256.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/main/launch_mode.hpp"
#include "src/main/output.hpp"
#include "src/main/self_removal.hpp"
#include "src/main/window.hpp"

namespace kavrel {

// Everything start-up takes from the process, gathered by `main` so start-up itself can be run
// and tested in-process.
struct StartupEnvironment {
    std::vector<std::string> arguments;                // without the program path
    std::filesystem::path own_program;                 // empty when the system can't tell
    std::optional<std::filesystem::path> bundle_file;  // "KAVREL_BUNDLE" when it is set; never for the
                                                       // elevated child, which reads its own file
    std::shared_ptr<const bundle::SystemInterface> system;
    RunWindow run_window;
    LineSink out;                                  // the headless update's lines
    RemoveLater remove_later = remove_self_later;  // the elevated child's removal of its own file
};

// A bundle read from a program file, with the program bytes in front of its archive and what
// follows the archive (its trailer, and a signed file's certificate table).
struct LoadedBundle {
    std::shared_ptr<const bundle::Bundle> bundle;
    bundle::SharedBytes program;
    bundle::SharedBytes from_trailer;
};

// A file whose digest is not the one it had to have.
struct NotThePinnedFile {};

// Reads the bundle file whole: the bundle, or the window's `LaunchMode::Unusable` (unreadable file,
// damaged bundle) or `LaunchMode::Empty` (no bundle). With `pinned`, a file whose digest
// (`bundle_file_digest`) is another is `NotThePinnedFile`, told before its archive is decoded.
std::variant<LoadedBundle, LaunchMode, NotThePinnedFile> load_bundle(
    const std::filesystem::path& file, const std::optional<bundle::Sha256Digest>& pinned = std::nullopt);

// Picks the run mode, in this order: the elevated child, the installer (headless update or window),
// the installed uninstaller; without a usable bundle the window. Returns the exit status. The
// elevated child reads the bundle of its own program file, whatever "KAVREL_BUNDLE" says, and works
// only when that file's digest (`bundle_file_digest`) is the one its parent passed; every other mode
// records the file it read for the elevated runs it may start.
int run_startup(const StartupEnvironment& environment);

}  // namespace kavrel
