/*
 * Creates, reads and appends to the report file through POSIX descriptors. The parent makes the
 * file with `create_new_file` and reads it with `read_shared`; the child goes through
 * `ReportWriter::open`, which checks the name first and then the opened descriptor, so the file
 * that was checked is the file that gets written. Both creating and opening for append need /proc,
 * where the reached path is looked up. A writer owns its descriptor, and -1 means it has none.
 */
#include "src/elevate/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/elevate/report_lines.hpp"

namespace kavrel {

namespace {

// Reads errno, so it must run before ::close or any other call that can change it.
std::unexpected<bundle::SystemError> last_error() {
    return std::unexpected(bundle::SystemError::from_errno(errno));
}

bundle::SystemError refused(std::string_view why) {
    return bundle::SystemError::with_message(bundle::SystemError::Kind::PermissionDenied, std::string(why));
}

// The class keeps its handle as an integer wide enough for a Windows HANDLE; here it holds a plain
// descriptor.
int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// The path the open file was reached at, every link on the way resolved.
std::expected<std::filesystem::path, bundle::SystemError> opened_path(int fd) {
    std::error_code error;
    auto reached = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error) {
        return std::unexpected(bundle::SystemError::from_errno(error.value()));
    }
    return reached;
}

}  // namespace

std::expected<std::filesystem::path, bundle::SystemError> create_new_file(const std::filesystem::path& path) {
    // O_EXCL fails on anything at the name, a link included, and never truncates.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return last_error();
    }
    // Looked up while the descriptor is open, since its /proc entry goes away when it is closed.
    auto reached = opened_path(fd);
    if (::close(fd) != 0) {
        return last_error();
    }
    // `create_report_file` passes on just the error, not the name it tried, so the empty file has
    // to be removed here.
    if (!reached) {
        (void)::unlink(path.c_str());
        return std::unexpected(reached.error());
    }
    return std::move(*reached);
}

std::expected<std::string, bundle::SystemError> read_shared(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read == 0) {
            break;
        }
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            auto error = last_error();
            ::close(fd);
            return error;
        }
        text.append(buffer, static_cast<std::size_t>(read));
    }
    ::close(fd);
    return text;
}

std::expected<ReportWriter, bundle::SystemError> ReportWriter::open(const std::filesystem::path& path) {
    if (!path.is_absolute() || !is_report_file_name(bundle::path_to_utf8(path.filename()))) {
        return std::unexpected(refused("the report file is not one this program makes"));
    }
    // O_NONBLOCK keeps a FIFO planted at the name from blocking the open; it is refused below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        auto error = last_error();
        ::close(fd);
        return error;
    }
    // A link count of 2 or more means the file has another name as well, and the child's lines
    // would show up under that one too.
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(fd);
        return std::unexpected(refused("the report file is not a plain file"));
    }
    if (status.st_size != 0) {
        ::close(fd);
        return std::unexpected(refused("the report file is not empty"));
    }
    // A link on a folder above it leads the open elsewhere: the file reached must be the one named.
    const auto reached = opened_path(fd);
    // `lexically_normal` tidies the text alone ("/tmp/./x" to "/tmp/x") and follows no link, so a
    // link in a folder above makes the two differ. The path that `create_new_file` yields is
    // already resolved, which is why it matches here.
    if (!reached || *reached != path.lexically_normal()) {
        ::close(fd);
        return std::unexpected(refused("the report file is not where its path says"));
    }
    // From here on the writer closes the descriptor; each refusal above had to do it itself.
    return ReportWriter(fd);
}

void ReportWriter::write_line(std::string_view text) {
    std::string line = one_line(text);
    line.push_back('\n');
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_of(handle_), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        // A short write goes on with the remainder: when 10 of 25 bytes went out, the next call
        // sends the other 15.
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReportWriter::close() {
    if (handle_ >= 0) {
        ::close(fd_of(handle_));
        handle_ = -1;
    }
}

ReportWriter::ReportWriter(ReportWriter&& other) noexcept : handle_(other.handle_) {
    // The source must give up the descriptor, or both destructors would close the same number,
    // which could belong to another file by then.
    other.handle_ = -1;
}

ReportWriter& ReportWriter::operator=(ReportWriter&& other) noexcept {
    // Without this test, assigning a writer to itself would close its own file.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ReportWriter::~ReportWriter() {
    close();
}

}  // namespace kavrel
