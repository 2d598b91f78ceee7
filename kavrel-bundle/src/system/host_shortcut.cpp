/*
 * Writes and reads shortcuts in which host paths appear as Windows paths on drive Z:.
 * shortcut_file_bytes names the target through windows_name and encodes the link; shortcut_target
 * reads the name back from the link's icon location and undoes the same mapping, so the two must
 * change together.
 */
#include "kavrel-bundle/src/system/host_shortcut.hpp"

#include <algorithm>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/shell_link.hpp"
#include "kavrel-bundle/src/system/shortcut_target.hpp"

namespace kavrel::bundle::host {

std::u16string windows_name(const std::filesystem::path& path) {
    std::u16string name = u"Z:";
    name += utf16_path_text(std::filesystem::absolute(path));
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

std::optional<std::vector<std::uint8_t>> shortcut_file_bytes(const std::filesystem::path& target,
                                                             std::uint64_t target_size,
                                                             std::string_view description) {
    const std::u16string name = windows_name(target);
    // The format's size field has 32 bits and holds the low half of a larger size.
    return encode_shell_link({name, static_cast<std::uint32_t>(target_size), kFileAttributeNormal},
                             utf16_from_utf8(description));
}

}  // namespace kavrel::bundle::host

namespace kavrel::bundle {

std::optional<std::filesystem::path> shortcut_target(const std::filesystem::path& shortcut) {
    const auto bytes = fsops::read_file(shortcut);
    if (!bytes) {
        return std::nullopt;
    }
    auto name = shell_link_icon_location(bytes->view());
    // The host's links name its paths through the "Z:" drive (windows_name).
    if (!name || !name->starts_with(u"Z:\\")) {
        return std::nullopt;
    }
    // Drops only "Z:", leaving the backslash that becomes the root: "Z:\opt\demo.exe" turns into
    // "/opt/demo.exe".
    name->erase(0, 2);
    std::replace(name->begin(), name->end(), u'\\', u'/');
    return path_from_utf16(*name);
}

}  // namespace kavrel::bundle
