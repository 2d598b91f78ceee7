#include "src/elevate/report_file.hpp"

#include <windows.h>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "src/elevate/report_lines.hpp"

namespace kavrel {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::unexpected<bundle::SystemError> last_error() {
    return std::unexpected(bundle::last_windows_error());
}

bundle::SystemError refused(std::string_view why) {
    return bundle::SystemError::with_message(bundle::SystemError::Kind::PermissionDenied, std::string(why));
}

// A path on a drive of this machine: a drive letter, a colon and a separator, and a drive that is
// no network share. Pipes, devices and UNC names never reach the open.
bool on_local_drive(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.size() < 3 || !((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) ||
        text[1] != L':' || (text[2] != L'\\' && text[2] != L'/')) {
        return false;
    }
    const wchar_t root[] = {text[0], L':', L'\\', L'\0'};
    const UINT type = ::GetDriveTypeW(root);
    return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK;
}

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

constexpr std::intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE

// The text a Windows call writes into a buffer, with a buffer as large as it asks for; empty when
// the call fails. `fill` returns the length written, or the size needed when the buffer was short.
template <class Fill>
std::wstring filled(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) {
            return {};
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
}

// A path in the form both sides are compared in: full, with long names for short ones, without
// the "\\?\" prefix ("\\?\UNC\" becomes "\\"). Empty when the system can't tell.
std::wstring comparable(const std::wstring& path) {
    const std::wstring full = filled(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    std::wstring result =
        filled([&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(full.c_str(), buffer, size); });
    if (result.starts_with(L"\\\\?\\UNC\\")) {
        result = L"\\\\" + result.substr(8);
    } else if (result.starts_with(L"\\\\?\\")) {
        result = result.substr(4);
    }
    return result;
}

// The path the open file was reached at, with every junction, link and substituted drive on the
// way resolved, in the comparable form; empty when the system can't tell.
std::wstring reached_path(HANDLE file) {
    return comparable(filled([&](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }));
}

// Whether the open file is the one at the path it was opened by, and not one that a junction or a
// link on a folder above it led to.
bool opened_where_named(HANDLE file, const std::filesystem::path& named) {
    const std::wstring reached = reached_path(file);
    const std::wstring expected = comparable(named.wstring());
    return !reached.empty() && !expected.empty() &&
           ::CompareStringOrdinal(reached.data(), static_cast<int>(reached.size()), expected.data(),
                                  static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::expected<std::filesystem::path, bundle::SystemError> create_new_file(const std::filesystem::path& path) {
    // CREATE_NEW fails on anything at the name, a link included, and never truncates.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    const std::wstring reached = reached_path(file);
    const DWORD code = ::GetLastError();
    ::CloseHandle(file);
    if (reached.empty()) {
        (void)::DeleteFileW(path.c_str());
        return std::unexpected(bundle::windows_error(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE));
    }
    return std::filesystem::path(reached);
}

std::expected<std::string, bundle::SystemError> read_shared(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            auto error = last_error();
            ::CloseHandle(file);
            return error;
        }
        if (read == 0) {
            break;
        }
        text.append(buffer, read);
    }
    ::CloseHandle(file);
    return text;
}

std::expected<ReportWriter, bundle::SystemError> ReportWriter::open(const std::filesystem::path& path) {
    if (!on_local_drive(path) || !is_report_file_name(bundle::path_to_utf8(path.filename()))) {
        return std::unexpected(refused("the report file is not one this program makes"));
    }
    // Append-only access, never created, and a reparse point is opened as itself so it can be
    // refused. Should the name still lead to a server, it may only identify this process, never act
    // as it.
    const HANDLE file = ::CreateFileW(
        path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool plain =
        ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        information.nNumberOfLinks == 1;
    if (!plain) {
        ::CloseHandle(file);
        return std::unexpected(refused("the report file is not a plain file"));
    }
    if (information.nFileSizeHigh != 0 || information.nFileSizeLow != 0) {
        ::CloseHandle(file);
        return std::unexpected(refused("the report file is not empty"));
    }
    // A junction on a folder above it leads the open elsewhere: the file reached must be the one
    // named.
    if (!opened_where_named(file, path)) {
        ::CloseHandle(file);
        return std::unexpected(refused("the report file is not where its path says"));
    }
    return ReportWriter(reinterpret_cast<std::intptr_t>(file));
}

void ReportWriter::write_line(std::string_view text) {
    std::string line = one_line(text);
    line.push_back('\n');
    std::string_view rest = line;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle_of(handle_), rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr) ||
            written == 0) {
            return;
        }
        rest.remove_prefix(written);
    }
}

void ReportWriter::close() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(handle_of(handle_));
        handle_ = kNoHandle;
    }
}

ReportWriter::ReportWriter(ReportWriter&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNoHandle;
}

ReportWriter& ReportWriter::operator=(ReportWriter&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

ReportWriter::~ReportWriter() {
    close();
}

}  // namespace kavrel
