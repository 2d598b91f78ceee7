/*
 * Keeps one registry key as a JSON file and converts its values to and from raw registry data.
 * read_key parses the file into a list of values; update_key reads that list, merges the new
 * values into it, and replaces the file as a whole. In memory a value uses either its text or its
 * number, as its kind decides, and the switches on the kind in both directions must agree on
 * which. A list of texts is one string joined by "\n" in memory, an array in the file, and
 * NUL-separated in raw data.
 */
#include "kavrel-bundle/src/system/host_registry.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle::host {

namespace {

using Json = nlohmann::json;

struct KindName {
    RegistryKind kind;
    std::string_view name;
};

// Read in both directions, by kind_named and name_of, so each kind and each name may stand here
// only once. A kind added here also needs its case in parse_value and from_registry_data, whose
// default cases return nothing.
constexpr KindName kKindNames[] = {
    {RegistryKind::Sz, "REG_SZ"},
    {RegistryKind::ExpandSz, "REG_EXPAND_SZ"},
    {RegistryKind::Dword, "REG_DWORD"},
    {RegistryKind::DwordBigEndian, "REG_DWORD_BIG_ENDIAN"},
    {RegistryKind::MultiSz, "REG_MULTI_SZ"},
};

std::optional<RegistryKind> kind_named(std::string_view name) {
    for (const auto& entry : kKindNames) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

std::string_view name_of(RegistryKind kind) {
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // The table has no such name, so parse_value drops a record written with it at the next read.
    return "REG_NONE";
}

// Folds only the letters A to Z: "DisplayName" equals "DISPLAYNAME", while the bytes of a
// non-ASCII letter must match exactly. Because folding never changes the length, names of
// different sizes can be told apart at once.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One stored value, or nothing when its record is malformed or of a kind this reader doesn't know.
std::optional<RegistryValue> parse_value(const Json& record) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto name = record.find("name");
    const auto type = record.find("type");
    const auto data = record.find("data");
    // The find results are tested against end() before they are dereferenced; the order of the
    // conditions matters. What type data must have depends on the kind, so that is checked in the
    // switch.
    if (name == record.end() || !name->is_string() || type == record.end() || !type->is_string() ||
        data == record.end()) {
        return std::nullopt;
    }
    const auto kind = kind_named(type->get_ref<const std::string&>());
    if (!kind) {
        return std::nullopt;
    }
    RegistryValue value{name->get<std::string>(), *kind, {}, 0};
    switch (*kind) {
        case RegistryKind::Sz:
        case RegistryKind::ExpandSz:
            if (!data->is_string()) {
                return std::nullopt;
            }
            value.text = data->get<std::string>();
            return value;
        case RegistryKind::MultiSz:
            if (!data->is_array()) {
                return std::nullopt;
            }
            for (const auto& item : *data) {
                if (!item.is_string()) {
                    return std::nullopt;
                }
                // Compares addresses to find the first item. Testing whether the text is still
                // empty would lose a leading empty text: ["", "a"] has to become "\na".
                if (&item != &data->front()) {
                    value.text += '\n';
                }
                value.text += item.get_ref<const std::string&>();
            }
            return value;
        case RegistryKind::Dword:
        case RegistryKind::DwordBigEndian:
            // The parser stores a whole number without a minus sign as unsigned, so -1, 1.5 and
            // "12" are refused here. 4294967295 is the largest number accepted; 4294967296 would
            // be cut to 0 by the cast below.
            if (!data->is_number_unsigned() || data->get<std::uint64_t>() > 0xFFFF'FFFFu) {
                return std::nullopt;
            }
            value.number = static_cast<std::uint32_t>(data->get<std::uint64_t>());
            return value;
        default:
            return std::nullopt;
    }
}

Json to_json(const RegistryValue& value) {
    Json record = {{"name", value.name}, {"type", name_of(value.kind)}};
    switch (value.kind) {
        case RegistryKind::Dword:
        case RegistryKind::DwordBigEndian:
            record["data"] = value.number;
            break;
        case RegistryKind::MultiSz: {
            Json items = Json::array();
            std::string_view rest = value.text;
            // Undoes the join in parse_value: "a\nb" gives "a", then "b", where find returns npos
            // and the loop ends. The last piece is pushed before the break, so a text ending in
            // "\n" gives an empty last item.
            while (true) {
                const auto end = rest.find('\n');
                items.push_back(std::string(rest.substr(0, end)));
                if (end == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(end + 1);
            }
            record["data"] = std::move(items);
            break;
        }
        default:
            record["data"] = value.text;
            break;
    }
    return record;
}

}  // namespace

std::expected<std::vector<RegistryValue>, SystemError> read_key(const std::filesystem::path& file) {
    auto bytes = fsops::read_file(file);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()));
    }
    const Json document = Json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows up as a discarded value. The contains test has to
    // come before the lookup, because operator[] on a const object requires the key to exist.
    if (document.is_discarded() || !document.is_object() || !document.contains("values") ||
        !document["values"].is_array()) {
        return std::unexpected(
            SystemError::with_message(SystemError::Kind::Other, "the key file is damaged"));
    }
    std::vector<RegistryValue> values;
    for (const auto& record : document["values"]) {
        // A record that parse_value refuses is left out, and the rest of the key is still read.
        if (auto value = parse_value(record)) {
            values.push_back(std::move(*value));
        }
    }
    return values;
}

