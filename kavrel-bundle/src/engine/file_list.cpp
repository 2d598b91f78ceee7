/*
 * Stores and reads back the list of installed files, one path per line. Reading checks the
 * encoding of the whole text first and then filters line by line through the path rule, so callers
 * get only paths that pass it. Writing fills a sibling file and renames it over the list as the
 * last step; its errors name the list, not the sibling.
 */
#include "kavrel-bundle/src/engine/file_list.hpp"

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

std::filesystem::path file_list_folder(const std::filesystem::path& install_folder) {
    return install_folder / path_from_utf8(kFileListFolder);
}

std::filesystem::path file_list_path(const std::filesystem::path& install_folder) {
    return file_list_folder(install_folder) / path_from_utf8(kFileListName);
}

std::optional<std::string_view> next_listed_path(std::string_view& rest) {
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without LF empties the rest, which ends the loop on the next call.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The rule serves only as a test here. The returned line keeps its stored spelling and
        // points into the caller's buffer, so that buffer has to outlive it.
        if (safe_relative_path(line)) {
            return line;
        }
    }
    return std::nullopt;
}

std::vector<std::string> read_file_list(const std::filesystem::path& install_folder) {
    const auto bytes = fsops::read_file(file_list_path(install_folder));
    if (!bytes) {
        return {};
    }
    std::string_view rest(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A single malformed byte discards the whole list, not just its line.
    if (!is_valid_utf8(rest)) {
        return {};
    }
    std::vector<std::string> paths;
    while (const auto line = next_listed_path(rest)) {
        // Copies the line, because the bytes it points into are freed on return. Order and
        // duplicates are kept.
        paths.emplace_back(*line);
    }
    return paths;
}

std::string file_list_text(const std::vector<std::string_view>& paths) {
    // Counts one LF for each path, one more than is used: "a" and "b/c" reserve 6 bytes for a text
    // of 5. No paths give an empty text.
    std::size_t size = paths.size();
    for (const auto path : paths) {
        size += path.size();
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += paths[i];
    }
    return text;
}

std::expected<void, InstallError> write_file_list(const std::filesystem::path& install_folder,
                                                  const std::vector<std::string_view>& paths) {
    const auto list = file_list_path(install_folder);
    // ".kavrel" planted as a link would send the write elsewhere.
    if (const auto folder = fsops::metadata(file_list_folder(install_folder));
        folder && folder->kind == fsops::EntryKind::Link) {
        // Returns before anything is created or written.
        return std::unexpected(InstallError::write(list, link_refused_error()));
    }
    (void)fsops::create_directories(file_list_folder(install_folder));
    // Through a sibling, so a failed write (a full disk) never leaves a cut-off list behind: the old
    // list keeps naming what is installed until the new one is complete.
    const auto sibling = sibling_with_suffix(list, kNewSuffix);
    // On failure the partial sibling is removed; that removal's own result is dropped, so the
    // caller sees the write error.
    if (auto written = fsops::write_file(sibling, file_list_text(paths), fsops::FileMode::Regular);
        !written) {
        (void)fsops::remove_file(sibling);
        return std::unexpected(InstallError::write(list, written.error()));
    }
    // Reached only with a complete sibling. If the move fails, the sibling is removed and the
    // move's error is returned.
    if (auto moved = fsops::rename_replacing(sibling, list); !moved) {
        (void)fsops::remove_file(sibling);
        return std::unexpected(InstallError::write(list, moved.error()));
    }
    return {};
}

}  // namespace kavrel::bundle
