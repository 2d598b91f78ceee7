/*
 * Replaces a file whole: the bytes go to a sibling in the target's own folder, which is then
 * renamed over the target. If that rename fails on an existing target and the caller permits it,
 * the target is renamed aside first, and its old content stays behind under kOldSuffix.
 * remove_leftovers later deletes such siblings, taking the names from the install folder's file
 * list, so both sides must build them with sibling_with_suffix.
 */
#include "kavrel-bundle/src/file_replacement.hpp"

#include <string>
#include <unordered_map>

#include "kavrel-bundle/src/file_list.hpp"
#include "kavrel-bundle/src/path_compare.hpp"
#include "kavrel-bundle/src/paths.hpp"

namespace kavrel::bundle {

namespace {

// A failed metadata query counts as no target, whatever the reason; write_file_replacing then
// reports its first rename's error.
bool target_exists_at(const std::filesystem::path& path) {
    return fsops::metadata(path).has_value();
}

}  // namespace

// The suffix follows the full name, extension included: "bin/a.dll" with "kavrel-old" gives
// "bin/a.dll.kavrel-old".
std::filesystem::path sibling_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
    std::string name = path_to_utf8(path.filename());
    name += '.';
    name += suffix;
    if (!path.has_filename()) {
        return path / path_from_utf8(name);
    }
    return path.parent_path() / path_from_utf8(name);
}

std::expected<void, InstallError> write_file_replacing(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes,
                                                       WhenInUse when_in_use, fsops::FileMode mode,
                                                       fsops::BackgroundRelease* release) {
    if (target.has_parent_path()) {
        if (auto created = fsops::create_directories(target.parent_path()); !created) {
            return std::unexpected(InstallError::write(target, created.error()));
        }
    }
    const auto fresh = sibling_with_suffix(target, kNewSuffix);
    if (auto written = fsops::write_file(fresh, bytes, mode); !written) {
        // A cut-off sibling is of no use to anyone and may hold the last free space.
        (void)fsops::remove_file(fresh);
        return std::unexpected(InstallError::write(target, written.error()));
    }
    auto first_move = fsops::rename_replacing(fresh, target, release);
    if (first_move) {
        return {};
    }
    // Asked only after the rename failed, to tell a target that blocks it from a rename that fails
    // for another reason.
    const bool target_exists = target_exists_at(target);
    if (when_in_use == WhenInUse::Refuse && target_exists) {
        (void)fsops::remove_file(fresh);
        return std::unexpected(InstallError::InUse{path_to_utf8(target)});
    }
    // With no target there is nothing to move aside: the first move's error is the real one.
    if (!target_exists) {
        (void)fsops::remove_file(fresh);
        return std::unexpected(InstallError::write(target, first_move.error()));
    }
    const auto aside = sibling_with_suffix(target, kOldSuffix);
    (void)fsops::remove_file(aside);
    if (auto moved_aside = fsops::rename_replacing(target, aside); !moved_aside) {
        (void)fsops::remove_file(fresh);
        return std::unexpected(InstallError::write(target, moved_aside.error()));
    }
    // Between these two renames nothing lies at the target's name, so a failure here has to move
    // the old file back.
    auto second_move = fsops::rename_replacing(fresh, target);
    if (second_move) {
        return {};
    }
    (void)fsops::rename_replacing(aside, target);
    (void)fsops::remove_file(fresh);
    return std::unexpected(InstallError::write(target, second_move.error()));
}

void remove_leftovers(const std::filesystem::path& install_folder) {
    // Most files share their folder with others: each folder is looked at once.
    std::unordered_map<std::string, bool> linked_folders;
    const auto remove_siblings = [&](const std::filesystem::path& relative) {
        // The first file of a folder decides for the rest: after "bin/a.dll", "bin/b.dll" finds
        // the key "bin" and reuses its answer. The false is only a placeholder until the check
        // below.
        const auto [seen, inserted] = linked_folders.try_emplace(path_to_utf8(relative.parent_path()), false);
        if (inserted) {
            seen->second = passes_through_link(install_folder, relative);
        }
        if (seen->second) {
            return;
        }
        const auto file = install_folder / relative;
        (void)fsops::remove_file(sibling_with_suffix(file, kOldSuffix));
        (void)fsops::remove_file(sibling_with_suffix(file, kNewSuffix));
    };
    for (const auto& listed : read_file_list(install_folder)) {
        // A line that fails the path rule is skipped, so the list can't direct a deletion outside
        // the install folder.
        if (const auto relative = safe_relative_path(listed)) {
            remove_siblings(*relative);
        }
    }
    // Handled by name, so its siblings are removed even when the list is empty.
    remove_siblings(path_from_utf8(kUninstallerName));
}

}  // namespace kavrel::bundle
