#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "kavrel-bundle/src/core/system_error.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"

// Folders and files that other users of the machine must not be able to change, made with explicit
// permissions instead of those inherited from a parent anyone may write to.
namespace kavrel::bundle {

// 128 bits from the system's random generator as 32 lower-case hexadecimal digits.
[[nodiscard]] std::expected<std::string, SystemError> random_hex_128();

// Creates the folder (its parent must exist), failing when anything is at the path already. Only the
// current user, SYSTEM and the Administrators group have access (Windows: a protected access list
// that what is made inside inherits, without the user in an elevated process, whose user is also
// that of the same user's ordinary processes; POSIX: mode 0700).
[[nodiscard]] fsops::Result create_private_directory(const std::filesystem::path& path);

// Creates the folder and every missing ancestor. Each folder made here gets a protected access list:
// Administrators and SYSTEM full control, Users read and execute, inherited by what is made inside
// (POSIX: mode 0755). The folder itself, when it exists already, gets the same list and the
// Administrators group as its owner (an owner may always change a list), set on the folder as
// opened, never through a link or a junction (POSIX: mode 0755, never through a link); a failure
// to do so fails the call. Existing ancestors are left as they are.
[[nodiscard]] fsops::Result create_directories_for_everyone(const std::filesystem::path& path);

// The machine's programs folder, whose protection the folders made inside it inherit: on Windows
// the known folder; on the host, the system interface's.
std::optional<std::filesystem::path> protected_programs_folder(const SystemInterface& system);

// Writes a new file, failing when anything (a file, a link, a second name of another file) is at
// the path already.
[[nodiscard]] fsops::Result write_new_file(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> bytes, fsops::FileMode mode);

}  // namespace kavrel::bundle
