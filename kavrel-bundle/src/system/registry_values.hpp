#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/system/system_interface.hpp"

// The Uninstall registry entry in its registry form: raw value data as Windows stores it, the
// entry's values in the order they are written, and the rules that read an entry back. Portable:
// only opening keys and moving bytes needs Windows.
namespace kavrel::bundle {

// Registry value kinds (REG_*).
enum class RegistryKind : std::uint32_t {
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    Link = 6,
    MultiSz = 7,
    Qword = 11,
};
// Kinds above REG_QWORD are refused when read.
inline constexpr std::uint32_t kMaxRegistryKind = 11;

// One value's data and kind, as RegQueryValueExW yields them and RegSetValueExW takes them.
struct RegistryData {
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RegistryData&) const = default;
};

// REG_SZ: the text in UTF-16 little-endian and one NUL, 2 x (characters + 1) bytes.
RegistryData registry_text(std::u16string_view text);
// REG_DWORD: 4 bytes, little-endian.
RegistryData registry_number(std::uint32_t value);

// A value read as UTF-8 text. REG_SZ, REG_EXPAND_SZ (not expanded) and REG_MULTI_SZ are UTF-16
// little-endian (an odd last byte is ignored, invalid UTF-16 becomes U+FFFD, NULs at the end are
// dropped, and inside a REG_MULTI_SZ each NUL becomes "\n"). Any other kind: ERROR_BAD_FILE_TYPE.
std::expected<std::string, std::uint32_t> registry_data_text(const RegistryData& data);
// A value read as a number: REG_DWORD or REG_DWORD_BIG_ENDIAN of exactly 4 bytes; another size is
// ERROR_INVALID_DATA, another kind ERROR_BAD_FILE_TYPE.
std::expected<std::uint32_t, std::uint32_t> registry_data_number(const RegistryData& data);

// The key that holds every app's entry, below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kUninstallKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// "EstimatedSize": the size in KiB, or 4294967295 when it is that much or more.
std::uint32_t estimated_size_value(std::uint64_t kib);

struct NamedRegistryData {
    std::u16string name;
    RegistryData data;
    bool operator==(const NamedRegistryData&) const = default;
};

// The values an install writes, in order: "DisplayName", "DisplayVersion", "DisplayIcon",
// "InstallLocation", "UninstallString" (the uninstaller in double quotes), "QuietUninstallString"
// (that and " --quiet"), "EstimatedSize", "NoModify", "NoRepair", "Publisher" and "URLInfoAbout"
// (each only when the entry has one), "KavrelExe". Paths are written as text.
std::vector<NamedRegistryData> uninstall_entry_values(const UninstallEntry& entry);

// Reads one value of an open key: its data, or the Windows error code.
using RegistryValueReader =
    std::function<std::expected<RegistryData, std::uint32_t>(std::u16string_view name)>;

// The entry held by one app key, read in the order and with the rules of the registered
// installation: "InstallLocation", "DisplayName" and "KavrelExe" are required (as text), a missing
// "DisplayVersion" is "", a missing "Publisher" or "URLInfoAbout" is none, a missing or non-number
// "EstimatedSize" is 0; the uninstaller is always the location joined with "Uninstall.exe".
std::optional<UninstallEntry> read_entry_values(std::string_view id, Scope scope,
                                                const RegistryValueReader& read);

// Whether `id` can name an app key of its own: not empty and without "\", so that deleting it can
// never reach the Uninstall key itself or another app's key.
bool is_own_key_name(std::string_view id);

}  // namespace kavrel::bundle
