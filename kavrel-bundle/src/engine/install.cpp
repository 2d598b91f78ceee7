#include "kavrel-bundle/src/engine/install.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/windows_names.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/new_file_writers.hpp"
#include "kavrel-bundle/src/engine/path_compare.hpp"
#include "kavrel-bundle/src/engine/unchanged_files.hpp"
#include "kavrel-bundle/src/format/app_paths.hpp"
#include "kavrel-bundle/src/format/pe_signature.hpp"
#include "kavrel-bundle/src/fsops/background_release.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/folder_security.hpp"
#include "kavrel-bundle/src/system/shortcut_target.hpp"

namespace kavrel::bundle {

// The names a bundle may not hold are the ones the install writes itself.
static_assert(kUninstallerName == kReservedUninstallerName);
static_assert(kFileListFolder == kReservedListFolderName);

namespace {

// Folders made for everyone below the programs folder inherit its protection. Anywhere else (a
// new folder at a drive's root, say) they would inherit permissions that let every user replace
// what an administrator will run, so each folder made there gets its own.
fsops::Result create_install_folder(const SystemInterface& system, const std::filesystem::path& folder,
                                    bool per_machine) {
    if (!per_machine || inherits_programs_protection(system, folder)) {
        return fsops::create_directories(folder);
    }
    return create_directories_for_everyone(folder);
}

constexpr std::string_view kNoProgram = "the bundle doesn't hold the app's program";
constexpr std::string_view kPathLeaves = "an entry's path leaves the install folder";

void report(const InstallProgress& progress, float fraction, Step step) {
    if (progress) {
        progress(fraction, step);
    }
}

// Lets a map keyed by strings be asked with a view, without making a string of it.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The comparison key of each app file, in archive order (nothing for a path that fails the path
// rule). Where a key is the path as stored (always on the host, for a plain path), it is a view into
// the path itself; the others lie back to back in one block. A bundle may hold 20,000 files: a string
// apiece would cost more than every other record of the install.
class AppFileKeys {
  public:
    explicit AppFileKeys(const std::vector<AppFile>& files) {
        keys_.reserve(files.size());
        struct InText {
            std::size_t index, offset, size;
        };
        std::vector<InText> in_text;
        for (const AppFile& file : files) {
            const auto key = relative_path_key(file.path);
            if (!key) {
                keys_.emplace_back();
            } else if (*key == file.path) {
                keys_.emplace_back(file.path);
            } else {
                in_text.push_back({keys_.size(), text_.size(), key->size()});
                text_ += *key;
                keys_.emplace_back(std::string_view());  // pointed into text_ below
            }
        }
        // The block no longer grows: point into it.
        for (const InText& key : in_text) {
            keys_[key.index] = std::string_view(text_).substr(key.offset, key.size);
        }
    }
    AppFileKeys(const AppFileKeys&) = delete;
    AppFileKeys& operator=(const AppFileKeys&) = delete;

    std::size_t size() const { return keys_.size(); }
    const std::optional<std::string_view>& operator[](std::size_t index) const { return keys_[index]; }
    auto begin() const { return keys_.begin(); }
    auto end() const { return keys_.end(); }

  private:
    std::string text_;
    std::vector<std::optional<std::string_view>> keys_;
};

// The files of the earlier installation by comparison key, and the keys of the new bundle: a listed
// file is stale when the new bundle has no file of the same key.
struct Lists {
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> old_by_key;  // key -> the line
    // The new bundle's keys, sorted (views into AppFileKeys); a sorted block is a fraction of a set.
    std::vector<std::string_view> new_keys;
    // Keys that more than one app file of the new bundle has.
    std::unordered_set<std::string_view> repeated_keys;
    // Stale files that could only be moved aside, or are still there in some form. They stay listed,
    // so the next run removes their "kavrel-old" sibling and an uninstall does too; otherwise nothing
    // would ever name them again.
    std::vector<std::string> moved_aside;
    // The keys of the stale files moved aside to make way for a folder.
    std::unordered_set<std::string> moved_for_folders;
    // Folders on the way already seen to be real folders in this run, by key; spares a look per file.
    std::unordered_set<std::string> known_folders;

