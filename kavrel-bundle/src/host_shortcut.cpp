#include "kavrel-bundle/src/host_shortcut.hpp"

#include <string>

#include "kavrel-bundle/src/paths.hpp"

namespace kavrel::bundle::host {

std::vector<std::uint8_t> shortcut_file_bytes(const std::filesystem::path& target,
                                              std::string_view description) {
    // What a shell link records that a reader on the host may want: the target, its folder and the
    // comment. One "key=value" line each.
    std::string text = "[kavrel-shortcut]\n";
    text += "target=" + path_to_utf8(target) + '\n';
    text += "working_dir=" + path_to_utf8(target.parent_path()) + '\n';
    text += "description=";
    text += description;
    text += '\n';
    return {text.begin(), text.end()};
}

}  // namespace kavrel::bundle::host
