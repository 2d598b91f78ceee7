// Started by the process tests in place of a real program (a stand-in PowerShell among them):
// writes its arguments, one a line, then a line "--", then its environment, one "NAME=value" a
// line, into "environment.txt" beside itself, as a new file.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#include <cstdlib>
extern char** environ;
#endif

#ifdef _WIN32
namespace {

// Converts in two calls: the first, given length -1, returns the size with the ending null
// counted, so "ab" gives 3 and a string of 2. The second call writes all 3 bytes, its null landing
// on the string's own terminator. An empty text or a failed conversion gives an empty string.
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    }
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Room for the longest path Windows allows, then cut to the length that GetModuleFileNameW
    // returns.
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    // The + 1 keeps the backslash: C:\t\probe.exe gives C:\t\environment.txt.part.
    const std::wstring answer = own.substr(0, own.find_last_of(L'\\') + 1) + L"environment.txt.part";
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += utf8(argv[i]) + "\n";
    }
    text += "--\n";
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of null-ended strings closed by an empty one, so each step goes past one
    // text and its null.
    for (const wchar_t* variable = block; *variable != L'\0'; variable += wcslen(variable) + 1) {
        text += utf8(variable) + "\n";
    }
    FreeEnvironmentStringsW(block);
    // "x" makes the open fail when the .part file already exists; "b" keeps each line end a single
    // byte.
    FILE* file = _wfopen(answer.c_str(), L"wbx");
    if (file == nullptr) {
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    // Closed before the move, which writes out what is buffered and releases the file for
    // renaming.
    std::fclose(file);
    // Whole when seen under its name.
    const std::wstring done = answer.substr(0, answer.size() - 5);
    return MoveFileW(answer.c_str(), done.c_str()) ? 0 : 1;
}
#else
int main(int argc, char** argv) {
    char own[PATH_MAX] = {};
    // readlink adds no terminator, so the text below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
    if (length <= 0) {
        return 1;
    }
    std::string answer(own, static_cast<std::size_t>(length));
    answer = answer.substr(0, answer.find_last_of('/') + 1) + "environment.txt.part";
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += std::string(argv[i]) + "\n";
    }
    text += "--\n";
    for (char** variable = environ; *variable != nullptr; ++variable) {
        text += std::string(*variable) + "\n";
    }
    FILE* file = std::fopen(answer.c_str(), "wbx");
    if (file == nullptr) {
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Drops the 5 characters of ".part"; the rename stays within one folder, so the finished name
    // appears with its content complete.
    const std::string done = answer.substr(0, answer.size() - 5);
    return std::rename(answer.c_str(), done.c_str()) == 0 ? 0 : 1;
}
#endif
