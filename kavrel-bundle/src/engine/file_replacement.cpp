#include "kavrel-bundle/src/engine/file_replacement.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"

namespace kavrel::bundle {

namespace {

bool target_exists_at(const std::filesystem::path& path) {
    return fsops::metadata(path).has_value();
}

// A moved-aside file may be the only copy of its target, when a replacement could neither finish
// nor move it back: then it is moved back, never deleted. It goes only once its target is there.
void restore_or_remove_aside(const std::filesystem::path& target, const std::filesystem::path& aside) {
    const auto found = fsops::metadata(target);
    if (found) {
        (void)fsops::remove_file(aside);
    } else if (found.error().kind() == SystemError::Kind::NotFound) {
        (void)fsops::rename_replacing(aside, target);
    }
}

}  // namespace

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
    const ByteView parts[] = {bytes};
    return write_file_replacing(target, parts, when_in_use, mode, release);
}

std::expected<void, InstallError> write_file_replacing(const std::filesystem::path& target,
                                                       std::span<const ByteView> parts, WhenInUse when_in_use,
                                                       fsops::FileMode mode,
                                                       fsops::BackgroundRelease* release) {
    if (target.has_parent_path()) {
        if (auto created = fsops::create_directories(target.parent_path()); !created) {
            return std::unexpected(InstallError::write(target, created.error()));
        }
    }
    return replace_file(target, parts, when_in_use, mode, release);
}

std::expected<WrittenInPlace, InstallError> write_new_file(const std::filesystem::path& target,
                                                           std::span<const ByteView> parts,
                                                           fsops::FileMode mode) {
    auto written = fsops::create_file_joined(target, parts, mode);
    if (written) {
        return WrittenInPlace::Yes;
    }
    // Some systems refuse a new file over a folder or a file about to go as access denied: whatever
    // is there, the replacing path deals with it.
    if (written.error().kind() == SystemError::Kind::AlreadyExists || target_exists_at(target)) {
        return WrittenInPlace::SomethingIsThere;
    }
    return std::unexpected(InstallError::write(target, written.error()));
}

std::expected<void, InstallError> replace_file(const std::filesystem::path& target,
                                               std::span<const ByteView> parts, WhenInUse when_in_use,
                                               fsops::FileMode mode, fsops::BackgroundRelease* release) {
    const auto fresh = sibling_with_suffix(target, kNewSuffix);
    if (auto written = fsops::write_file_joined(fresh, parts, mode); !written) {
        // A cut-off sibling is of no use to anyone and may hold the last free space.
        (void)fsops::remove_file(fresh);
        return std::unexpected(InstallError::write(target, written.error()));
    }
    auto first_move = fsops::rename_replacing(fresh, target, release);
    if (first_move) {
        return {};
    }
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
    auto second_move = fsops::rename_replacing(fresh, target);
    if (second_move) {
        return {};
    }
    // With the old content back in place the new one is of no use; otherwise the target is gone and
    // both siblings stay: the old one is moved back by the next run's leftover step.
    if (fsops::rename_replacing(aside, target)) {
        (void)fsops::remove_file(fresh);
    }
    return std::unexpected(InstallError::write(target, second_move.error()));
}

void remove_leftovers(const std::filesystem::path& install_folder) {
    // Most listed files left nothing behind, and each attempt to delete a sibling looks up its whole
    // path: each folder is looked at and listed once instead, and only the siblings found there are
    // deleted.
    struct Folder {
        bool linked = false;
        // The name keys of the leftover siblings in it; nothing when it couldn't be listed, and then
        // every sibling is tried.
        std::optional<std::unordered_set<std::string>> leftovers;
    };
    std::unordered_map<std::string, Folder> folders;
    // Names compare as the file system compares them: on Windows "X.KAVREL-OLD" is a sibling too.
    const std::string old_key = fsops::name_key(std::string(".") + std::string(kOldSuffix));
    const std::string new_key = fsops::name_key(std::string(".") + std::string(kNewSuffix));
    const auto look_at = [&](Folder& folder, const std::filesystem::path& relative) {
        folder.linked = passes_through_link(install_folder, relative);
        if (folder.linked) {
            return;
        }
        auto names = fsops::list_directory((install_folder / relative).parent_path());
        if (!names) {
            if (names.error().kind() == SystemError::Kind::NotFound) {
                folder.leftovers.emplace();  // no folder, no siblings
            }
            return;
        }
        folder.leftovers.emplace();
        for (const auto& name : *names) {
            auto key = fsops::name_key(name);
            if (key.ends_with(old_key) || key.ends_with(new_key)) {
                folder.leftovers->insert(std::move(key));
            }
        }
    };
    const auto remove_siblings = [&](const std::filesystem::path& relative) {
        const auto [seen, inserted] = folders.try_emplace(path_to_utf8(relative.parent_path()));
        if (inserted) {
            look_at(seen->second, relative);
        }
        const Folder& folder = seen->second;
        if (folder.linked) {
            return;
        }
        const auto file = install_folder / relative;
        const auto left_over = [&](const std::filesystem::path& sibling) {
            return !folder.leftovers ||
                   folder.leftovers->contains(fsops::name_key(path_to_utf8(sibling.filename())));
        };
        if (const auto aside = sibling_with_suffix(file, kOldSuffix); left_over(aside)) {
            restore_or_remove_aside(file, aside);
        }
        if (const auto fresh = sibling_with_suffix(file, kNewSuffix); left_over(fresh)) {
            (void)fsops::remove_file(fresh);
        }
    };
    for (const auto& listed : read_file_list(install_folder)) {
        if (const auto relative = safe_relative_path(listed)) {
            remove_siblings(*relative);
        }
    }
    remove_siblings(path_from_utf8(kUninstallerName));
}

}  // namespace kavrel::bundle
