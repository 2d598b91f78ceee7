/*
 * Starts a program with CreateProcessW, or with CreateProcessAsUserW under a limited token, waits
 * for it and gathers its exit code and output. The handles meant for the child are created
 * inheritable, and this process closes its own copies after the start so that a pipe can reach its
 * end. Output comes back through a scratch file read after the exit or a pipe drained by a thread
 * during the run.
 */
#include "src/tests/program_runner.hpp"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/system/windows_command_line.hpp"

namespace kavrel::testing {

namespace {

// Windows treats variable names without regard to case, so names are compared in upper case.
std::wstring upper(std::wstring_view text) {
    std::wstring result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return result;
}

// This process's environment without the program's variables, plus the test's, as the sorted
// block CreateProcessW takes.
std::wstring environment_block(const RunOptions& options) {
    std::vector<std::wstring> variables;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text = entry;
            // The search for "=" starts at 1 because Windows keeps entries such as "=C:=C:\work",
            // whose name begins with that sign: this one gives "=C:", where a search from 0 would
            // give an empty name.
            const std::wstring name = upper(text.substr(0, text.find(L'=', 1)));
            const bool replaced = std::any_of(
                options.environment.begin(), options.environment.end(),
                [&](const auto& variable) { return upper(bundle::wide_from_utf8(variable.first)) == name; });
            if (!name.starts_with(L"KAVREL_") && !replaced) {
                variables.emplace_back(text);
            }
        }
        ::FreeEnvironmentStringsW(strings);
    }
    // Added after the filter above, so a test can set KAVREL_ variables of its own.
    for (const auto& [name, value] : options.environment) {
        variables.push_back(bundle::wide_from_utf8(name + "=" + value));
    }
    std::sort(variables.begin(), variables.end(),
              [](const std::wstring& a, const std::wstring& b) { return upper(a) < upper(b); });
    std::wstring block;
    for (const std::wstring& variable : variables) {
        block += variable;
        block.push_back(L'\0');
    }
    // One more null closes the block: A=1 and B=2 become "A=1\0B=2\0\0".
    block.push_back(L'\0');
    return block;
}

// A primary token for the limited twin of this process's elevated token; nothing when it has none.
HANDLE limited_token() {
    HANDLE own = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &own)) {
        return nullptr;
    }
    TOKEN_ELEVATION elevation{};
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    // A limited token's twin is the elevated one: only an elevated token is traded in.
    const bool found = ::GetTokenInformation(own, TokenElevation, &elevation, sizeof elevation, &size) &&
                       elevation.TokenIsElevated != 0 &&
                       ::GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size);
    ::CloseHandle(own);
    if (!found) {
        return nullptr;
    }
    // Starting a process takes a primary token, so the linked token is duplicated as one. The
    // caller closes the result.
    HANDLE primary = nullptr;
    const bool made = ::DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityIdentification,
                                         TokenPrimary, &primary);
    ::CloseHandle(linked.LinkedToken);
    return made ? primary : nullptr;
}

}  // namespace

// With false, reachable_program hands back the built path itself and makes no copy.
bool runs_as_other_user() {
    return false;
}

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    std::random_device random;
    const auto out_file =
        std::filesystem::temp_directory_path() / ("kavrel-run-" + std::to_string(random()) + ".out");
    SECURITY_ATTRIBUTES inheritable{
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE pipe_end = nullptr;  // what this process reads, for Output::Pipe
    switch (options.output) {
        case Output::File:
            out = ::CreateFileW(out_file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            break;
        case Output::Pipe:
            // CreatePipe makes both ends inheritable here. The reading end is taken out again, so
            // the child gets just the writing one.
            if (!::CreatePipe(&pipe_end, &out, &inheritable, 0) ||
                !::SetHandleInformation(pipe_end, HANDLE_FLAG_INHERIT, 0)) {
                return {};
            }
            break;
        case Output::None:
            // Null, not INVALID_HANDLE_VALUE, so that the check below doesn't take it for a failed
            // open.
            out = nullptr;
            break;
    }
    // Reading from NUL ends at once, so a program that reads standard input doesn't wait for a
    // user.
    const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || null == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string command_line;
    // The program is also passed by itself as the application name, so this first item serves as
    // the child's argv[0]. Quoting each item keeps arguments with spaces or quotes whole.
    bundle::append_quoted_argument(command_line, bundle::path_to_utf8(program));
    for (const std::string& argument : arguments) {
        command_line.push_back(' ');
        bundle::append_quoted_argument(command_line, argument);
    }
    // CreateProcessW may write into its command line, so it gets a buffer of its own that can be
    // changed.
    std::wstring wide_command_line = bundle::wide_from_utf8(command_line);
    std::wstring environment = environment_block(options);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    switch (options.output) {
        case Output::File:
            startup.hStdInput = null;
            startup.hStdOutput = out;
            // Errors go where this process's own do and stay out of RunResult::out.
            startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
            break;
        case Output::Pipe:
            startup.hStdInput = null;
            startup.hStdOutput = out;
            startup.hStdError = out;
            break;
        case Output::None:
            break;  // all three null
    }
    PROCESS_INFORMATION process{};
    // Null when this process isn't elevated or the token can't be had; the program then starts
    // with this process's own token.
    const HANDLE limited = options.unelevated ? limited_token() : nullptr;
    // Handle inheritance is off for Output::None, so no inheritable handle of this process reaches
    // a program meant to have none.
    const BOOL started =
        limited != nullptr
            ? ::CreateProcessAsUserW(limited, program.c_str(), wide_command_line.data(), nullptr, nullptr,
                                     options.output != Output::None, CREATE_UNICODE_ENVIRONMENT,
                                     environment.data(), nullptr, &startup, &process)
            : ::CreateProcessW(program.c_str(), wide_command_line.data(), nullptr, nullptr,
                               options.output != Output::None, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                               nullptr, &startup, &process);
    if (limited != nullptr) {
        ::CloseHandle(limited);
    }
    // This copy of the writing end must be closed before the reader is joined: while it is open,
    // the pipe never ends and the join would hang.
    if (out != nullptr) {
        ::CloseHandle(out);
    }
    ::CloseHandle(null);
    RunResult result;
    // The pipe is read while the program runs, so a full pipe never holds it up; it ends once every
    // process that holds its other end has closed it.
    std::thread reader;
    if (pipe_end != nullptr) {
        reader = std::thread([&] {
            char buffer[4096];
            DWORD got = 0;
            // ReadFile fails once the last writing end is closed, which ends the loop.
            while (::ReadFile(pipe_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
                result.out.append(buffer, got);
            }
        });
    }
    // A program that didn't start leaves the status at -1, and the clean-up below still runs.
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) {
            // Codes above the int range turn negative: 0xC0000005, an access violation, becomes
            // -1073741819.
            result.status = static_cast<int>(code);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (reader.joinable()) {
        // The thread appends to result.out, so it must finish before the result is returned. A
        // child of the program that still holds the pipe delays this.
        reader.join();
        ::CloseHandle(pipe_end);
    }
    if (options.output == Output::File) {
        std::ifstream in(out_file, std::ios::binary);
        result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Closed first, because Windows would refuse to remove a file that this stream still holds
        // open.
        in.close();
        std::error_code ignored;
        std::filesystem::remove(out_file, ignored);
    }
    return result;
}

}  // namespace kavrel::testing
