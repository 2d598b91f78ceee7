/*
 * Makes folders and files with modes set at creation or on an open descriptor, and draws random
 * names, through direct POSIX calls. Each failed call turns errno into a SystemError that goes
 * back to the caller, so nothing here throws on a system failure. Where a descriptor has to be
 * closed on the way out, the error is built first.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "kavrel-bundle/src/core/hex.hpp"
#include "kavrel-bundle/src/system/folder_security.hpp"

namespace kavrel::bundle {

namespace {

// Call this straight after the failing call: close or any other call in between may overwrite
// errno.
std::unexpected<SystemError> last_error() {
    return std::unexpected(SystemError::from_errno(errno));
}

}  // namespace

std::expected<std::string, SystemError> random_hex_128() {
    std::array<unsigned char, 16> bits{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on until all 16 are
    // filled.
    while (filled < bits.size()) {
        const ssize_t got = ::getrandom(bits.data() + filled, bits.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        filled += static_cast<std::size_t>(got);
    }
    return to_hex(bits);
}

fsops::Result create_private_directory(const std::filesystem::path& path) {
    // mkdir fails on anything at the name, a dangling link included.
    if (::mkdir(path.c_str(), 0700) != 0) {
        return last_error();
    }
    return {};
}

std::optional<std::filesystem::path> protected_programs_folder(const SystemInterface& system) {
    return system.programs_dir(Scope::PerMachine);
}

fsops::Result create_directories_for_everyone(const std::filesystem::path& path) {
    struct stat status {};
    // Taken before anything is created, since afterwards the folder exists either way. lstat
    // counts a link at the path as existing, and the O_NOFOLLOW open below then refuses it.
    const bool existed = ::lstat(path.c_str(), &status) == 0;
    if (auto created = fsops::create_directories(path); !created || !existed) {
        return created;
    }
    // The folder itself, as opened (never through a link), gets the mode a folder made here has.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    // Unlike the mode given to mkdir, this one isn't narrowed by the umask.
    if (::fchmod(fd, 0755) != 0) {
        auto error = last_error();
        ::close(fd);
        return error;
    }
    ::close(fd);
    return {};
}

fsops::Result write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             fsops::FileMode mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode == fsops::FileMode::Executable ? 0700 : 0600);
    if (fd < 0) {
        return last_error();
    }
    std::span<const std::uint8_t> rest = bytes;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so a full disk is reported in its place.
            auto error = written < 0 ? last_error() : std::unexpected(SystemError::from_errno(ENOSPC));
            ::close(fd);
            return error;
        }
        rest = rest.subspan(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0) {
        return last_error();
    }
    return {};
}

}  // namespace kavrel::bundle