    bool is_new(std::string_view key) const { return std::ranges::binary_search(new_keys, key); }
    bool is_stale(std::string_view key) const { return old_by_key.contains(key) && !is_new(key); }
};

std::optional<std::size_t> program_file_index(const std::vector<AppFile>& files, std::string_view exe) {
    const std::string wanted = windows_path_key(exe);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (windows_path_key(files[i].path) == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

// Removes the empty folders from `folder` up to and including `last`.
void remove_empty_folders_up_to(std::filesystem::path folder, const std::filesystem::path& last) {
    while (is_within(folder, last)) {
        if (!fsops::remove_empty_directory(folder)) {
            return;
        }
        if (same_path(folder, last)) {
            return;
        }
        folder = folder.parent_path();
    }
}

// What the folders on the way to one new file came to.
struct Way {
    std::string prefix_key;      // the folder part of the file's key
    bool folders_ready = false;  // every folder on the way is known to be a real folder
};

// Makes way for one new file, up to its folder. A folder on the way must not be a link. A stale listed
// file where the new file needs a folder (old "a", new "a/b") is deleted, or moved aside when that
// fails.
std::expected<Way, InstallError> clear_folders_on_the_way(const std::filesystem::path& folder,
                                                          const std::filesystem::path& relative,
                                                          Lists& lists) {
    Way way;
    way.folders_ready = true;
    std::filesystem::path current = folder;
    for (const auto& part : relative.parent_path()) {
        current /= part;
        if (!way.prefix_key.empty()) {
            way.prefix_key += '/';
        }
        way.prefix_key += fsops::name_key(path_to_utf8(part));
        if (!way.folders_ready) {
            continue;
        }
        if (lists.known_folders.contains(way.prefix_key)) {
            continue;
        }
        way.folders_ready = false;
        const auto found = fsops::metadata(current);
        if (!found) {
            continue;
        }
        if (found->kind == fsops::EntryKind::Directory) {
            lists.known_folders.insert(way.prefix_key);
            way.folders_ready = true;
            continue;
        }
        if (found->kind == fsops::EntryKind::Link) {
            return std::unexpected(InstallError::write(folder / relative, link_refused_error()));
        }
        if (found->kind == fsops::EntryKind::File && lists.is_stale(way.prefix_key)) {
            if (!fsops::remove_file(current) &&
                fsops::rename_replacing(current, sibling_with_suffix(current, kOldSuffix))) {
                lists.moved_aside.push_back(lists.old_by_key.at(way.prefix_key));
                lists.moved_for_folders.insert(way.prefix_key);
            }
        }
    }
    return way;
}

// Makes way for one new file at its own name: a folder where the new file goes (old "a/b", new "a")
// loses its stale listed files and empty folders. Whatever is still in the way then fails the write.
// Yields what is at the target afterwards.
std::expected<std::optional<fsops::Metadata>, InstallError> clear_target(
    const std::filesystem::path& folder, const std::filesystem::path& relative, const Way& way,
    Lists& lists) {
    const auto target = folder / relative;
    auto found = fsops::metadata(target);
    if (!found) {
        return std::nullopt;
    }
    if (found->kind != fsops::EntryKind::Directory) {
        return *found;
    }
    std::string target_key = way.prefix_key.empty() ? "" : way.prefix_key + '/';
    target_key += fsops::name_key(path_to_utf8(relative.filename()));
    const std::string inside = target_key + '/';
    for (const auto& [key, line] : lists.old_by_key) {
        if (!key.starts_with(inside) || lists.is_new(key)) {
            continue;
        }
        const auto stale = safe_relative_path(line);
        if (!stale || passes_through_link(folder, *stale)) {
            continue;
        }
        const auto file = folder / *stale;
        (void)fsops::remove_file(file);
        (void)fsops::remove_file(sibling_with_suffix(file, kOldSuffix));
        remove_empty_folders_up_to(file.parent_path(), target);
    }
    if (const auto still = fsops::metadata(target); still && still->kind == fsops::EntryKind::Directory) {
        return std::unexpected(
            InstallError::write(target, SystemError::with_message(SystemError::Kind::AlreadyExists,
                                                                  "a folder of that name is in the way")));
    }
    return std::nullopt;
}

bool is_file_here(const std::filesystem::path& path) {
    const auto found = fsops::metadata(path);
    return found && found->kind != fsops::EntryKind::Directory;
}

// Deletes a listed file that the new bundle lacks, or moves it aside when it can't be deleted (a
// program still running). Only a file or a link is touched: a folder of that name now belongs to the
// new installation. True when something of it is still there, the file or its "kavrel-old" sibling
// (one an earlier run moved aside and that is still held): it must stay listed, or nothing would
// ever remove it.
bool drop_stale_file(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    if (passes_through_link(folder, relative)) {
        return false;
    }
    const auto file = folder / relative;
    const auto aside = sibling_with_suffix(file, kOldSuffix);
    if (is_file_here(file)) {
        if (fsops::remove_file(file)) {
            // A folder it leaves empty goes too, or the next uninstall could not remove the install
            // folder.
            if (relative.has_parent_path()) {
                remove_empty_folders_up_to(file.parent_path(), folder / *relative.begin());
            }
        } else {
            (void)fsops::rename_replacing(file, aside);
        }
    }
    return is_file_here(file) || is_file_here(aside);
}

// Which app files may already be in place: only a file the earlier installation listed can be
// unchanged, and the program is always written, so that it gets its mode. Replacing an unchanged file
// would cost a full write and, on some file systems, a flush forced by the rename.
std::vector<UnchangedFiles::Candidate> unchanged_candidates(const AppFileKeys& keys,
                                                            std::string_view program_key,
                                                            const Lists& lists) {
    using Candidate = UnchangedFiles::Candidate;
    std::vector<Candidate> candidates(keys.size(), Candidate::No);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        if (!key || *key == program_key || !lists.old_by_key.contains(*key)) {
            continue;
        }
        candidates[i] = lists.repeated_keys.contains(*key) ? Candidate::WhenReached : Candidate::ReadAhead;
    }
    return candidates;
}

// At most this many writes wait to be taken back; it bounds how far the loop runs ahead, and so how
// many later files may still be written after one fails.
constexpr std::size_t kMostHandedOver = 64;

// Which app files may be written by the writer threads, away from archive order: files the earlier
// installation doesn't have, whose path no other file of the bundle shares, and none of whose folders
// is named like a file of the bundle or of the earlier installation. Of two files where one lies in
// the other's way ("a" and "a/b"), the inner one is never handed over, and it is placed after every
// write handed over before it: so the first of them is written by then, as in archive order.
std::vector<bool> may_hand_over(const AppFileKeys& keys, const Lists& lists) {
    std::vector<bool> answers(keys.size(), false);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        if (!key || lists.old_by_key.contains(*key) || lists.repeated_keys.contains(*key)) {
            continue;
        }
        bool clear = true;
        for (auto slash = key->find('/'); clear && slash != std::string_view::npos;
             slash = key->find('/', slash + 1)) {
            const auto way = key->substr(0, slash);
            clear = !lists.is_new(way) && !lists.old_by_key.contains(way);
        }
        answers[i] = clear;
    }
    return answers;
}

// The program bytes as "Uninstall.exe" starts with them. A signed setup file's security entry
// points at its certificate table behind the bundle, which the uninstaller doesn't carry: the entry
// is cleared, or it would point past the uninstaller's end. Three parts, without a copy.
struct UnsignedProgram {
    explicit UnsignedProgram(ByteView program) {
        const auto table = certificate_table(program);
        if (!table || table->offset < program.size()) {
            parts = {program, {}, {}};
            return;
        }
        parts = {program.first(table->entry_offset), kNoEntry,
                 program.subspan(table->entry_offset + kNoEntry.size())};
    }
    static constexpr std::array<std::uint8_t, 8> kNoEntry{};
    std::array<ByteView, 3> parts;
};

}  // namespace

bool inherits_programs_protection(const SystemInterface& system, const std::filesystem::path& folder) {
    const auto programs = protected_programs_folder(system);
    return programs && is_within(fsops::full_path(folder), fsops::full_path(*programs));
}

std::expected<void, InstallError> add_shortcut(const InstallContext& context,
                                               const std::optional<std::filesystem::path>& folder) {
    if (!folder) {
        return {};
    }
    const auto shortcut = shortcut_path(*folder, context.manifest.name);
    // Everyone's shortcut is written with an administrator's rights: never through a link or a
    // junction to a place of someone else's choosing.
    if (is_per_machine(context.scope) && path_has_link(shortcut)) {
        return std::unexpected(InstallError::write(shortcut, link_refused_error()));
    }
    if (auto created = context.system.create_shortcut(shortcut, context.program, context.description);
        !created) {
        return std::unexpected(InstallError::write(shortcut, created.error()));
    }
    return {};
}

namespace {

// After a rename: the shortcuts of the registered name that start a program of this folder go. Its
// program is the earlier one, which the update removed, and no uninstall knows them by the new name.
void remove_renamed_shortcuts(const SystemInterface& system, const Manifest& manifest,
                              const std::filesystem::path& folder) {
    const auto entry = system.read_uninstall_entry(manifest.id);
    // The registered name names a file beside the shortcut folder's others, or nothing here.
    if (!entry || !same_path(fsops::full_path(entry->install_location), folder) ||
        entry->name.find_first_of("/\\") != std::string::npos || !safe_relative_path(entry->name) ||
        fsops::name_key(entry->name) == fsops::name_key(manifest.name)) {
        return;
    }
    const Scope scope = scope_of(entry->per_machine);
    for (const auto& shortcuts : {system.start_menu_dir(scope), system.desktop_dir(scope)}) {
        if (!shortcuts) {
            continue;
        }
        const auto shortcut = shortcut_path(*shortcuts, entry->name);
        if (!may_be_our_shortcut(shortcut, scope)) {
            continue;
        }
        if (const auto target = shortcut_target(shortcut);
            target && is_within(fsops::full_path(*target), folder)) {
            (void)fsops::remove_file(shortcut);
        }
    }
}

}  // namespace

std::expected<UninstallEntry, InstallError> install(const SystemInterface& system, const Bundle& bundle,
                                                    ByteView program_bytes, const InstallOptions& options,
                                                    const InstallProgress& progress) {
    const Manifest& manifest = bundle.manifest;

    report(progress, 0.0f, Step::GettingReady);
    if (!options.folder.is_absolute()) {
        return std::unexpected(InstallError::Folder{"the folder must be a full path"});
    }
    // One form of the folder for everything below, the registered location included: compared as
    // text, "Program Files\..\Demo" would pass for a folder inside the programs folder.
    const std::filesystem::path folder = fsops::full_path(options.folder);
    // The manifest's program must be one of the files about to be installed, or the registry entry
    // and the shortcuts would point at nothing. It is found as Windows compares names, on every
    // build, and goes by the file's own name: what the packer accepts installs alike on both.
    const AppFileKeys keys(bundle.files);
    const auto program_index = program_file_index(bundle.files, manifest.exe);
    if (!program_index || !keys[*program_index]) {
        return std::unexpected(InstallError::damaged(kNoProgram));
    }
    const std::string_view program_key = *keys[*program_index];
    const auto program_relative = safe_relative_path(bundle.files[*program_index].path);
    if (!program_relative) {
        return std::unexpected(InstallError::damaged(kNoProgram));
    }
    const auto program = folder / *program_relative;
    if (!options.update && system.is_file_in_use(program)) {
        return std::unexpected(InstallError::Open{manifest.name});
    }

    if (auto created = create_install_folder(system, folder, options.per_machine); !created) {
        return std::unexpected(InstallError::Folder{path_to_utf8(folder) + ": " + created.error().display()});
    }
    remove_leftovers(folder);

    Lists lists;
    const auto old_list = read_file_list(folder);
    for (const auto& line : old_list) {
        if (auto key = relative_path_key(line)) {
            lists.old_by_key.emplace(std::move(*key), line);
        }
    }
    std::uint64_t total = 0;
    lists.new_keys.reserve(keys.size());
    for (std::size_t i = 0; i < bundle.files.size(); ++i) {
        total += bundle.files[i].data.size();
        if (const auto& key = keys[i]) {
            lists.new_keys.push_back(*key);
        }
    }
    std::ranges::sort(lists.new_keys);
    for (auto same = lists.new_keys.begin();
         (same = std::adjacent_find(same, lists.new_keys.end())) != lists.new_keys.end(); ++same) {
        lists.repeated_keys.insert(*same);
    }
    const std::uint64_t divisor = total == 0 ? 1 : total;

    // Replaced files are let go of in the background; this waits for that before returning.
    fsops::BackgroundRelease released;
    UnchangedFiles unchanged_files(folder, bundle.files, unchanged_candidates(keys, program_key, lists));

    const WhenInUse when_in_use = options.update ? WhenInUse::MoveAside : WhenInUse::Refuse;
    // Views into the app files' paths and the moved-aside lines, which outlive the list's writing.
    std::vector<std::string_view> new_list;
    new_list.reserve(bundle.files.size());
    std::uint64_t done = 0;
    const auto report_written = [&](std::size_t index) {
        done += bundle.files[index].data.size();
        report(progress, 0.05f + 0.8f * static_cast<float>(done) / static_cast<float>(divisor),
               Step::CopyingFiles);
    };
    const auto mode_of = [&](std::size_t index) {
        return keys[index] == program_key ? fsops::FileMode::Executable : fsops::FileMode::Regular;
    };
    // A file that can't simply be written under its own name: whatever is at the target makes way
    // (or stops the install), then it is replaced through its sibling, or left alone when unchanged.
    const auto place_replacing = [&](std::size_t index, const std::filesystem::path& relative,
                                     const Way& way) -> std::expected<void, InstallError> {
        const auto target = folder / relative;
        auto found = clear_target(folder, relative, way, lists);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (unchanged_files.holds_content(index, target, *found)) {
            // Left alone, but a file in use stops a plain install all the same, as its rename would.
            if (when_in_use == WhenInUse::Refuse && fsops::is_in_use(target)) {
                return std::unexpected(InstallError::InUse{path_to_utf8(target)});
            }
            return {};
        }
        const ByteView parts[] = {bundle.files[index].data};
        return replace_file(target, parts, when_in_use, mode_of(index), &released);
    };

    const NewFileWriterPolicy policy = new_file_writer_policy();
    const auto handed_over_files = may_hand_over(keys, lists);
    const auto to_hand_over = static_cast<std::size_t>(std::ranges::count(handed_over_files, true));
    // Joined before anything else of this call goes: the writes read the bundle's bytes.
    std::optional<NewFileWriters> writers;
    if (policy.threads > 0 && to_hand_over > 0 && to_hand_over >= policy.min_files) {
        writers.emplace(policy.threads);
    }
    // The writes handed over and not yet taken back, oldest first.
    struct HandedOver {
        std::size_t index;
        std::filesystem::path relative;
        Way way;
    };
    std::deque<HandedOver> handed_over;
    // Takes back the oldest write in archive order: its progress, or its replacing path when
    // something was at the target after all.
    const auto settle_oldest = [&]() -> std::expected<void, InstallError> {
        const HandedOver next = std::move(handed_over.front());
        handed_over.pop_front();
        auto written = writers->take_oldest();
        if (!written) {
            return std::unexpected(std::move(written.error()));
        }
        if (*written == WrittenInPlace::SomethingIsThere) {
            if (auto placed = place_replacing(next.index, next.relative, next.way); !placed) {
                return placed;
            }
        }
        report_written(next.index);
        return {};
    };
    const auto settle_all = [&]() -> std::expected<void, InstallError> {
        while (!handed_over.empty()) {
            if (auto settled = settle_oldest(); !settled) {
                return settled;
            }
        }
        return {};
    };
    // A failure of this file counts only when every file before it was written: otherwise the first
    // of those that failed is the one reported, as it would have stopped the install first.
    const auto fail = [&](InstallError error) -> std::unexpected<InstallError> {
        if (auto settled = settle_all(); !settled) {
            return std::unexpected(std::move(settled.error()));
        }
        return std::unexpected(std::move(error));
    };

    for (std::size_t index = 0; index < bundle.files.size(); ++index) {
        const auto& file = bundle.files[index];
        if (writers) {
            while (!handed_over.empty() &&
                   (writers->oldest_answered() || handed_over.size() >= kMostHandedOver)) {
                if (auto settled = settle_oldest(); !settled) {
                    return std::unexpected(std::move(settled.error()));
                }
            }
            // A write failed: hand over nothing more, and report the first failure in order.
            if (writers->failed()) {
                if (auto settled = settle_all(); !settled) {
                    return std::unexpected(std::move(settled.error()));
                }
            }
        }
        const bool hand_over = writers && handed_over_files[index];
        if (!hand_over) {
            // Everything before this file is written before it is looked at.
            if (auto settled = settle_all(); !settled) {
                return std::unexpected(std::move(settled.error()));
            }
        }
        const auto relative = safe_relative_path(file.path);
        if (!relative) {
            return fail(InstallError::damaged(kPathLeaves));
        }
        auto way = clear_folders_on_the_way(folder, *relative, lists);
        if (!way) {
            return fail(std::move(way.error()));
        }
        const auto target = folder / *relative;
        if (!way->folders_ready) {
            // Not remembered as known: the next file through here looks once that it is a real folder.
            if (auto created = fsops::create_directories(target.parent_path()); !created) {
                return fail(InstallError::write(target, created.error()));
            }
        }
        new_list.push_back(file.path);
        if (hand_over) {
            writers->hand_over(target, file.data, mode_of(index));
            handed_over.push_back({index, *relative, std::move(*way)});
            continue;
        }
        bool in_place = false;
        if (!keys[index] || !lists.old_by_key.contains(*keys[index])) {
            // Not a file of the earlier installation: most likely nothing is there, and then it is
            // written under its own name, as no earlier file can be lost by that.
            const ByteView parts[] = {file.data};
            auto written = write_new_file(target, parts, mode_of(index));
            if (!written) {
                return std::unexpected(std::move(written.error()));
            }
            in_place = *written == WrittenInPlace::Yes;
        }
        if (!in_place) {
            if (auto placed = place_replacing(index, *relative, *way); !placed) {
                return std::unexpected(std::move(placed.error()));
            }
        }
        report_written(index);
    }
    if (auto settled = settle_all(); !settled) {
        return std::unexpected(std::move(settled.error()));
    }
    writers.reset();

    for (const auto& line : old_list) {
        const auto key = relative_path_key(line);
        if (!key || lists.is_new(*key) || lists.moved_for_folders.contains(*key)) {
            continue;
        }
        if (drop_stale_file(folder, *safe_relative_path(line))) {
            lists.moved_aside.push_back(line);
        }
    }

    // The program bytes, the small stored archive and its trailer go straight to the file.
    const StoredBundle uninstaller_archive = store_bundle(uninstaller_bundle(bundle));
    const UnsignedProgram program_parts(program_bytes);
    const ByteView uninstaller_parts[] = {program_parts.parts[0], program_parts.parts[1],
                                          program_parts.parts[2], uninstaller_archive.archive,
                                          uninstaller_archive.trailer};
    const auto uninstaller = folder / path_from_utf8(kUninstallerName);
    auto uninstaller_in_place = write_new_file(uninstaller, uninstaller_parts, fsops::FileMode::Executable);
    if (!uninstaller_in_place) {
        return std::unexpected(std::move(uninstaller_in_place.error()));
    }
    if (*uninstaller_in_place == WrittenInPlace::SomethingIsThere) {
        if (auto written = replace_file(uninstaller, uninstaller_parts, WhenInUse::MoveAside,
                                        fsops::FileMode::Executable, &released);
            !written) {
            return std::unexpected(std::move(written.error()));
        }
    }
    new_list.insert(new_list.end(), lists.moved_aside.begin(), lists.moved_aside.end());
    if (auto written = write_file_list(folder, new_list); !written) {
        return std::unexpected(std::move(written.error()));
    }

    report(progress, 0.9f, Step::AddingShortcuts);
    remove_renamed_shortcuts(system, manifest, folder);
    const Scope scope = scope_of(options.per_machine);
    const InstallContext context{system, manifest, program, manifest.tagline.value_or(manifest.name), scope};
    if (options.start_menu) {
        if (auto added = add_shortcut(context, system.start_menu_dir(scope)); !added) {
            return std::unexpected(std::move(added.error()));
        }
    }
    if (options.desktop) {
        if (auto added = add_shortcut(context, system.desktop_dir(scope)); !added) {
            return std::unexpected(std::move(added.error()));
        }
    }

    report(progress, 0.95f, Step::FinishingUp);
    UninstallEntry entry;
    entry.id = manifest.id;
    entry.name = manifest.name;
    entry.version = manifest.version;
    entry.install_location = folder;
    entry.exe = program;
    entry.uninstaller = uninstaller;
    entry.publisher = manifest.publisher;
    entry.homepage = manifest.homepage;
    entry.estimated_size_kib = estimated_size_kib(total);
    entry.per_machine = options.per_machine;
    if (auto written = system.write_uninstall_entry(entry); !written) {
        return std::unexpected(InstallError::registry(written.error()));
    }
    report(progress, 1.0f, Step::FinishingUp);
    return entry;
}

}  // namespace kavrel::bundle
