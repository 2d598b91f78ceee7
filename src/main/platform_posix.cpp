#include "src/main/platform.hpp"

#include <csignal>
#include <cstdlib>

#include "kavrel-bundle/src/paths.hpp"

namespace kavrel {

void prepare_standard_output() {
    // A closed pipe then fails the write instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

std::FILE* line_output() {
    return stdout;
}

std::optional<std::filesystem::path> bundle_file_from_environment() {
    const char* value = std::getenv("KAVREL_BUNDLE");
    if (value == nullptr) {
        return std::nullopt;
    }
    return bundle::path_from_utf8(value);
}

}  // namespace kavrel
