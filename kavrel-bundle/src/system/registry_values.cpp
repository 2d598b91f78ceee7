/*
 * Converts an uninstall entry to raw registry values and back without calling the registry itself.
 * Writing builds a list of named byte blocks from the entry; reading pulls values by name through
 * a callback, so the same rules serve whatever storage lies behind it. Text passes through UTF-16
 * little-endian bytes and numbers through 4-byte blocks, put together by shifts so the result
 * doesn't depend on the machine's byte order. The two directions aren't mirror images: several
 * written values, such as the uninstall commands, are not read back.
 */
#include "kavrel-bundle/src/system/registry_values.hpp"

#include <limits>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"
#include "kavrel-bundle/src/system/windows_folders.hpp"

namespace kavrel::bundle {

namespace {

bool is_text_kind(std::uint32_t kind) {
    return kind == static_cast<std::uint32_t>(RegistryKind::Sz) ||
           kind == static_cast<std::uint32_t>(RegistryKind::ExpandSz) ||
           kind == static_cast<std::uint32_t>(RegistryKind::MultiSz);
}

std::u16string in_double_quotes(std::u16string_view text) {
    std::u16string out = u"\"";
    out += text;
    out += u'"';
    return out;
}

// Folds a failed read and a value of a non-text kind into the same empty result, so
// read_entry_values treats a wrongly typed value as a missing one.
std::optional<std::string> text_value(const RegistryValueReader& read, std::u16string_view name) {
    auto data = read(name);
    if (!data) {
        return std::nullopt;
    }
    auto text = registry_data_text(*data);
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace

RegistryData registry_text(std::u16string_view text) {
    RegistryData data{static_cast<std::uint32_t>(RegistryKind::Sz), {}};
    // Two bytes for each unit and two for the ending NUL: "AB" becomes 41 00 42 00 00 00.
    data.bytes.reserve(2 * (text.size() + 1));
    for (const char16_t unit : text) {
        data.bytes.push_back(static_cast<std::uint8_t>(unit));
        data.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    data.bytes.push_back(0);
    data.bytes.push_back(0);
    return data;
}

// Lowest byte first: 258, which is 0x0102, is stored as 02 01 00 00.
RegistryData registry_number(std::uint32_t value) {
    return {static_cast<std::uint32_t>(RegistryKind::Dword),
            {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

std::expected<std::string, std::uint32_t> registry_data_text(const RegistryData& data) {
    if (!is_text_kind(data.kind)) {
        return std::unexpected(kErrorBadFileType);
    }
    std::u16string units;
    units.reserve(data.bytes.size() / 2);
    // Comparing i + 1 with the size leaves out an odd last byte and also copes with empty data,
    // where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < data.bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(data.bytes[i] | (data.bytes[i + 1] << 8)));
    }
    // Trimming must come before the REG_MULTI_SZ step, or the ending NULs would turn into line
    // breaks. "A", NUL, "B", NUL, NUL is first cut to "A", NUL, "B" and then becomes "A\nB".
    while (!units.empty() && units.back() == u'\0') {
        units.pop_back();
    }
    if (data.kind == static_cast<std::uint32_t>(RegistryKind::MultiSz)) {
        for (char16_t& unit : units) {
            if (unit == u'\0') {
                unit = u'\n';
            }
        }
    }
    return utf8_from_utf16(units);
}

std::expected<std::uint32_t, std::uint32_t> registry_data_number(const RegistryData& data) {
    const bool little = data.kind == static_cast<std::uint32_t>(RegistryKind::Dword);
    const bool big = data.kind == static_cast<std::uint32_t>(RegistryKind::DwordBigEndian);
    if (!little && !big) {
        return std::unexpected(kErrorBadFileType);
    }
    if (data.bytes.size() != 4) {
        return std::unexpected(kErrorInvalidData);
    }
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // Takes the most significant byte first in both orders: index 3 down to 0 for
        // little-endian, 0 up to 3 for big-endian. So 02 01 00 00 and 00 00 01 02 both give 258
        // under their own kinds.
        const std::uint32_t byte = data.bytes[little ? 3 - k : k];
        value = (value << 8) | byte;
    }
    return value;
}

std::uint32_t estimated_size_value(std::uint64_t kib) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // Clamps instead of cutting off high bits: 4294967296 KiB would otherwise be stored as 0.
    return static_cast<std::uint32_t>(kib < kMax ? kib : kMax);
}

std::vector<NamedRegistryData> uninstall_entry_values(const UninstallEntry& entry) {
    const std::u16string exe = utf16_path_text(entry.exe);
    // The quotes keep a path with spaces together as one command word; the quiet form adds its
    // switch after the closing quote.
    const std::u16string uninstall = in_double_quotes(utf16_path_text(entry.uninstaller));
    std::vector<NamedRegistryData> values;
    values.push_back({u"DisplayName", registry_text(utf16_from_utf8(entry.name))});
    values.push_back({u"DisplayVersion", registry_text(utf16_from_utf8(entry.version))});
    values.push_back({u"DisplayIcon", registry_text(exe)});
    values.push_back({u"InstallLocation", registry_text(utf16_path_text(entry.install_location))});
    values.push_back({u"UninstallString", registry_text(uninstall)});
    values.push_back({u"QuietUninstallString", registry_text(uninstall + u" --quiet")});
    values.push_back({u"EstimatedSize", registry_number(estimated_size_value(entry.estimated_size_kib))});
    values.push_back({u"NoModify", registry_number(1)});
    values.push_back({u"NoRepair", registry_number(1)});
    if (entry.publisher) {
        values.push_back({u"Publisher", registry_text(utf16_from_utf8(*entry.publisher))});
    }
    if (entry.homepage) {
        values.push_back({u"URLInfoAbout", registry_text(utf16_from_utf8(*entry.homepage))});
    }
    // The same text as "DisplayIcon", but this is the value read_entry_values takes the program
    // path from, so the two names must stay in step.
    values.push_back({u"KavrelExe", registry_text(exe)});
    return values;
}

// Stops at the first missing required value. The scope isn't stored among the values; it comes
// from the caller, who knows where the key was opened.
std::optional<UninstallEntry> read_entry_values(std::string_view id, Scope scope,
                                                const RegistryValueReader& read) {
    UninstallEntry entry;
    entry.id = std::string(id);
    auto location = text_value(read, u"InstallLocation");
    if (!location) {
        return std::nullopt;
    }
    auto name = text_value(read, u"DisplayName");
    if (!name) {
        return std::nullopt;
    }
    entry.name = std::move(*name);
    entry.version = text_value(read, u"DisplayVersion").value_or("");
    entry.publisher = text_value(read, u"Publisher");
    entry.homepage = text_value(read, u"URLInfoAbout");
    auto exe = text_value(read, u"KavrelExe");
    if (!exe) {
        return std::nullopt;
    }
    const std::u16string location_text = utf16_from_utf8(*location);
    entry.install_location = path_from_utf16(location_text);
    entry.exe = path_from_utf16(utf16_from_utf8(*exe));
    // Built from the location and not from "UninstallString", so there is no quoted command line
    // to parse.
    entry.uninstaller = path_from_utf16(join_windows_path(location_text, u"Uninstall.exe"));
    // The size is optional: a failed read keeps the field's default, and data of the wrong kind or
    // length gives 0. A size clamped on writing comes back as 4294967295.
    if (auto size = read(u"EstimatedSize")) {
        entry.estimated_size_kib = registry_data_number(*size).value_or(0);
    }
    entry.per_machine = is_per_machine(scope);
    return entry;
}

bool is_own_key_name(std::string_view id) {
    // A forward slash is allowed, because only the backslash separates registry keys.
    return !id.empty() && id.find('\\') == std::string_view::npos;
}

}  // namespace kavrel::bundle
