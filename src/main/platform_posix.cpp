/*
 * Gives start-up its process services on a POSIX host, where environment variables stand in for
 * real rights: the caller asks process_is_elevated once and hands the answer to the functions that
 * then ignore what the user's environment names.
 */
#include "src/main/platform.hpp"

#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel {

void prepare_standard_output() {
    // A closed pipe then fails the write instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

std::FILE* line_output() {
    return stdout;
}

std::optional<std::filesystem::path> bundle_file_from_environment(bool elevated) {
    const char* value = std::getenv("KAVREL_BUNDLE");
    // Only an unset variable counts as absent; an empty value still yields a path.
    if (value == nullptr) {
        return std::nullopt;
    }
    if (elevated) {
        std::fprintf(stderr, "kavrel: running elevated, the bundle file %s is ignored\n", value);
        return std::nullopt;
    }
    return bundle::path_from_utf8(value);
}

bool process_is_elevated() {
    const char* admin = std::getenv("KAVREL_HOST_ADMIN");
    // Exactly "1" counts; "true" or "01" leaves the process unelevated.
    return admin != nullptr && std::string_view(admin) == "1";
}

ProgramFileHold::ProgramFileHold(const std::filesystem::path&) {}

ProgramFileHold::~ProgramFileHold() = default;

void drop_steering_variables(bool elevated) {
    const char* script = std::getenv("UI_TEST_SCRIPT");
    if (elevated && script != nullptr && *script != '\0') {
        // Printed before the removal, since `script` points into the environment and may not
        // outlive unsetenv.
        std::fprintf(stderr, "kavrel: running elevated, the test script %s is ignored\n", script);
        ::unsetenv("UI_TEST_SCRIPT");
    }
}

}  // namespace kavrel
