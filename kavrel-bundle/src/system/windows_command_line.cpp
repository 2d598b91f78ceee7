#include "kavrel-bundle/src/system/windows_command_line.hpp"

namespace kavrel::bundle {

void append_quoted_argument(std::string& command_line, std::string_view argument) {
    command_line.push_back('"');
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each backslash doubled, plus one that makes the quote a literal.
            command_line.append(2 * backslashes + 1, '\\');
        } else {
            command_line.append(backslashes, '\\');
        }
        backslashes = 0;
        command_line.push_back(c);
    }
    // Doubled, so the closing quote is not escaped.
    command_line.append(2 * backslashes, '\\');
    command_line.push_back('"');
}

std::string windows_command_line(std::span<const std::string> arguments) {
    std::string command_line;
    for (const std::string& argument : arguments) {
        if (!command_line.empty()) {
            command_line.push_back(' ');
        }
        append_quoted_argument(command_line, argument);
    }
    return command_line;
}

}  // namespace kavrel::bundle
