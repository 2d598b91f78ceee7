/*
 * Compares paths by splitting their text into name keys, and separately walks paths on disk to
 * find links. The comparisons all rest on the same splitting, so they agree on what a component
 * is. The link walks look up one growing prefix at a time, since a link higher up would be hidden
 * by looking at the full path alone.
 */
#include "kavrel-bundle/src/engine/path_compare.hpp"

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

std::vector<std::string> text_keys(std::string_view text) {
    std::vector<std::string> keys;
    if (!text.empty() && is_separator(text.front())) {
        keys.emplace_back("/");
    }
    std::size_t start = 0;
    // "/a//b/" yields "/", then the keys of "a" and "b": the empty stretches between, before and
    // after separators add nothing. The last pass leaves start beyond the size, which ends the
    // loop.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !is_separator(text[end])) {
            ++end;
        }
        if (end > start) {
            keys.push_back(fsops::name_key(text.substr(start, end - start)));
        }
        start = end + 1;
    }
    return keys;
}

}  // namespace

std::vector<std::string> path_keys(const std::filesystem::path& path) {
    return text_keys(path_to_utf8(path));
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_keys(a) == path_keys(b);
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto inner = path_keys(path);
    const auto outer = path_keys(folder);
    if (inner.size() < outer.size()) {
        return false;
    }
    // The size test above keeps this from reading past the end of inner. Whole keys are compared,
    // so "/apps/kavrel" is not within "/apps/kav".
    return std::equal(outer.begin(), outer.end(), inner.begin());
}

std::optional<std::string> relative_path_key(std::string_view text) {
    if (!safe_relative_path(text)) {
        return std::nullopt;
    }
    std::string key;
    for (const auto& part : text_keys(text)) {
        if (!key.empty()) {
            key += '/';
        }
        key += part;
    }
    return key;
}

bool passes_through_link(const std::filesystem::path& base, const std::filesystem::path& relative) {
    std::filesystem::path current = base;
    // For "a/b/c.txt" the loop looks at base/a and base/a/b; base itself is not tested.
    const std::filesystem::path parent = relative.parent_path();
    for (const auto& part : parent) {
        current /= part;
        const auto found = fsops::metadata(current);
        if (!found) {
            return false;
        }
        if (found->kind == fsops::EntryKind::Link) {
            return true;
        }
    }
    return false;
}

bool path_has_link(const std::filesystem::path& path) {
    std::filesystem::path current = path.root_path();
    for (const auto& part : path.relative_path()) {
        current /= part;
        // A failed lookup doesn't end this walk, unlike the one above; the remaining names are
        // still tried, including the last.
        const auto found = fsops::metadata(current);
        if (found && found->kind == fsops::EntryKind::Link) {
            return true;
        }
    }
    return false;
}

SystemError link_refused_error() {
    return SystemError::with_message(SystemError::Kind::PermissionDenied, "a folder on the way is a link");
}

}  // namespace kavrel::bundle
