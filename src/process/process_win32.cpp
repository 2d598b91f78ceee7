#include "src/process/process.hpp"

#include <windows.h>

#include "kavrel-bundle/src/paths.hpp"
#include "kavrel-bundle/src/win32_text.hpp"
#include "kavrel-bundle/src/windows_command_line.hpp"
#include "kavrel-bundle/src/windows_error.hpp"

namespace kavrel {

std::expected<std::filesystem::path, bundle::SystemError> own_program_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(bundle::last_windows_error());
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // Cut short: try again with room for a long path.
        if (buffer.size() >= 32768) {
            return std::unexpected(bundle::windows_error(ERROR_INSUFFICIENT_BUFFER));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::expected<void, bundle::SystemError> start_detached(const ProcessStart& start) {
    // The program's own name first, then the arguments, quoted so the new process's parser hands
    // back exactly these texts.
    std::string command_line;
    bundle::append_quoted_argument(command_line, bundle::path_to_utf8(start.program));
    for (const std::string& argument : start.arguments) {
        command_line.push_back(' ');
        bundle::append_quoted_argument(command_line, argument);
    }
    std::wstring wide_command_line = bundle::wide_from_utf8(command_line);
    const DWORD flags = start.console == ConsoleWindow::None ? CREATE_NO_WINDOW : 0;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Handles are inherited so the standard handles reach the new process.
    const BOOL started = ::CreateProcessW(
        start.program.c_str(), wide_command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
        start.working_folder ? start.working_folder->c_str() : nullptr, &startup, &process);
    if (!started) {
        return std::unexpected(bundle::last_windows_error());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

}  // namespace kavrel
