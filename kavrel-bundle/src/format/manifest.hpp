#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/install_error.hpp"

namespace kavrel::bundle {

// The manifest words "yes", "no" and "ask".
enum class Choice : std::uint8_t { Yes, No, Ask };

struct Shortcuts {
    Choice start_menu = Choice::Yes;
    Choice desktop = Choice::Ask;
    bool operator==(const Shortcuts&) const = default;
};

// "kavrel.toml": the app's description. Fields in the manifest's key order.
struct Manifest {
    std::string id;
    std::string name;
    std::optional<std::string> kana;
    std::string version;
    std::optional<std::string> publisher;
    std::string exe;
    std::optional<std::string> tagline;
    std::string accent = "cyan";
    std::optional<std::string> homepage;
    std::vector<std::string> data;
    Shortcuts shortcuts;
    Choice all_users = Choice::Ask;
    std::optional<std::string> icon;
    std::optional<std::string> hero;

    bool operator==(const Manifest&) const = default;
};

// One entry of `data`: a folder below the local or the roaming application-data folder.
struct DataEntry {
    bool local = false;
    std::filesystem::path path;
    bool operator==(const DataEntry&) const = default;
};

// Reads and validates a manifest text.
std::expected<Manifest, InstallError> parse_manifest(std::string_view text);

// Nothing when every rule holds, else the message of the first rule that fails.
std::expected<void, InstallError> validate_manifest(const Manifest& manifest);

// "roaming/<folder>" or "local/<folder>" (either separator); nothing for anything else.
std::optional<DataEntry> parse_data_entry(std::string_view text);

// The parsed `data` list, leaving out entries that don't parse.
std::vector<DataEntry> data_entries(const Manifest& manifest);

// The manifest as TOML text in the program's fixed line shape; reads back to an equal record.
std::string write_manifest_toml(const Manifest& manifest);

// The value of `accent` when the key is absent.
std::string_view default_accent();

// The manifest word of a choice.
std::string_view choice_word(Choice choice);

}  // namespace kavrel::bundle
