// The POSIX backend of fsops. A file counts as in use when another open file description holds an
// advisory lock (flock) on it; replacing or deleting such a file fails as Windows fails it for a
// running program, so the engine's in-use paths run on the host too.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "kavrel-bundle/src/fsops/backend.hpp"
#include "kavrel-bundle/src/fsops/background_release.hpp"
#include "kavrel-bundle/src/fsops/pages_ahead.hpp"

namespace kavrel::bundle::fsops::backend {

namespace {

std::unexpected<SystemError> last_error() {
    return std::unexpected(SystemError::from_errno(errno));
}

// Closes a descriptor once; the close of a written file is checked by the writer itself.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Whether the regular file open at `fd` is locked by another open file description. Our own probe
// lock, when it is taken, is dropped again at once.
bool is_locked_elsewhere(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool entry_in_use(int directory_fd, const char* name) {
    Descriptor fd(::openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return fd.valid() && is_locked_elsewhere(fd.get());
}

mode_t permission_bits(FileMode mode) {
    return mode == FileMode::Executable ? 0755 : 0644;
}

// Deletes everything inside the open folder, never following a link; the first failure is kept and
// the walk goes on so that as much as possible is gone.
Result remove_contents(int directory_fd) {
    const int listing_fd = ::dup(directory_fd);
    if (listing_fd < 0) {
        return last_error();
    }
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(listing_fd);
        return std::unexpected(SystemError::from_errno(error));
    }
    Result result;
    const auto keep_first = [&result](int error) {
        if (result) {
            result = std::unexpected(SystemError::from_errno(error));
        }
    };
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) {
                keep_first(errno);
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        if (::fstatat(directory_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            keep_first(errno);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            Descriptor child(
                ::openat(directory_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.valid()) {
                keep_first(errno);
                continue;
            }
            if (auto inner = remove_contents(child.get()); !inner) {
                if (result) {
                    result = std::move(inner);
                }
                continue;
            }
            if (::unlinkat(directory_fd, entry->d_name, AT_REMOVEDIR) != 0) {
                keep_first(errno);
            }
            continue;
        }
        if (entry_in_use(directory_fd, entry->d_name)) {
            keep_first(ETXTBSY);
            continue;
        }
        if (::unlinkat(directory_fd, entry->d_name, 0) != 0) {
            keep_first(errno);
        }
    }
    ::closedir(listing);
    return result;
}

}  // namespace

Result create_directories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return std::unexpected(SystemError::from_errno(error.value()));
    }
    return {};
}

Result write_file(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode mode,
                  Creation creation) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A new file needs no checks; an existing one is opened without truncating first, so a file in
    // use is refused before its content is touched.
    Descriptor fd(::open(path.c_str(), kFlags | O_EXCL, permission_bits(mode)));
    const bool created = fd.valid();
    bool regular = created;
    if (!created) {
        if (errno != EEXIST || creation == Creation::NewOnly) {
            return last_error();
        }
        fd = Descriptor(::open(path.c_str(), kFlags, permission_bits(mode)));
        if (!fd.valid()) {
            return last_error();
        }
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) {
            return last_error();
        }
        // Only a regular file is truncated; a device (a test's /dev/full) is written as it is.
        regular = S_ISREG(status.st_mode);
        if (regular) {
            if (is_locked_elsewhere(fd.get())) {
                return std::unexpected(backend::fault_error(Fault::InUse));
            }
            if (::ftruncate(fd.get(), 0) != 0) {
                return last_error();
            }
        }
    }
    const auto failed = [&]() -> Result {
        const int error = errno;
        if (created && creation == Creation::NewOnly) {
            // Nothing was there before: a cut-off file is of no use and may hold the last free space.
            ::close(fd.release());
            ::unlink(path.c_str());
        }
        return std::unexpected(SystemError::from_errno(error));
    };
    // The umask must not change the mode the file is meant to have.
    if (regular && ::fchmod(fd.get(), permission_bits(mode)) != 0) {
        return failed();
    }
    for (const ByteView bytes : parts) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return failed();
            }
            written += static_cast<std::size_t>(count);
        }
    }
    // A delayed write error (a full disk on some file systems) shows only here.
    if (::close(fd.release()) != 0) {
        return failed();
    }
    return {};
}