std::expected<void, SystemError> update_key(const std::filesystem::path& file,
                                            const std::vector<RegistryValue>& values) {
    // A damaged or missing key is written afresh, as creating a key would.
    std::vector<RegistryValue> merged = read_key(file).value_or(std::vector<RegistryValue>{});
    // The search covers values added earlier in this loop too, so when two given values share a
    // name the later one wins. A replaced value keeps its place in the order but takes the new
    // spelling of the name.
    for (const auto& value : values) {
        auto existing = std::find_if(merged.begin(), merged.end(), [&](const RegistryValue& old) {
            return same_name(old.name, value.name);
        });
        if (existing == merged.end()) {
            merged.push_back(value);
        } else {
            *existing = value;
        }
    }
    Json records = Json::array();
    for (const auto& value : merged) {
        records.push_back(to_json(value));
    }
    const Json document = {{"values", std::move(records)}};
    // Text that isn't UTF-8 (a path's raw bytes) is written with U+FFFD, as Windows writes an
    // unpaired surrogate.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';

    if (auto created = fsops::create_directories(file.parent_path()); !created) {
        return created;
    }
    // The temporary file lies in the same folder as the key file, so the rename stays within one
    // file system. Until that rename the old key file is untouched, and a failure before it leaves
    // the key as it was.
    auto temporary = file;
    temporary += ".kavrel-new";
    if (auto written = fsops::write_file(temporary, text, fsops::FileMode::Regular); !written) {
        (void)fsops::remove_file(temporary);
        return written;
    }
    if (auto moved = fsops::rename_replacing(temporary, file); !moved) {
        (void)fsops::remove_file(temporary);
        return moved;
    }
    return {};
}

// Returns the first match as a pointer into the given vector, so it holds only while that vector
// lives and isn't changed.
const RegistryValue* find_value(const std::vector<RegistryValue>& values, std::string_view name) {
    for (const auto& value : values) {
        if (same_name(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

RegistryData to_registry_data(const RegistryValue& value) {
    switch (value.kind) {
        case RegistryKind::Dword:
            return registry_number(value.number);
        case RegistryKind::DwordBigEndian:
            // The most significant byte comes first: 0x01020304 is stored as 01 02 03 04, whatever
            // the byte order of the host.
            return {
                static_cast<std::uint32_t>(value.kind),
                {static_cast<std::uint8_t>(value.number >> 24), static_cast<std::uint8_t>(value.number >> 16),
                 static_cast<std::uint8_t>(value.number >> 8), static_cast<std::uint8_t>(value.number)}};
        case RegistryKind::MultiSz: {
            std::u16string text = utf16_from_utf8(value.text);
            std::replace(text.begin(), text.end(), u'\n', u'\0');
            text.push_back(u'\0');  // the list's final NUL, after the last text's own
            RegistryData data = registry_text(text);
            data.kind = static_cast<std::uint32_t>(value.kind);
            return data;
        }
        default: {
            RegistryData data = registry_text(utf16_from_utf8(value.text));
            // The value's own kind goes in last, so an ExpandSz value isn't taken for whatever
            // kind registry_text set.
            data.kind = static_cast<std::uint32_t>(value.kind);
            return data;
        }
    }
}

std::optional<RegistryValue> from_registry_data(std::string name, const RegistryData& data) {
    // The kind comes from raw data and may be any number; one without a case below reaches the
    // default and gives nothing.
    RegistryValue value{std::move(name), static_cast<RegistryKind>(data.kind), {}, 0};
    switch (value.kind) {
        case RegistryKind::Sz:
        case RegistryKind::ExpandSz:
        case RegistryKind::MultiSz: {
            auto text = registry_data_text(data);
            if (!text) {
                return std::nullopt;
            }
            value.text = std::move(*text);
            return value;
        }
        case RegistryKind::Dword:
        case RegistryKind::DwordBigEndian: {
            const auto number = registry_data_number(data);
            if (!number) {
                return std::nullopt;
            }
            value.number = *number;
            return value;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace kavrel::bundle::host
