#pragma once

#include <windows.h>

#include <filesystem>
#include <vector>

namespace kavrel::bundle::fsops {

// The folders of a path that don't exist yet, deepest first, and the attributes of the first one
// up that does (INVALID_FILE_ATTRIBUTES when none does). Creating them from the back never creates
// a root or a network share, and each failure is the system's own.
struct MissingFolders {
    std::vector<std::filesystem::path> missing;
    DWORD existing_attributes = INVALID_FILE_ATTRIBUTES;
};

inline MissingFolders find_missing_folders(const std::filesystem::path& path) {
    MissingFolders found;
    std::filesystem::path current = path;
    while (!current.empty()) {
        found.existing_attributes = GetFileAttributesW(current.c_str());
        if (found.existing_attributes != INVALID_FILE_ATTRIBUTES) {
            break;
        }
        found.missing.push_back(current);
        std::filesystem::path parent = current.parent_path();
        if (parent == current) {
            break;
        }
        current = std::move(parent);
    }
    return found;
}

}  // namespace kavrel::bundle::fsops
