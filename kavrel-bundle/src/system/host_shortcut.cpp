#include "kavrel-bundle/src/system/host_shortcut.hpp"

#include <algorithm>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/system/shell_link.hpp"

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
    return encode_shell_link({name, static_cast<std::uint32_t>(target_size), kFileAttributeNormal},
                             utf16_from_utf8(description));
}

}  // namespace kavrel::bundle::host
