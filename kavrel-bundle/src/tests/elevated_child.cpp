// A stand-in for the elevated program in WindowsSystem's tests: writes the arguments it received,
// one UTF-8 line each, to the file named by "KAVREL_TEST_CHILD_OUTPUT", and exits with code 3.
// Started as "--hold" and an event's name, it is the engine tests' running app instead: it runs
// until the event is set (a minute at most) and exits with code 0.

#include <windows.h>

#include <string>

#include "kavrel-bundle/src/core/win32_text.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--hold") {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
        if (event == nullptr) {
            return 2;
        }
        WaitForSingleObject(event, 60'000);
        CloseHandle(event);
        return 0;
    }
    wchar_t output[MAX_PATH + 1];
    if (GetEnvironmentVariableW(L"KAVREL_TEST_CHILD_OUTPUT", output, MAX_PATH + 1) == 0) {
        return 2;
    }
    std::string lines;
    for (int i = 1; i < argc; ++i) {
        lines += kavrel::bundle::utf8_from_wide(argv[i]);
        lines += '\n';
    }
    HANDLE file = CreateFileW(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    DWORD written = 0;
    WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
    return 3;
}
