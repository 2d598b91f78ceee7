#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/core/system_error.hpp"

// The two process operations the program needs of the operating system: where its own file lies,
// and starting another program without waiting for it.
namespace kavrel {

// The full path of the running program file.
[[nodiscard]] std::expected<std::filesystem::path, bundle::SystemError> own_program_path();

enum class ConsoleWindow : std::uint8_t {
    Inherit,  // normal creation; the standard handles are inherited
    None,     // no console window at all (Windows); on POSIX the standard handles are the null device
};

struct ProcessStart {
    std::filesystem::path program;                        // a full path; never searched for
    std::vector<std::string> arguments;                   // each passed as one argument, never via a shell
    std::optional<std::filesystem::path> working_folder;  // nothing: this process's
    ConsoleWindow console = ConsoleWindow::Inherit;
    // The program's whole environment, one "NAME=value" a text; nothing: this process's.
    std::optional<std::vector<std::string>> environment;
};

// Starts the program with the start's environment (else this process's) and doesn't wait for it;
// its handles are released at once. Of this process's handles (descriptors) only the standard ones
// reach it.
[[nodiscard]] std::expected<void, bundle::SystemError> start_detached(const ProcessStart& start);

}  // namespace kavrel
