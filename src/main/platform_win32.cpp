#include "src/main/platform.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kavrel-bundle/src/win32_text.hpp"

namespace kavrel {

void prepare_standard_output() {
    // Lines end in "\n" alone, as the protocol says, not in the console's CR LF.
    (void)_setmode(_fileno(stdout), _O_BINARY);
}

namespace {

bool has_handle(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points the C runtime's descriptor `fd` (and the process's standard handle, which started
// programs inherit) at the attached console.
void write_to_console(int fd, DWORD which) {
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    const int opened = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_WRONLY | _O_BINARY);
    if (opened < 0) {
        ::CloseHandle(console);
        return;
    }
    if (_dup2(opened, fd) == 0) {
        (void)_setmode(fd, _O_BINARY);
        ::SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    }
    _close(opened);
}

}  // namespace

void attach_parent_console() {
    static std::once_flag once;
    std::call_once(once, [] {
        const bool out = has_handle(STD_OUTPUT_HANDLE);
        const bool error = has_handle(STD_ERROR_HANDLE);
        // A redirected stream keeps its file or pipe; a program started by a double-click has no
        // parent console, and this fails.
        if ((out && error) || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
            return;
        }
        if (!out) {
            std::fflush(stdout);
            write_to_console(_fileno(stdout) >= 0 ? _fileno(stdout) : 1, STD_OUTPUT_HANDLE);
        }
        if (!error) {
            write_to_console(_fileno(stderr) >= 0 ? _fileno(stderr) : 2, STD_ERROR_HANDLE);
        }
    });
}

std::optional<std::filesystem::path> bundle_file_from_environment() {
    const wchar_t* value = _wgetenv(L"KAVREL_BUNDLE");
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(bundle::utf8_from_wide(argv[i]));
    }
    return arguments;
}

}  // namespace kavrel
