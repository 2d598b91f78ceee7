#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "kavrel-bundle/src/core/hex.hpp"
#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/fsops/win32_missing_folders.hpp"
#include "kavrel-bundle/src/system/folder_security.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"

namespace kavrel::bundle {

namespace {

std::unexpected<SystemError> last_error() {
    return std::unexpected(last_windows_error());
}

// A security descriptor from its SDDL text, freed with LocalFree.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};
using Descriptor = std::unique_ptr<void, LocalFreeDeleter>;

std::expected<Descriptor, SystemError> descriptor_from(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return last_error();
    }
    return Descriptor(descriptor);
}

// The current user's SID as SDDL text.
std::expected<std::wstring, SystemError> current_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return last_error();
    }
    DWORD size = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    const DWORD code = GetLastError();
    CloseHandle(token);
    if (!read) {
        return std::unexpected(windows_error(code));
    }
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return last_error();
    }
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

bool is_elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return read && elevation.TokenIsElevated != 0;
}

// "P": protected, nothing inherited from the parent; "OICI": files and folders made inside inherit
// each entry. FA is full control; FRFX read and execute.
constexpr std::wstring_view kForEveryone = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";

// Gives an existing folder the descriptor's owner and protected list, through a handle on the folder
// itself: a junction or a link at the path is refused, never followed to a folder elsewhere.
fsops::Result protect_existing(const std::filesystem::path& path, const Descriptor& descriptor) {
    const HANDLE folder =
        CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information)) {
        auto error = last_error();
        CloseHandle(folder);
        return error;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(folder);
        return std::unexpected(windows_error((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
                                                 ? ERROR_DIRECTORY
                                                 : ERROR_ACCESS_DENIED));
    }
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL dacl_defaulted = FALSE;
    DWORD status = ERROR_INVALID_SECURITY_DESCR;
    if (GetSecurityDescriptorOwner(descriptor.get(), &owner, &owner_defaulted) &&
        GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &dacl_defaulted) && present) {
        status = SetSecurityInfo(
            folder, SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
            owner, nullptr, dacl, nullptr);
    }
    CloseHandle(folder);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(windows_error(status));
    }
    return {};
}

fsops::Result create_with(const std::filesystem::path& path, const Descriptor& descriptor) {
    SECURITY_ATTRIBUTES attributes{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                   .lpSecurityDescriptor = descriptor.get(),
                                   .bInheritHandle = FALSE};
    if (!CreateDirectoryW(path.c_str(), &attributes)) {
        return last_error();
    }
    return {};
}

}  // namespace

std::expected<std::string, SystemError> random_hex_128() {
    // RtlGenRandom, the system's generator, exported by advapi32 (a known DLL) as SystemFunction036.
    using Generate = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static const auto generate = [] {
        const HMODULE advapi = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const FARPROC found = advapi != nullptr ? GetProcAddress(advapi, "SystemFunction036") : nullptr;
        return reinterpret_cast<Generate>(reinterpret_cast<void (*)()>(found));
    }();
    std::array<unsigned char, 16> bits{};
    if (generate == nullptr) {
        return std::unexpected(windows_error(ERROR_PROC_NOT_FOUND));
    }
    if (!generate(bits.data(), static_cast<ULONG>(bits.size()))) {
        return std::unexpected(windows_error(ERROR_GEN_FAILURE));
    }
    return to_hex(bits);
}

fsops::Result create_private_directory(const std::filesystem::path& path) {
    // An elevated process shares its user with that user's ordinary processes, so it grants the user
    // nothing; what it makes is owned by the Administrators group.
    std::wstring entries = L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (!is_elevated()) {
        const auto user = current_user_sid();
        if (!user) {
            return std::unexpected(user.error());
        }
        entries = L"(A;OICI;FA;;;" + *user + L")" + entries;
    }
    const auto descriptor = descriptor_from(L"D:P" + entries);
    if (!descriptor) {
        return std::unexpected(descriptor.error());
    }
    // CreateDirectoryW fails on anything at the name, a link or junction included.
    return create_with(path, *descriptor);
}

std::optional<std::filesystem::path> protected_programs_folder(const SystemInterface&) {
    const auto folder = windows_folder_sources().known_folder(KnownFolder::ProgramFiles);
    if (!folder) {
        return std::nullopt;
    }
    return path_from_utf16(*folder);
}

fsops::Result create_directories_for_everyone(const std::filesystem::path& path) {
    // The missing folders, from the first that exists downwards; each made here is protected.
    auto [missing, attributes] = fsops::find_missing_folders(path);
    if (missing.empty() && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::unexpected(windows_error(ERROR_ALREADY_EXISTS));
    }
    const auto descriptor = descriptor_from(std::wstring(kForEveryone));
    if (!descriptor) {
        return std::unexpected(descriptor.error());
    }
    if (missing.empty()) {
        // A folder the user made (or may still change) would keep the user's access to what an
        // administrator installs for everyone.
        const auto owned = descriptor_from(L"O:BA" + std::wstring(kForEveryone));
        if (!owned) {
            return std::unexpected(owned.error());
        }
        return protect_existing(path, *owned);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (auto created = create_with(*folder, *descriptor); !created) {
            // Made meanwhile by someone else, or the same folder again through a trailing separator.
            const DWORD now = GetFileAttributesW(folder->c_str());
            if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                created.error().code() == std::int64_t{ERROR_ALREADY_EXISTS}) {
                continue;
            }
            return created;
        }
    }
    return {};
}

fsops::Result write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             fsops::FileMode) {
    // CREATE_NEW fails on anything at the name: a file, a link or a second name of another file.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    std::span<const std::uint8_t> rest = bytes;
    while (!rest.empty()) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, rest.data(), size, &written, nullptr) || written == 0) {
            const DWORD code =
                written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            CloseHandle(file);
            return std::unexpected(windows_error(code));
        }
        rest = rest.subspan(written);
    }
    if (!CloseHandle(file)) {
        return last_error();
    }
    return {};
}

}  // namespace kavrel::bundle
