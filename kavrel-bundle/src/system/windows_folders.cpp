/*
 * Maps a scope or an application-data choice to one known folder, asked of the injected source on
 * each call, and appends a fixed tail for the user's programs and Start menu folders. Nothing is
 * checked or created on disk here, so a result may name a folder that does not exist. A known
 * folder that can't be read comes back as nothing, with no fallback to another.
 */
#include "kavrel-bundle/src/system/windows_folders.hpp"

namespace kavrel::bundle {

namespace {

constexpr std::u16string_view kStartMenuPrograms = u"Microsoft\\Windows\\Start Menu\\Programs";

// Stops on a missing base: joining the tail to empty text would give "\Programs", a path on the
// current drive's root.
std::optional<std::u16string> joined(std::optional<std::u16string> base, std::u16string_view tail) {
    if (!base) {
        return std::nullopt;
    }
    return join_windows_path(*base, tail);
}

}  // namespace

std::u16string join_windows_path(std::u16string_view base, std::u16string_view tail) {
    std::u16string path(base);
    if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) {
        path += u'\\';
    }
    path += tail;
    return path;
}

std::u16string without_trailing_separators(std::u16string_view folder) {
    const auto is_separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // "C:\" and "\" keep theirs: without it the one is a drive's current folder, the other nothing.
    const std::size_t keep = folder.size() >= 2 && folder[1] == u':' ? 3 : 1;
    // The size test comes first, so back() is never called on empty text. "C:\\" shrinks from four
    // characters to three and stays "C:\".
    while (folder.size() > keep && is_separator(folder.back())) {
        folder.remove_suffix(1);
    }
    return std::u16string(folder);
}

std::optional<std::u16string> programs_folder(Scope scope, const WindowsFolderSources& sources) {
    if (is_per_machine(scope)) {
        return sources.known_folder(KnownFolder::ProgramFiles);
    }
    return joined(sources.known_folder(KnownFolder::LocalAppData), u"Programs");
}

std::optional<std::u16string> start_menu_folder(Scope scope, const WindowsFolderSources& sources) {
    if (is_per_machine(scope)) {
        return sources.known_folder(KnownFolder::CommonPrograms);
    }
    return joined(sources.known_folder(KnownFolder::RoamingAppData), kStartMenuPrograms);
}

std::optional<std::u16string> desktop_folder(Scope scope, const WindowsFolderSources& sources) {
    if (is_per_machine(scope)) {
        return sources.known_folder(KnownFolder::PublicDesktop);
    }
    return sources.known_folder(KnownFolder::Desktop);
}

std::optional<std::u16string> app_data_folder(AppDataFolder folder, const WindowsFolderSources& sources) {
    // Any value other than Local selects the roaming folder.
    return sources.known_folder(folder == AppDataFolder::Local ? KnownFolder::LocalAppData
                                                               : KnownFolder::RoamingAppData);
}

}  // namespace kavrel::bundle
