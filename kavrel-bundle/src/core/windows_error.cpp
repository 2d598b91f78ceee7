/*
 * Shapes Windows codes and their message texts into system errors without calling Windows. The
 * message is flattened to one line before the code is appended, so the suffix never lands after a
 * line break.
 */
#include "kavrel-bundle/src/core/windows_error.hpp"

namespace kavrel::bundle {

std::string one_line_message(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c != '\r' && c != '\n') {
            line.push_back(c);
            continue;
        }
        // One space for a CR LF pair, a lone CR or a lone LF.
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
            // Skips the LF of a pair, so that it doesn't add a second space.
            ++i;
        }
        line.push_back(' ');
    }
    // Also removes the space made from a final line break; a message of nothing but breaks becomes
    // empty.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

SystemError windows_error(std::uint32_t code, std::string_view system_message) {
    return SystemError::from_code(kind_of_windows_code(code), code, one_line_message(system_message));
}

SystemError elevation_error(std::uint32_t code, std::string_view system_message) {
    if (code == kErrorCancelled) {
        return SystemError::of_kind(SystemError::Kind::PermissionDenied);
    }
    return windows_error(code, system_message);
}

}  // namespace kavrel::bundle
