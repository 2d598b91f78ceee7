#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

// Install never overwrites a file in place: the new content goes to a "kavrel-new" sibling that is
// then moved over the target, and a target that can't be replaced may be moved aside to its
// "kavrel-old" sibling first. Only a file that isn't there yet is written under its final name.
namespace kavrel::bundle {

inline constexpr std::string_view kNewSuffix = "kavrel-new";
inline constexpr std::string_view kOldSuffix = "kavrel-old";
inline constexpr std::string_view kUninstallerName = "Uninstall.exe";

// What replacing a target that can't be moved over does: stop with the in-use error, or move the
// target aside to its "kavrel-old" sibling and try again.
enum class WhenInUse : std::uint8_t { Refuse, MoveAside };

// The file's name followed by "." and the suffix, in the same folder; a path without a file name
// gets "." and the suffix as its name.
std::filesystem::path sibling_with_suffix(const std::filesystem::path& path, std::string_view suffix);

// Writes one file through its "kavrel-new" sibling. On failure the target holds its old content
// (moved back if it had been moved aside) and no "kavrel-new" sibling is left; only when the old
// content can't be moved back either do both siblings stay, for remove_leftovers to mend.
// The file it replaces is let go of on `release` when one is given (fsops::rename_replacing).
[[nodiscard]] std::expected<void, InstallError> write_file_replacing(
    const std::filesystem::path& target, std::span<const std::uint8_t> bytes, WhenInUse when_in_use,
    fsops::FileMode mode, fsops::BackgroundRelease* release = nullptr);
// The same for a file whose bytes lie in several parts, written one after the other.
[[nodiscard]] std::expected<void, InstallError> write_file_replacing(
    const std::filesystem::path& target, std::span<const ByteView> parts, WhenInUse when_in_use,
    fsops::FileMode mode, fsops::BackgroundRelease* release = nullptr);
// write_file_replacing for a target whose folder is known to exist: the folder is not looked at.
[[nodiscard]] std::expected<void, InstallError> replace_file(const std::filesystem::path& target,
                                                             std::span<const ByteView> parts,
                                                             WhenInUse when_in_use, fsops::FileMode mode,
                                                             fsops::BackgroundRelease* release = nullptr);

// What writing a file under its final name came to.
enum class WrittenInPlace : std::uint8_t { Yes, SomethingIsThere };

// Writes a file that isn't there yet straight under its final name, in a folder that exists. Nothing
// can be lost by that, and a run cut off part-way leaves a file that differs from the bundle, which
// the next install replaces. When anything is at the target already, nothing is written and the
// answer says so; on failure the target is left as it was.
[[nodiscard]] std::expected<WrittenInPlace, InstallError> write_new_file(const std::filesystem::path& target,
                                                                         std::span<const ByteView> parts,
                                                                         fsops::FileMode mode);

// Deletes the "kavrel-old" and "kavrel-new" siblings of every listed file and, last, of
// "Uninstall.exe", except that a "kavrel-old" sibling whose file is missing is moved back instead.
// Never fails; siblings behind a link are left alone.
void remove_leftovers(const std::filesystem::path& install_folder);

}  // namespace kavrel::bundle
