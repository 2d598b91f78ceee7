#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/system_error.hpp"

// The host's stand-in for one registry key: a JSON file of named, typed values,
//   {"values": [{"name": "DisplayName", "type": "REG_SZ", "data": "Demo"},
//               {"name": "EstimatedSize", "type": "REG_DWORD", "data": 12}]}
// with the same value kinds and reading rules as the Windows registry, written atomically.
namespace kavrel::bundle::host {

enum class ValueKind : std::uint32_t {
    Sz = 1,
    ExpandSz = 2,
    Dword = 4,
    DwordBigEndian = 5,
    MultiSz = 7,
};

struct RegistryValue {
    std::string name;
    ValueKind kind = ValueKind::Sz;
    std::string text;          // Sz, ExpandSz; MultiSz holds its strings joined by "\n"
    std::uint32_t number = 0;  // Dword, DwordBigEndian
};

// The values of a key file in stored order. A missing file fails with the not-found kind; a file
// that isn't a key file fails with a message. Values of a kind this reader doesn't know are dropped.
[[nodiscard]] std::expected<std::vector<RegistryValue>, SystemError> read_key(
    const std::filesystem::path& file);

// Sets the values by name (names compare without regard to ASCII case, as the registry's do), keeps
// the key's other values, and writes the file through a temporary sibling and a rename.
[[nodiscard]] std::expected<void, SystemError> update_key(const std::filesystem::path& file,
                                                          const std::vector<RegistryValue>& values);

// A value as text (Sz, ExpandSz unexpanded, MultiSz); nothing for any other kind or a missing name.
std::optional<std::string> text_value(const std::vector<RegistryValue>& values, std::string_view name);

// A value as a number (Dword, DwordBigEndian); nothing for any other kind or a missing name.
std::optional<std::uint32_t> number_value(const std::vector<RegistryValue>& values, std::string_view name);

}  // namespace kavrel::bundle::host
