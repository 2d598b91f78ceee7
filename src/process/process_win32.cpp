#include "src/process/process.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/system/windows_command_line.hpp"

namespace kavrel {

namespace {

// This process's standard handles that a started program can inherit, each once.
std::vector<HANDLE> inheritable_standard_handles() {
    std::vector<HANDLE> handles;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        DWORD information = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
            !::GetHandleInformation(handle, &information) || (information & HANDLE_FLAG_INHERIT) == 0 ||
            std::find(handles.begin(), handles.end(), handle) != handles.end()) {
            continue;
        }
        handles.push_back(handle);
    }
    return handles;
}

}  // namespace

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
    DWORD flags = start.console == ConsoleWindow::None ? CREATE_NO_WINDOW : 0;
    // "NAME=value" texts, each ended by a NUL, and one more NUL after the last.
    std::wstring environment_block;
    if (start.environment) {
        for (const std::string& variable : *start.environment) {
            environment_block += bundle::wide_from_utf8(variable);
            environment_block.push_back(L'\0');
        }
        environment_block.push_back(L'\0');
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }

    // Only the standard handles may reach the new process: every other handle this process holds
    // (the report file, the bundle, an open key) stays here, even one made inheritable by a
    // library. Windows passes exactly the handles of the list, and none without one.
    std::vector<HANDLE> inherited = inheritable_standard_handles();
    std::vector<unsigned char> attributes_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_buffer.resize(size);
        attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_buffer.data());
        if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
            return std::unexpected(bundle::last_windows_error());
        }
        if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                         inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            auto error = bundle::last_windows_error();
            ::DeleteProcThreadAttributeList(attributes);
            return std::unexpected(std::move(error));
        }
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = attributes != nullptr ? sizeof startup : sizeof startup.StartupInfo;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(
        start.program.c_str(), wide_command_line.data(), nullptr, nullptr,
        attributes != nullptr ? TRUE : FALSE, flags, start.environment ? environment_block.data() : nullptr,
        start.working_folder ? start.working_folder->c_str() : nullptr, &startup.StartupInfo, &process);
    if (attributes != nullptr) {
        ::DeleteProcThreadAttributeList(attributes);
    }
    if (!started) {
        return std::unexpected(bundle::last_windows_error());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

}  // namespace kavrel
