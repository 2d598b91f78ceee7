#pragma once

// The operations one platform backend implements (fsops/posix.cpp, fsops/win32.cpp). Only
// fsops/fsops.cpp includes this: it runs the fault seam first and then calls these. The contracts
// are those of the same names in fsops/fsops.hpp; errors carry the platform's own code and message
// (errno on POSIX, the Win32 error code on Windows).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/system_error.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle::fsops::backend {

Result create_directories(const std::filesystem::path& path);
// Whether write_file may open a file that is there already (and empty it first) or only makes a new
// one (create_file_joined).
enum class Creation : std::uint8_t { NewOrExisting, NewOnly };
Result write_file(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode mode,
                  Creation creation);
std::expected<SharedBytes, SystemError> read_file(const std::filesystem::path& path);
std::shared_ptr<std::uint8_t[]> allocate_block(std::size_t size);
void discard_pages(ByteView bytes);
bool populate_pages(std::span<std::uint8_t> bytes);

// The error of a file whose size changed while it was read.
SystemError changed_while_read();
Result rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                        BackgroundRelease* release);
Result remove_file(const std::filesystem::path& path);
Result remove_empty_directory(const std::filesystem::path& path);
Result remove_tree(const std::filesystem::path& path);
std::expected<Metadata, SystemError> metadata(const std::filesystem::path& path);
std::expected<std::vector<std::string>, SystemError> list_directory(const std::filesystem::path& path);
bool is_in_use(const std::filesystem::path& path);

// One path component (UTF-8) in the form the file system compares names in: unchanged on POSIX,
// where names are exact; upper-cased as NTFS does on Windows (CharUpperBuffW over UTF-16).
std::string name_key(std::string_view component);

// The running process's id (for names of temporary files).
std::uint32_t current_process_id();

// An absolute path with "." and ".." resolved and the platform's separators; a separator at its end
// may stay.
std::filesystem::path full_path(const std::filesystem::path& path);

// The platform's own error for a forced fault: on POSIX ETXTBSY, EACCES and ENOSPC; on Windows
// ERROR_SHARING_VIOLATION (32), ERROR_ACCESS_DENIED (5) and ERROR_DISK_FULL (112).
SystemError fault_error(Fault fault);

}  // namespace kavrel::bundle::fsops::backend
