#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"

namespace kavrel::bundle {

// The stages an install reports; the values travel in report lines and the setup state.
enum class Step : std::uint8_t {
    GettingReady = 0,
    CopyingFiles = 1,
    AddingShortcuts = 2,
    FinishingUp = 3,
};

// Called on the installing thread, in step order, with a fraction from 0 to 1.
using InstallProgress = std::function<void(float fraction, Step step)>;

// What adding a shortcut needs to know of the install under way.
struct InstallContext {
    const SystemInterface& system;
    const Manifest& manifest;
    std::filesystem::path program;  // the app's program, full path
    std::string description;        // the shortcut's comment
    Scope scope;                    // whose shortcuts: everyone's are written through no link
};

// Puts the bundle's app into the options' folder, or updates the installation there, and registers
// it. Returns the entry it registered. Nothing is rolled back on failure, but every file that was
// there before is either unchanged or recoverable from its "kavrel-old" sibling, and running the
// same install again finishes the work.
[[nodiscard]] std::expected<UninstallEntry, InstallError> install(const SystemInterface& system,
                                                                  const Bundle& bundle,
                                                                  ByteView program_bytes,
                                                                  const InstallOptions& options,
                                                                  const InstallProgress& progress);

// Whether a folder made for everyone at `folder` lies in the machine's protected programs folder
// (`protected_programs_folder`), whose protection it then inherits; anywhere else it gets its own.
// Both are compared in their full form (`fsops::full_path`).
bool inherits_programs_protection(const SystemInterface& system, const std::filesystem::path& folder);

// Creates "<app name>.lnk" in the folder; no folder means no shortcut and no error.
[[nodiscard]] std::expected<void, InstallError> add_shortcut(
    const InstallContext& context, const std::optional<std::filesystem::path>& folder);

// A size in bytes as the registry's estimate: KiB, rounded up.
constexpr std::uint64_t estimated_size_kib(std::uint64_t bytes) {
    return bytes / 1024 + (bytes % 1024 != 0);
}

}  // namespace kavrel::bundle
