// WindowsSystem: folders, the temporary folder, the in-use and administrator tests and elevation.
// The registry and the shortcut files are in windows_registry.cpp and windows_shortcut.cpp.

#include "kavrel-bundle/src/system/windows_system.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/windows_command_line.hpp"

namespace kavrel::bundle {

namespace {

const KNOWNFOLDERID& known_folder_id(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::LocalAppData:
            return FOLDERID_LocalAppData;
        case KnownFolder::RoamingAppData:
            return FOLDERID_RoamingAppData;
        case KnownFolder::ProgramFiles:
            return FOLDERID_ProgramFiles;
        case KnownFolder::CommonPrograms:
            return FOLDERID_CommonPrograms;
        case KnownFolder::PublicDesktop:
            return FOLDERID_PublicDesktop;
        case KnownFolder::Desktop:
            break;
    }
    return FOLDERID_Desktop;
}

std::optional<std::u16string> known_folder_path(KnownFolder folder) {
    PWSTR buffer = nullptr;
    const HRESULT result = SHGetKnownFolderPath(known_folder_id(folder), 0, nullptr, &buffer);
    if (FAILED(result)) {
        CoTaskMemFree(buffer);
        return std::nullopt;
    }
    std::u16string path(buffer, buffer + lstrlenW(buffer));
    CoTaskMemFree(buffer);
    return path;
}

std::optional<std::filesystem::path> as_path(std::optional<std::u16string> folder) {
    if (!folder) {
        return std::nullopt;
    }
    return path_from_utf16(*folder);
}

using GetTempPath2WFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (Windows 11 and recent Windows 10) where the system has it, else GetTempPathW.
DWORD system_temp_path(DWORD size, LPWSTR buffer) {
    static const auto get_temp_path2 = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
        return reinterpret_cast<GetTempPath2WFunction>(reinterpret_cast<void (*)()>(found));
    }();
    return get_temp_path2 != nullptr ? get_temp_path2(size, buffer) : GetTempPathW(size, buffer);
}

// COM for the calling thread while ShellExecuteExW runs, as the shell asks; a thread that has it
// already keeps its own.
class ComScope {
  public:
    ComScope()
        : initialised_(
              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool initialised_;
};

}  // namespace

WindowsFolderSources windows_folder_sources() {
    return {known_folder_path};
}

std::optional<std::filesystem::path> WindowsSystem::programs_dir(Scope scope) const {
    return as_path(programs_folder(scope, windows_folder_sources()));
}

std::optional<std::filesystem::path> WindowsSystem::start_menu_dir(Scope scope) const {
    return as_path(start_menu_folder(scope, windows_folder_sources()));
}

std::optional<std::filesystem::path> WindowsSystem::desktop_dir(Scope scope) const {
    return as_path(desktop_folder(scope, windows_folder_sources()));
}

std::optional<std::filesystem::path> WindowsSystem::app_data_dir(AppDataFolder folder) const {
    return as_path(app_data_folder(folder, windows_folder_sources()));
}

std::expected<std::filesystem::path, SystemError> WindowsSystem::temp_dir() const {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    while (true) {
        const DWORD length = system_temp_path(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            // No folder at all: a report file or a copy made relative to the working folder would
            // land wherever this process happens to stand.
            return std::unexpected(last_windows_error());
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            // Reported with its trailing "\": other paths of the same folder must compare equal.
            const std::u16string folder(buffer.begin(), buffer.end());
            return path_from_utf16(without_trailing_separators(folder));
        }
        buffer.resize(length);  // the size needed
    }
}

bool WindowsSystem::is_file_in_use(const std::filesystem::path& path) const {
    return fsops::is_in_use(path);
}

bool WindowsSystem::is_admin() const {
    return IsUserAnAdmin() != FALSE;
}

std::expected<std::uint32_t, SystemError> WindowsSystem::run_elevated(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) const {
    const std::wstring parameters = wide_from_utf8(windows_command_line(arguments));
    const ComScope com;
    static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the 64-bit record");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error dialog of the shell's own: the caller shows the error, and a hidden elevated start
    // must never wait on a message box nobody sees.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        const DWORD code = GetLastError();
        return std::unexpected(elevation_error(code, windows_message(code)));
    }
    if (info.hProcess == nullptr) {
        return std::unexpected(
            SystemError::with_message(SystemError::Kind::Other, "the elevated program didn't start"));
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD exit_code = 1;
    if (!GetExitCodeProcess(info.hProcess, &exit_code)) {
        exit_code = 1;
    }
    CloseHandle(info.hProcess);
    return exit_code;
}

}  // namespace kavrel::bundle
