#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/system_error.hpp"
#include "kavrel-bundle/src/system/registry_values.hpp"

// The host's stand-in for one registry key: a JSON file of named, typed values,
//   {"values": [{"name": "DisplayName", "type": "REG_SZ", "data": "Demo"},
//               {"name": "EstimatedSize", "type": "REG_DWORD", "data": 12}]}
// REG_MULTI_SZ data is a list of texts. Values convert to and from the raw data Windows stores, so
// the host reads an entry with the same rules as Windows. Files are written atomically.
namespace kavrel::bundle::host {

struct RegistryValue {
    std::string name;
    RegistryKind kind = RegistryKind::Sz;
    std::string text;          // Sz, ExpandSz; MultiSz holds its texts joined by "\n"
    std::uint32_t number = 0;  // Dword, DwordBigEndian
};

// The values of a key file in stored order. A missing file fails with the not-found kind; a file that
// isn't a key file fails with a message. Values of a kind the host doesn't keep are dropped.
[[nodiscard]] std::expected<std::vector<RegistryValue>, SystemError> read_key(
    const std::filesystem::path& file);

// Sets the values by name (names compare without regard to ASCII case, as the registry's do), keeps
// the key's other values, and writes the file through a temporary sibling and a rename.
[[nodiscard]] std::expected<void, SystemError> update_key(const std::filesystem::path& file,
                                                          const std::vector<RegistryValue>& values);

// The value of that name, or null.
const RegistryValue* find_value(const std::vector<RegistryValue>& values, std::string_view name);

// The raw data Windows would hold for the value, and the value for raw data of a kind the host
// keeps (Sz, ExpandSz, MultiSz, Dword, DwordBigEndian); nothing for other kinds.
RegistryData to_registry_data(const RegistryValue& value);
std::optional<RegistryValue> from_registry_data(std::string name, const RegistryData& data);

}  // namespace kavrel::bundle::host
