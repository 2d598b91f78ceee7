#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/shared_bytes.hpp"
#include "kavrel-bundle/src/core/system_error.hpp"

namespace kavrel::bundle::fsops {
class BackgroundRelease;
}

// The engine's file-system operations. Every call goes through the fault seam (fsops/faults.hpp)
// and then to the platform backend (fsops/backend.hpp), so Windows error codes survive into the
// display text and tests can make any chosen operation fail.
//
// A file in use behaves as Windows treats a running program on every platform: replacing it by
// rename and deleting it fail with an error of the in-use kind, while moving it aside succeeds.
// On POSIX "in use" means another open file description holds an advisory lock (flock) on it.
namespace kavrel::bundle::fsops {

using Result = std::expected<void, SystemError>;

// The permission bits a written file gets where the platform has them (0644 or 0755 on POSIX);
// Windows ignores it.
enum class FileMode : std::uint8_t { Regular, Executable };

// What a path names, without following a last component that is a link.
enum class EntryKind : std::uint8_t {
    File,
    Directory,
    Link,  // a symbolic link, or on Windows any reparse point
    Other,
};

struct Metadata {
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;  // bytes, for a file
};

// Creates the folder and every missing ancestor; an existing folder is success.
[[nodiscard]] Result create_directories(const std::filesystem::path& path);

// Creates or truncates the file and writes all the bytes. Every write call and the final close are
// checked, so a full disk is an error, never a silently shorter file. Never writes through a link
// at the path itself.
[[nodiscard]] Result write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                FileMode mode);
[[nodiscard]] Result write_file(const std::filesystem::path& path, std::string_view text, FileMode mode);
// The same for bytes that lie in several places: the file holds the parts one after the other.
[[nodiscard]] Result write_file_joined(const std::filesystem::path& path, std::span<const ByteView> parts,
                                       FileMode mode);

// Creates a file that must not exist yet and writes the parts into it. Whatever is at the path
// already (a file, a folder, a link, even a dangling one) is left untouched and fails with the
// already-exists kind; that check is the create itself, so a new file costs one open, its writes and
// its close. On any other failure the file made by this call is deleted again.
[[nodiscard]] Result create_file_joined(const std::filesystem::path& path, std::span<const ByteView> parts,
                                        FileMode mode);

// The whole content of a file, read once into a block of exactly its size (never zero-filled or
// copied). A file that changes size while it is read is an error, never a short or torn result.
[[nodiscard]] std::expected<SharedBytes, SystemError> read_file(const std::filesystem::path& path);

// A block of `size` uninitialised bytes for a whole file read into memory or a decoded archive. On
// the host a block of a few MiB or more is mapped on its own, aligned, and asks for huge pages:
// filling it then faults once per 2 MiB rather than once per 4 KiB page, which is most of the cost of
// fresh memory. Null when there isn't enough memory.
[[nodiscard]] std::shared_ptr<std::uint8_t[]> allocate_block(std::size_t size);

// Gives the whole pages inside `bytes` back to the system, so that the middle of a block read whole,
// once no longer needed (a bundle's archive after decoding), stops counting against the process.
// Those bytes must not be read again: they read as zeros on the host and as anything on Windows.
void discard_pages(ByteView bytes);

// Makes the pages of a block from allocate_block present and writable, as writing them would,
// without changing a byte: another thread may be writing the same pages meanwhile. False where the
// platform can't (Windows; a Linux older than 5.14), and then nothing was done.
bool populate_pages(std::span<std::uint8_t> bytes);

// Moves `from` onto `to`, replacing an existing file there. Fails with the in-use kind when `to` is a
// file in use; `from` may be in use (that is how a running program is moved aside). Given a
// background release, the file that `to` named before is let go of there (POSIX: its last open
// holder is closed there, which frees its blocks); without one, before the call returns.
[[nodiscard]] Result rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                      BackgroundRelease* release = nullptr);

// Deletes a file or a link (never what the link points to). A file in use fails with the in-use kind.
[[nodiscard]] Result remove_file(const std::filesystem::path& path);

// Removes a folder that holds nothing; a folder with entries fails.
[[nodiscard]] Result remove_empty_directory(const std::filesystem::path& path);

// Deletes a file, a link or a folder with everything in it, never following a link: a link met
// anywhere (the path itself included) is deleted as a link. A missing path fails with the not-found
// kind. On failure whatever could be deleted is gone and the rest stays.
[[nodiscard]] Result remove_tree(const std::filesystem::path& path);

// The names of the entries in a folder (not "." and ".."), in no particular order.
[[nodiscard]] std::expected<std::vector<std::string>, SystemError> list_directory(
    const std::filesystem::path& path);

// What the path names; a last component that is a link is reported as a link.
[[nodiscard]] std::expected<Metadata, SystemError> metadata(const std::filesystem::path& path);

// Whether the file holds exactly these bytes. Reads in pieces, so comparing a large file costs no
// memory; any failure to read is a no.
bool has_content(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Copies a file's content to `to`, creating or replacing it.
[[nodiscard]] Result copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                               FileMode mode);

// True when the file exists and another holder keeps it from being opened for exclusive use (on
// POSIX: a flock held through another open file description). Never fails.
bool is_in_use(const std::filesystem::path& path);

// A path component in the form the platform's file system compares names in: exact on POSIX,
// case-insensitive on Windows. Two components name the same entry when their keys are equal.
std::string name_key(std::string_view component);

// The running process's id, for the names of temporary files.
std::uint32_t current_process_id();

// An absolute path in the one form that names its place: "." and ".." resolved as text, the
// platform's separators, no separator at the end but a root's (on Windows what GetFullPathNameW
// makes of it, on POSIX the lexical normal form). Any other path comes back unchanged.
std::filesystem::path full_path(const std::filesystem::path& path);

}  // namespace kavrel::bundle::fsops
