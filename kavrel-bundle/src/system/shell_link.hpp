#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Windows shell link (".lnk", MS-SHLLINK) that a shortcut file holds: a pure encoder, compiled
// on every build, so the host's shortcuts are real shell links too.
//
// The link starts its target without arguments. It carries the target as an ID list (the Computer
// item, the drive, one file-system item per folder and one for the file), the description as its
// name, ".\" and the file name as its relative path, the target's folder as its working folder and
// the target itself as its icon location. Every text is written as UTF-16 with unpaired surrogates
// replaced by U+FFFD.
namespace kavrel::bundle {

inline constexpr std::uint32_t kFileAttributeNormal = 0x80;

struct ShellLinkTarget {
    std::u16string_view path;     // full path with a drive letter, "C:\Apps\Demo\demo.exe"
    std::uint32_t file_size = 0;  // the low 32 bits of the target's size in bytes
    std::uint32_t file_attributes = kFileAttributeNormal;
};

// The bytes of the link. Nothing when the path can't be expressed as shell items: it must be a
// drive letter, ":", "\" (or "/") and at least one name, with every part short enough for the format.
std::optional<std::vector<std::uint8_t>> encode_shell_link(const ShellLinkTarget& target,
                                                           std::u16string_view description);

// Whether the bytes start as a shell link does: its header size, then the shell link class.
bool has_shell_link_header(std::span<const std::uint8_t> bytes);
// The icon location of a shell link: where a link that encode_shell_link made names its target.
// Nothing when the bytes are no shell link or carry no icon location.
std::optional<std::u16string> shell_link_icon_location(std::span<const std::uint8_t> link);

}  // namespace kavrel::bundle
