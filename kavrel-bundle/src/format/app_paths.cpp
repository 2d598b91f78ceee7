#include "kavrel-bundle/src/format/app_paths.hpp"

#include <unordered_map>
#include <vector>

#include "kavrel-bundle/src/core/windows_names.hpp"

namespace kavrel::bundle {

namespace {

// The path with "/" for every separator and without empty parts, its names as they are.
std::string exact_path(std::string_view path) {
    std::string exact;
    exact.reserve(path.size());
    for (const char c : path) {
        const bool separator = c == '/' || c == '\\';
        if (!separator) {
            exact += c;
        } else if (!exact.empty() && exact.back() != '/') {
            exact += '/';
        }
    }
    if (!exact.empty() && exact.back() == '/') {
        exact.pop_back();
    }
    return exact;
}

}  // namespace

std::optional<AppPathConflict> find_app_path_conflict(std::span<const std::string_view> paths) {
    const std::string uninstaller_key = windows_name_key(kReservedUninstallerName);
    const std::string list_folder_key = windows_name_key(kReservedListFolderName);
    // The keys stay where they are (the vector never grows past its reserve), so the maps hold
    // views into them: a bundle may list 20,000 paths.
    std::vector<std::string> keys;
    keys.reserve(paths.size());
    std::unordered_map<std::string_view, std::size_t> files;
    std::unordered_map<std::string_view, std::size_t> folders;
    files.reserve(paths.size());
    const auto conflict = [&](AppPathConflict::Kind kind, std::size_t path, std::size_t other) {
        return AppPathConflict{kind, std::string(paths[path]), std::string(paths[other])};
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string_view key = keys.emplace_back(windows_path_key(paths[i]));
        const std::string_view first = key.substr(0, key.find('/'));
        if (key == uninstaller_key || first == list_folder_key) {
            return AppPathConflict{AppPathConflict::Kind::Reserved, std::string(paths[i]), {}};
        }
        if (const auto found = files.find(key); found != files.end()) {
            // The same path again is a later version of the same file, as the format allows.
            if (exact_path(paths[found->second]) == exact_path(paths[i])) {
                continue;
            }
            return conflict(AppPathConflict::Kind::SameName, found->second, i);
        }
        if (const auto found = folders.find(key); found != folders.end()) {
            return conflict(AppPathConflict::Kind::FileAndFolder, i, found->second);
        }
        files.emplace(key, i);
        for (std::size_t slash = key.find('/'); slash != std::string_view::npos;
             slash = key.find('/', slash + 1)) {
            const std::string_view folder = key.substr(0, slash);
            if (const auto found = files.find(folder); found != files.end()) {
                return conflict(AppPathConflict::Kind::FileAndFolder, found->second, i);
            }
            folders.emplace(folder, i);
        }
    }
    return std::nullopt;
}

}  // namespace kavrel::bundle