std::expected<SharedBytes, SystemError> read_file(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return last_error();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return last_error();
    }
    if (S_ISDIR(status.st_mode)) {
        return std::unexpected(SystemError::from_errno(EISDIR));
    }
    const auto read_some = [&](std::uint8_t* into,
                               std::size_t size) -> std::expected<std::size_t, SystemError> {
        for (;;) {
            const ssize_t count = ::read(fd.get(), into, size);
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR) {
                return last_error();
            }
        }
    };
    if (!S_ISREG(status.st_mode)) {
        // A pipe or a device has no size to go by: read it to its end.
        Bytes bytes;
        std::uint8_t chunk[1 << 16];
        for (;;) {
            const auto count = read_some(chunk, sizeof chunk);
            if (!count) {
                return std::unexpected(count.error());
            }
            if (*count == 0) {
                return SharedBytes(std::move(bytes));
            }
            bytes.insert(bytes.end(), chunk, chunk + *count);
        }
    }
    // One block of exactly the file's size, left uninitialised: the reads fill all of it.
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto block = allocate_block(size);
    if (!block) {
        return std::unexpected(SystemError::from_errno(ENOMEM));
    }
    // Read in pieces, so that the block's fresh pages are made present beside the copying.
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    PagesAhead pages_ahead(std::span<std::uint8_t>(block.get(), size));
    std::size_t filled = 0;
    while (filled < size) {
        pages_ahead.filled_up_to(filled);
        const auto count = read_some(block.get() + filled, std::min(size - filled, kPiece));
        if (!count) {
            return std::unexpected(count.error());
        }
        if (*count == 0) {
            return std::unexpected(changed_while_read());  // it shrank
        }
        filled += *count;
    }
    std::uint8_t beyond = 0;
    const auto more = read_some(&beyond, 1);
    if (!more) {
        return std::unexpected(more.error());
    }
    if (*more != 0) {
        return std::unexpected(changed_while_read());  // it grew
    }
    return SharedBytes(std::shared_ptr<const void>(block, block.get()), ByteView(block.get(), size));
}

std::shared_ptr<std::uint8_t[]> allocate_block(std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 2 * kHugePage) {
        return std::shared_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = (size + page - 1) / page * page;
    if (length > std::numeric_limits<std::size_t>::max() - kHugePage) {
        return nullptr;
    }
    // Mapped a huge page longer than needed, then trimmed to start on a huge page's boundary.
    void* const mapped =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
    if (start > base) {
        ::munmap(mapped, start - base);
    }
    if (const std::uintptr_t end = start + length; end < base + length + kHugePage) {
        ::munmap(reinterpret_cast<void*>(end), base + length + kHugePage - end);
    }
    auto* const block = reinterpret_cast<std::uint8_t*>(start);
    // Only a hint: without it (or without huge pages at all) the block has ordinary pages. The tail
    // past the last whole huge page keeps ordinary pages, so nothing is spent beyond the size.
    (void)::madvise(block, length, MADV_HUGEPAGE);
    return std::shared_ptr<std::uint8_t[]>(block, [length](std::uint8_t* bytes) { ::munmap(bytes, length); });
}

bool populate_pages(std::span<std::uint8_t> bytes) {
    if (bytes.empty()) {
        return true;
    }
    // The whole pages the bytes touch: a block from allocate_block owns them.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size() + page - 1) / page * page;
    return ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

void discard_pages(ByteView bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) / page * page;
    if (end > begin) {
        // Only a hint: when it fails the pages simply stay.
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

Result rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                        BackgroundRelease* release) {
    // The probe for a lock stays open through the rename: the replaced file is then freed when it is
    // closed, not inside the rename, and that close can wait on the disk (online discard).
    Descriptor existing(::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (existing.valid() && is_locked_elsewhere(existing.get())) {
        return std::unexpected(backend::fault_error(Fault::InUse));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    if (release != nullptr && existing.valid()) {
        release->post([fd = existing.release()] { ::close(fd); });
    }
    return {};
}

Result remove_file(const std::filesystem::path& path) {
    // The in-use probe doubles as the existence test: most deletions (leftover siblings) find nothing.
    {
        Descriptor probe(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!probe.valid() && errno == ENOENT) {
            return last_error();
        }
        if (probe.valid() && is_locked_elsewhere(probe.get())) {
            return std::unexpected(backend::fault_error(Fault::InUse));
        }
    }
    if (::unlink(path.c_str()) != 0) {
        return last_error();
    }
    return {};
}

Result remove_empty_directory(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) != 0) {
        return last_error();
    }
    return {};
}

Result remove_tree(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return last_error();
    }
    if (!S_ISDIR(status.st_mode)) {
        return remove_file(path);
    }
    Descriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory.valid()) {
        return last_error();
    }
    if (auto inner = remove_contents(directory.get()); !inner) {
        return inner;
    }
    return remove_empty_directory(path);
}

std::expected<Metadata, SystemError> metadata(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return last_error();
    }
    Metadata result;
    if (S_ISLNK(status.st_mode)) {
        result.kind = EntryKind::Link;
    } else if (S_ISDIR(status.st_mode)) {
        result.kind = EntryKind::Directory;
    } else if (S_ISREG(status.st_mode)) {
        result.kind = EntryKind::File;
        result.size = static_cast<std::uint64_t>(status.st_size);
    }
    return result;
}

std::expected<std::vector<std::string>, SystemError> list_directory(const std::filesystem::path& path) {
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) {
        return last_error();
    }
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        return std::unexpected(SystemError::from_errno(error));
    }
    return names;
}

bool is_in_use(const std::filesystem::path& path) {
    return entry_in_use(AT_FDCWD, path.c_str());
}

std::string name_key(std::string_view component) {
    return std::string(component);
}

std::filesystem::path full_path(const std::filesystem::path& path) {
    return path.lexically_normal();
}

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

SystemError fault_error(Fault fault) {
    switch (fault) {
        case Fault::InUse:
            return SystemError::from_errno(ETXTBSY);
        case Fault::PermissionDenied:
            return SystemError::from_errno(EACCES);
        case Fault::DiskFull:
            return SystemError::from_errno(ENOSPC);
    }
    return SystemError::from_errno(EIO);
}

}  // namespace kavrel::bundle::fsops::backend
