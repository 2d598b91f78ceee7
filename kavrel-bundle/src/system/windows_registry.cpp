// WindowsSystem: the Uninstall registry entry. The values and the reading rules are portable
// (registry_values.hpp); here keys are opened and bytes moved.

#include <windows.h>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/system/registry_values.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"

namespace kavrel::bundle {

namespace {

// The first size tried for a value's data; larger data is read again at the size Windows reports.
constexpr DWORD kFirstReadSize = 2048;

struct Root {
    HKEY key;
    REGSAM view;  // added to every access mask
    Scope scope;
};

Root root_of(Scope scope) {
    return is_per_machine(scope) ? Root{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, scope}
                                 : Root{HKEY_CURRENT_USER, 0, scope};
}

class Key {
  public:
    Key() = default;
    ~Key() {
        if (key_ != nullptr) {
            RegCloseKey(key_);  // a failure to close changes nothing for the caller
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

std::wstring app_key_name(std::string_view id) {
    std::wstring name = wide_from_u16(kUninstallKey);
    name += L'\\';
    name += wide_from_utf8(id);
    return name;
}

std::expected<RegistryData, std::uint32_t> read_value(HKEY key, std::u16string_view name) {
    const std::wstring wide_name = wide_from_u16(name);
    RegistryData data;
    data.bytes.resize(kFirstReadSize);
    while (true) {
        DWORD kind = 0;
        DWORD size = static_cast<DWORD>(data.bytes.size());
        const LSTATUS status =
            RegQueryValueExW(key, wide_name.c_str(), nullptr, &kind, data.bytes.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.bytes.resize(size);
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return std::unexpected(static_cast<std::uint32_t>(status));
        }
        if (kind > kMaxRegistryKind) {
            return std::unexpected(kErrorBadFileType);
        }
        data.kind = kind;
        data.bytes.resize(size);
        return data;
    }
}

std::expected<void, SystemError> write_value(HKEY key, const NamedRegistryData& value) {
    const std::wstring name = wide_from_u16(value.name);
    const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, value.data.kind, value.data.bytes.data(),
                                          static_cast<DWORD>(value.data.bytes.size()));
    if (status != ERROR_SUCCESS) {
        return std::unexpected(windows_error(static_cast<std::uint32_t>(status)));
    }
    return {};
}

std::optional<UninstallEntry> read_entry(std::string_view id, Root root) {
    Key key;
    if (RegOpenKeyExW(root.key, app_key_name(id).c_str(), 0, KEY_READ | root.view, key.out()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return read_entry_values(id, root.scope,
                             [&key](std::u16string_view name) { return read_value(key.get(), name); });
}

}  // namespace

std::expected<void, SystemError> WindowsSystem::write_uninstall_entry(const UninstallEntry& entry) const {
    const Root root = root_of(scope_of(entry.per_machine));
    Key key;
    const LSTATUS status =
        RegCreateKeyExW(root.key, app_key_name(entry.id).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | root.view, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(windows_error(static_cast<std::uint32_t>(status)));
    }
    // Values this entry doesn't write (an earlier "Publisher", other software's) stay as they are.
    for (const auto& value : uninstall_entry_values(entry)) {
        if (auto written = write_value(key.get(), value); !written) {
            return written;
        }
    }
    return {};
}

std::expected<void, SystemError> WindowsSystem::delete_uninstall_entry(std::string_view id,
                                                                       Scope scope) const {
    // An empty subkey name would make RegDeleteTreeW empty the Uninstall key of every app, and a
    // "\" would reach below another key: such an id has no key of its own to delete.
    if (!is_own_key_name(id)) {
        return {};
    }
    const Root root = root_of(scope);
    Key parent;
    LSTATUS status = RegOpenKeyExW(root.key, wide_from_u16(kUninstallKey).c_str(), 0,
                                   KEY_READ | KEY_WRITE | root.view, parent.out());
    if (status == ERROR_SUCCESS) {
        status = RegDeleteTreeW(parent.get(), wide_from_utf8(id).c_str());
    }
    if (status == ERROR_SUCCESS) {
        return {};
    }
    const SystemError error = windows_error(static_cast<std::uint32_t>(status));
    if (error.kind() == SystemError::Kind::NotFound) {
        return {};
    }
    return std::unexpected(error);
}

std::optional<UninstallEntry> WindowsSystem::read_uninstall_entry_in(std::string_view id, Scope scope) const {
    return read_entry(id, root_of(scope));
}

}  // namespace kavrel::bundle
