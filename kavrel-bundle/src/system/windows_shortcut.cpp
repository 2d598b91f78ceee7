// WindowsSystem: shortcut files, written by our own shell-link encoder.

#include <windows.h>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/shell_link.hpp"
#include "kavrel-bundle/src/system/shortcut_target.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"

namespace kavrel::bundle {

namespace {

// The writer's failures: "io:" and the text of the error beneath.
SystemError io_error(const SystemError& cause) {
    return SystemError::with_message(SystemError::Kind::Other, "io:" + cause.display());
}

std::unexpected<SystemError> io_failure(const SystemError& cause) {
    return std::unexpected(io_error(cause));
}

// The target's full path, in the form a shell link names it (no "\\?\" prefix).
std::expected<std::wstring, SystemError> full_path(const std::filesystem::path& target) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    while (true) {
        const DWORD length =
            GetFullPathNameW(target.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) {
            return std::unexpected(last_windows_error());
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);
    }
    constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
    if (buffer.starts_with(kLongPrefix) && buffer.size() > 6 && buffer[5] == L':') {
        buffer.erase(0, kLongPrefix.size());
    }
    return buffer;
}

}  // namespace

std::expected<void, SystemError> WindowsSystem::create_shortcut(const std::filesystem::path& shortcut,
                                                                const std::filesystem::path& target,
                                                                std::string_view description) const {
    // The folder comes first, so a failure with the target below can leave it behind, empty.
    if (shortcut.has_parent_path()) {
        if (auto made = fsops::create_directories(shortcut.parent_path()); !made) {
            return made;
        }
    }
    // The target must exist: its size is recorded and its full path resolved.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) {
        return io_failure(last_windows_error());
    }
    const auto path = full_path(target);
    if (!path) {
        return io_failure(path.error());
    }
    const std::u16string path_text = u16_from_wide(*path);
    const auto bytes =
        encode_shell_link({path_text, data.nFileSizeLow, kFileAttributeNormal}, utf16_from_utf8(description));
    if (!bytes) {
        return io_failure(SystemError::with_message(SystemError::Kind::Other,
                                                    "the target's path can't be named in a shortcut"));
    }
    if (auto written = fsops::write_file(shortcut, *bytes, fsops::FileMode::Regular); !written) {
        return io_failure(written.error());
    }
    return {};
}

std::optional<std::filesystem::path> shortcut_target(const std::filesystem::path& shortcut) {
    const auto bytes = fsops::read_file(shortcut);
    if (!bytes) {
        return std::nullopt;
    }
    const auto name = shell_link_icon_location(bytes->view());
    if (!name) {
        return std::nullopt;
    }
    return path_from_utf16(*name);
}

}  // namespace kavrel::bundle
