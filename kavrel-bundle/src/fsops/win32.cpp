// The Win32 backend of fsops. Errors keep their Windows codes, so a message shows "(os error N)".
// A reparse point (a symbolic link or a junction) is never followed by a write or a delete: it is
// reported as a link and deleted as one.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/fsops/backend.hpp"
#include "kavrel-bundle/src/fsops/win32_missing_folders.hpp"

namespace kavrel::bundle::fsops::backend {

namespace {

// One ReadFile or WriteFile call moves at most this much; large enough that a big file needs few
// calls, small enough for the 32-bit byte count.
constexpr DWORD kChunk = 1u << 30;

std::unexpected<SystemError> last_error() {
    return std::unexpected(last_windows_error());
}

std::unexpected<SystemError> error(std::uint32_t code) {
    return std::unexpected(windows_error(code));
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

constexpr bool is_reparse_point(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
constexpr bool is_directory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The in-use error for a replace or delete that Windows refused with "access denied" because the
// file is a running program: the code stays, the kind says what the engine needs to know.
SystemError refused_error(DWORD code, const std::filesystem::path& file) {
    if (code == ERROR_ACCESS_DENIED && is_in_use(file)) {
        return SystemError::from_code(SystemError::Kind::InUse, code, windows_message(code));
    }
    return windows_error(code);
}

// Deletes one entry that is not a real folder: a file, a file link, or a folder link or junction
// (which RemoveDirectoryW removes without touching its target).
Result remove_entry(const std::filesystem::path& path, DWORD attributes) {
    const BOOL removed =
        is_directory(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!removed) {
        return std::unexpected(refused_error(GetLastError(), path));
    }
    return {};
}

// Deletes everything inside the folder, never following a reparse point; the first failure is kept
// and the walk goes on so that as much as possible is gone.
Result remove_contents(const std::filesystem::path& folder) {
    WIN32_FIND_DATAW found{};
    const std::filesystem::path pattern = folder / L"*";
    HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? Result{} : error(code);
    }
    Result result;
    const auto keep_first = [&result](Result step) {
        if (result && !step) {
            result = std::move(step);
        }
    };
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::filesystem::path child = folder / name;
        const DWORD attributes = found.dwFileAttributes;
        if (is_directory(attributes) && !is_reparse_point(attributes)) {
            if (auto inner = remove_contents(child); !inner) {
                keep_first(std::move(inner));
                continue;
            }
            keep_first(remove_entry(child, attributes));
            continue;
        }
        keep_first(remove_entry(child, attributes));
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        keep_first(error(code));
    }
    return result;
}

}  // namespace

Result create_directories(const std::filesystem::path& path) {
    // Walk up to the first entry that exists, then create the missing folders downwards, so that
    // roots and network shares are never created and each failure is the system's own.
    auto [missing, attributes] = find_missing_folders(path);
    if (missing.empty()) {
        return is_directory(attributes) ? Result{} : error(ERROR_ALREADY_EXISTS);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (CreateDirectoryW(folder->c_str(), nullptr)) {
            continue;
        }
        const DWORD code = GetLastError();
        // Made meanwhile by someone else, or the same folder again through a trailing separator.
        const DWORD now = GetFileAttributesW(folder->c_str());
        if (code == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES && is_directory(now)) {
            continue;
        }
        return error(code);
    }
    return {};
}

Result write_file(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode,
                  Creation creation) {
    // A new file needs no checks: CREATE_NEW fails on anything at the path, a reparse point included
    // (which is not followed).
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const bool created = file.valid();
    if (!created) {
        const DWORD code = GetLastError();
        if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || creation == Creation::NewOnly) {
            return std::unexpected(refused_error(code, path));
        }
        // Opened without truncating and without following a link at the path, so that a file in use
        // is refused before its content is touched and a link is refused, not written through.
        file = Handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.valid()) {
            return std::unexpected(refused_error(GetLastError(), path));
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (!GetFileInformationByHandle(file.get(), &information)) {
            return last_error();
        }
        if (is_reparse_point(information.dwFileAttributes)) {
            return error(ERROR_CANT_RESOLVE_FILENAME);
        }
        if (!SetEndOfFile(file.get())) {
            return last_error();
        }
    }
    const auto failed = [&](DWORD code) -> Result {
        if (created && creation == Creation::NewOnly) {
            // Nothing was there before: a cut-off file is of no use and may hold the last free space.
            CloseHandle(file.release());
            DeleteFileW(path.c_str());
        }
        return error(code);
    };
    for (std::span<const std::uint8_t> rest : parts) {
        while (!rest.empty()) {
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), kChunk));
            DWORD written = 0;
            if (!WriteFile(file.get(), rest.data(), size, &written, nullptr)) {
                return failed(GetLastError());
            }
            if (written == 0) {
                return failed(ERROR_DISK_FULL);
            }
            rest = rest.subspan(written);
        }
    }
    if (!CloseHandle(file.release())) {
        return failed(GetLastError());
    }
    return {};
}

