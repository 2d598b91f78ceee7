#include "src/main/platform.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kavrel-bundle/src/core/win32_text.hpp"

namespace kavrel {

void prepare_standard_output() {
    // Lines end in "\n" alone, as the protocol says, not in the console's CR LF.
    // A GUI program started without standard output has no descriptor for it yet.
    if (_fileno(stdout) >= 0) {
        (void)_setmode(_fileno(stdout), _O_BINARY);
    }
}

namespace {

// The console the process is attached to, as a stream of its own: the C runtime's stdout of a GUI
// program started without standard output has no descriptor, which a later one can't be given.
std::FILE* console_stream() {
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(console);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    // Programs this one starts inherit the console as their standard output too.
    ::SetStdHandle(STD_OUTPUT_HANDLE, console);
    return stream;
}

}  // namespace

std::FILE* line_output() {
    static std::FILE* const stream = [] {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
            return stdout;  // a file, a pipe or a console it was given
        }
        // Started from a command prompt: the prompt's console (already attached is as good). Started
        // by a double-click there is none, and the lines go nowhere.
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) {
            return stdout;
        }
        std::FILE* console = console_stream();
        return console != nullptr ? console : stdout;
    }();
    return stream;
}

std::optional<std::filesystem::path> bundle_file_from_environment(bool elevated) {
    const wchar_t* value = _wgetenv(L"KAVREL_BUNDLE");
    if (value == nullptr) {
        return std::nullopt;
    }
    if (elevated) {
        std::fprintf(stderr, "kavrel: running elevated, the bundle file %s is ignored\n",
                     bundle::utf8_from_wide(value).c_str());
        std::fflush(stderr);
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

bool process_is_elevated() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    ::CloseHandle(token);
    return elevated;
}

void drop_steering_variables(bool elevated) {
    // Every variable by which SDL loads a library by path; _wputenv_s with an empty value removes
    // a variable from the C runtime's copy and from the process's own.
    for (const wchar_t* name :
         {L"SDL_OPENGL_LIBRARY", L"SDL_OPENGLES_LIBRARY", L"SDL_VIDEO_GL_DRIVER", L"SDL_VIDEO_EGL_DRIVER",
          L"SDL_VULKAN_LIBRARY", L"SDL_VIDEO_WIN_D3DCOMPILER"}) {
        (void)_wputenv_s(name, L"");
    }
    const wchar_t* script = _wgetenv(L"UI_TEST_SCRIPT");
    if (elevated && script != nullptr && *script != L'\0') {
        std::fprintf(stderr, "kavrel: running elevated, the test script %s is ignored\n",
                     bundle::utf8_from_wide(script).c_str());
        std::fflush(stderr);
        (void)_wputenv_s(L"UI_TEST_SCRIPT", L"");
    }
}

ProgramFileHold::ProgramFileHold(const std::filesystem::path& program) {
    const HANDLE file = ::CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        handle_ = file;
    }
}

ProgramFileHold::~ProgramFileHold() {
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
    }
}

std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(bundle::utf8_from_wide(argv[i]));
    }
    return arguments;
}

}  // namespace kavrel