std::expected<SharedBytes, SystemError> read_file(const std::filesystem::path& path) {
    // A running program may be read (the loader shares its image for reading).
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        return last_error();
    }
    LARGE_INTEGER file_size{};
    if (!GetFileSizeEx(file.get(), &file_size)) {
        return last_error();
    }
    // One block of exactly the file's size, left uninitialised: the reads fill all of it.
    const auto size = static_cast<std::size_t>(file_size.QuadPart);
    const auto block = allocate_block(size);
    if (!block) {
        return error(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::size_t filled = 0;
    while (filled < size) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - filled, kChunk));
        DWORD count = 0;
        if (!ReadFile(file.get(), block.get() + filled, wanted, &count, nullptr)) {
            return last_error();
        }
        if (count == 0) {
            return std::unexpected(changed_while_read());  // it shrank
        }
        filled += count;
    }
    std::uint8_t beyond = 0;
    DWORD more = 0;
    if (!ReadFile(file.get(), &beyond, 1, &more, nullptr)) {
        return last_error();
    }
    if (more != 0) {
        return std::unexpected(changed_while_read());  // it grew
    }
    return SharedBytes(std::shared_ptr<const void>(block, block.get()), ByteView(block.get(), size));
}

std::shared_ptr<std::uint8_t[]> allocate_block(std::size_t size) {
    // Large pages need a privilege an installer doesn't hold: the heap's block as it is.
    return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
}

// Windows has no call that makes committed pages present without touching their content.
bool populate_pages(std::span<std::uint8_t>) {
    return false;
}

void discard_pages(ByteView bytes) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const auto page = static_cast<std::uintptr_t>(system.dwPageSize);
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) / page * page;
    if (end > begin) {
        // Only hints: the content may go, and unlocking pages that aren't locked takes them out of
        // the working set. When either fails the pages simply stay.
        void* const first = reinterpret_cast<void*>(begin);
        (void)VirtualAlloc(first, end - begin, MEM_RESET, PAGE_READWRITE);
        (void)VirtualUnlock(first, end - begin);
    }
}

// Windows frees a replaced file's clusters without making the caller wait, so nothing is handed to
// the background release.
Result rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                        BackgroundRelease* /*release*/) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return std::unexpected(refused_error(GetLastError(), to));
    }
    return {};
}

Result remove_file(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return last_error();
    }
    // A real folder is not a file; DeleteFileW gives the system's error for it.
    if (is_directory(attributes) && !is_reparse_point(attributes)) {
        return remove_entry(path, 0);
    }
    return remove_entry(path, attributes);
}

Result remove_empty_directory(const std::filesystem::path& path) {
    if (!RemoveDirectoryW(path.c_str())) {
        return last_error();
    }
    return {};
}

Result remove_tree(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return last_error();
    }
    if (!is_directory(attributes) || is_reparse_point(attributes)) {
        return remove_entry(path, attributes);
    }
    if (auto inner = remove_contents(path); !inner) {
        return inner;
    }
    return remove_empty_directory(path);
}

std::expected<Metadata, SystemError> metadata(const std::filesystem::path& path) {
    // GetFileAttributesExW describes a reparse point itself, not its target.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return last_error();
    }
    Metadata result;
    if (is_reparse_point(data.dwFileAttributes)) {
        result.kind = EntryKind::Link;
    } else if (is_directory(data.dwFileAttributes)) {
        result.kind = EntryKind::Directory;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0) {
        result.kind = EntryKind::File;
        result.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return result;
}

bool is_in_use(const std::filesystem::path& path) {
    // Exclusive access is refused with a sharing violation exactly when another handle is open
    // (a running program's image included); every other failure means "not in use".
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::expected<std::vector<std::string>, SystemError> list_directory(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    const std::filesystem::path pattern = path / L"*";
    HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    std::vector<std::string> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(utf8_from_wide(name));
        }
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        return error(code);
    }
    return names;
}

std::string name_key(std::string_view component) {
    std::wstring wide = wide_from_utf8(component);
    if (!wide.empty()) {
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return utf8_from_wide(wide);
}

std::filesystem::path full_path(const std::filesystem::path& path) {
    const std::wstring text = path.wstring();
    DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    while (size != 0) {
        std::wstring full(size, L'\0');
        const DWORD written = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
        if (written < size) {
            if (written == 0) {
                break;
            }
            full.resize(written);
            return full;
        }
        size = written;  // grown meanwhile (the working folder changed)
    }
    return path;
}

std::uint32_t current_process_id() {
    return GetCurrentProcessId();
}

SystemError fault_error(Fault fault) {
    switch (fault) {
        case Fault::InUse:
            return windows_error(ERROR_SHARING_VIOLATION);
        case Fault::PermissionDenied:
            return windows_error(ERROR_ACCESS_DENIED);
        case Fault::DiskFull:
            return windows_error(ERROR_DISK_FULL);
    }
    return windows_error(ERROR_GEN_FAILURE);
}

}  // namespace kavrel::bundle::fsops::backend
