#include "kavrel-bundle/src/format/manifest.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrel-bundle/src/format/manifest_strings.hpp"
#include "kavrel-bundle/src/format/toml_reader.hpp"

// Reading the manifest: the TOML document first, then its root table mapped onto `Manifest` key by
// key. Every message is one reason of `InstallError::Manifest`; no position or quotation is added.

namespace kavrel::bundle {

namespace {

// A reading fault: the message, or nothing when the step succeeded.
using Fault = std::optional<std::string>;

template <class T>
using Read = std::expected<T, std::string>;

// The root keys in the record's order, which is also the order of the list in the unknown-field
// message.
constexpr std::array<std::string_view, 14> kRootKeys = {
    "id",     "name",     "kana", "version",   "publisher", "exe",  "tagline",
    "accent", "homepage", "data", "shortcuts", "all_users", "icon", "hero",
};

constexpr std::string_view kChoiceWords = "`yes`, `no`, `ask`";

// ---- What the messages quote -------------------------------------------------------------------

// The shortest text that reads back to the same value; ".0" marks a whole number as a float.
std::string float_text(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    std::string text(buffer.data(), end);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// What was found, for "invalid type: {found}, expected {wanted}".
std::string found_text(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string:
            return "string \"" + escape_control_characters(node.as_string()->get()) + "\"";
        case toml::node_type::integer:
            return "integer `" + std::to_string(node.as_integer()->get()) + "`";
        case toml::node_type::floating_point:
            return "floating point `" + float_text(node.as_floating_point()->get()) + "`";
        case toml::node_type::boolean:
            return node.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
        case toml::node_type::array:
            return "sequence";
        case toml::node_type::table:
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
        case toml::node_type::none:
            break;
    }
    return "map";
}

std::string invalid_type(const toml::node& node, std::string_view wanted) {
    return "invalid type: " + found_text(node) + ", expected " + std::string(wanted);
}

std::string unknown_field(std::string_view key, std::string_view wanted) {
    return "unknown field `" + escape_control_characters(key) + "`, expected " + std::string(wanted);
}

std::string root_key_list() {
    std::string list = "one of ";
    for (std::size_t i = 0; i < kRootKeys.size(); ++i) {
        if (i > 0) {
            list += ", ";
        }
        list += "`" + std::string(kRootKeys[i]) + "`";
    }
    return list;
}

// toml++ words a key given twice as "Error while parsing <scope>: cannot redefine existing ...".
bool is_redefinition(std::string_view description) {
    const std::size_t colon = description.find(": ");
    return colon != std::string_view::npos &&
           description.substr(colon + 2).starts_with("cannot redefine existing ");
}

// ---- Values --------------------------------------------------------------------------------------

// A table's entries in ascending byte order of their keys, the order in which faults are looked for.
std::vector<std::pair<std::string_view, const toml::node*>> sorted_entries(const toml::table& table) {
    std::vector<std::pair<std::string_view, const toml::node*>> entries;
    entries.reserve(table.size());
    for (const auto& [key, node] : table) {
        entries.emplace_back(key.str(), &node);
    }
    std::ranges::sort(entries, {}, &std::pair<std::string_view, const toml::node*>::first);
    return entries;
}

Read<std::string> read_text(const toml::node& node) {
    if (const auto* text = node.as_string()) {
        return text->get();
    }
    return std::unexpected(invalid_type(node, "a string"));
}

Read<Choice> read_choice(const toml::node& node) {
    const auto* text = node.as_string();
    if (text == nullptr) {
        // A one-key table naming the word is a form manifests don't use; it is refused.
        if (node.is_table()) {
            return std::unexpected(invalid_type(node, "a string"));
        }
        return std::unexpected(std::string("wanted string or table"));
    }
    const std::string& word = text->get();
    for (const Choice choice : {Choice::Yes, Choice::No, Choice::Ask}) {
        if (word == choice_word(choice)) {
            return choice;
        }
    }
    return std::unexpected("unknown variant `" + escape_control_characters(word) + "`, expected one of " +
                           std::string(kChoiceWords));
}

Read<std::vector<std::string>> read_data(const toml::node& node) {
    const auto* list = node.as_array();
    if (list == nullptr) {
        return std::unexpected(invalid_type(node, "a sequence"));
    }
    std::vector<std::string> entries;
    entries.reserve(list->size());
    for (const toml::node& entry : *list) {
        auto text = read_text(entry);
        if (!text) {
            return std::unexpected(std::move(text.error()));
        }
        entries.push_back(std::move(*text));
    }
    return entries;
}

// Stores a read value in its field, or gives the fault that reading it met.
template <class T, class Field>
Fault assign(Read<T> value, Field& field) {
    if (!value) {
        return std::move(value.error());
    }
    field = std::move(*value);
    return std::nullopt;
}

Read<Shortcuts> read_shortcuts(const toml::node& node) {
    const auto* table = node.as_table();
    if (table == nullptr) {
        return std::unexpected(invalid_type(node, "struct Shortcuts"));
    }
    Shortcuts shortcuts;
    for (const auto& [key, value] : sorted_entries(*table)) {
        Fault fault;
        if (key == "start_menu") {
            fault = assign(read_choice(*value), shortcuts.start_menu);
        } else if (key == "desktop") {
            fault = assign(read_choice(*value), shortcuts.desktop);
        } else {
            fault = unknown_field(key, "`start_menu` or `desktop`");
        }
        if (fault) {
            return std::unexpected(std::move(*fault));
        }
    }
    return shortcuts;
}

// ---- The record ----------------------------------------------------------------------------------

struct RequiredSeen {
    bool id = false;
    bool name = false;
    bool version = false;
    bool exe = false;
};

Fault read_root_key(std::string_view key, const toml::node& value, Manifest& manifest, RequiredSeen& seen) {
    if (key == "id") {
        seen.id = true;
        return assign(read_text(value), manifest.id);
    }
    if (key == "name") {
        seen.name = true;
        return assign(read_text(value), manifest.name);
    }
    if (key == "kana") {
        return assign(read_text(value), manifest.kana);
    }
    if (key == "version") {
        seen.version = true;
        return assign(read_text(value), manifest.version);
    }
    if (key == "publisher") {
        return assign(read_text(value), manifest.publisher);
    }
    if (key == "exe") {
        seen.exe = true;
        return assign(read_text(value), manifest.exe);
    }
    if (key == "tagline") {
        return assign(read_text(value), manifest.tagline);
    }
    if (key == "accent") {
        return assign(read_text(value), manifest.accent);
    }
    if (key == "homepage") {
        return assign(read_text(value), manifest.homepage);
    }
    if (key == "data") {
        return assign(read_data(value), manifest.data);
    }
    if (key == "shortcuts") {
        return assign(read_shortcuts(value), manifest.shortcuts);
    }
    if (key == "all_users") {
        return assign(read_choice(value), manifest.all_users);
    }
    if (key == "icon") {
        return assign(read_text(value), manifest.icon);
    }
    if (key == "hero") {
        return assign(read_text(value), manifest.hero);
    }
    return unknown_field(key, root_key_list());
}

Read<Manifest> read_manifest(const toml::table& root) {
    Manifest manifest;
    RequiredSeen seen;
    for (const auto& [key, value] : sorted_entries(root)) {
        if (Fault fault = read_root_key(key, *value, manifest, seen)) {
            return std::unexpected(std::move(*fault));
        }
    }
    const std::pair<bool, std::string_view> required[] = {
        {seen.id, "id"}, {seen.name, "name"}, {seen.version, "version"}, {seen.exe, "exe"}};
    for (const auto& [present, key] : required) {
        if (!present) {
            return std::unexpected("missing field `" + std::string(key) + "`");
        }
    }
    return manifest;
}

// ---- Before the reader -------------------------------------------------------------------------

// The TOML reader descends once per key part, table header part, array and inline table, on the
// calling thread's stack: a hostile document of a few thousand levels overflows a 1 MiB stack. Real
// manifests are a few levels deep and a few KiB long, so these bounds refuse nothing real.
constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;
constexpr int kMaxManifestDepth = 64;

// The deepest nesting the reader could reach in `text`, counted generously: every part of a dotted
// key or header, every array and inline table, and any dot outside strings and comments (a float's
// point included) adds a level. Strings and comments are skipped as the reader would skip them, so
// their content never counts. Stops counting once past `limit`.
int nesting_depth(std::string_view text, int limit) {
    struct Open {
        int base;
        int run;
    };
    std::vector<Open> open;  // the arrays and inline tables around the current position
    int base = 0;            // the depth of the container being filled
    int run = 0;             // the levels the current key or value adds to it
    int deepest = 0;
    bool line_start = true;
    bool in_header = false;
    const auto note = [&](int depth) { deepest = std::max(deepest, depth); };
    std::size_t i = 0;
    const auto skip_string = [&](char quote) {
        const bool triple = text.substr(i, 3) == std::string(3, quote);
        i += triple ? 3 : 1;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\\' && quote == '"') {
                i += 2;
                continue;
            }
            if (c == quote && !triple) {
                ++i;
                return;
            }
            if (c == quote && text.substr(i, 3) == std::string(3, quote)) {
                // Up to two more quotes right before the closing three belong to the string.
                std::size_t quotes = 3;
                while (quotes < 5 && i + quotes < text.size() && text[i + quotes] == quote) {
                    ++quotes;
                }
                i += quotes;
                return;
            }
            if (c == '\n' && !triple) {
                return;  // an unterminated one-line string; the reader refuses it
            }
            ++i;
        }
    };
    while (i < text.size() && deepest <= limit) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            skip_string(c);
            line_start = false;
            continue;
        }
        ++i;
        switch (c) {
            case '#':
                while (i < text.size() && text[i] != '\n') {
                    ++i;
                }
                break;
            case '\n':
                if (open.empty()) {
                    run = 0;
                    line_start = true;
                    in_header = false;
                }
                break;
            case ' ':
            case '\t':
            case '\r':
                break;
            case '.':
                note(base + ++run + 1);
                break;
            case '=':
                ++run;  // the key's last part
                note(base + run);
                break;
            case ',':
                run = 0;
                break;
            case '[':
            case '{':
                if (c == '[' && line_start && open.empty()) {
                    // A table header: its parts are the depth of the keys below it.
                    in_header = true;
                    base = 0;
                    run = 0;
                    if (i < text.size() && text[i] == '[') {
                        ++i;
                    }
                    break;
                }
                open.push_back({base, run});
                // An array's elements sit one level below it; an inline table's keys add their own.
                base += c == '[' ? run + 1 : run;
                run = 0;
                note(base);
                break;
            case ']':
            case '}':
                if (in_header && c == ']') {
                    base = run + 1;
                    run = 0;
                    note(base);
                    in_header = false;
                    break;
                }
                if (!open.empty()) {
                    base = open.back().base;
                    run = open.back().run;
                    open.pop_back();
                }
                break;
            default:
                break;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#') {
            line_start = false;
        }
    }
    return deepest;
}

// A one-line reason when the text is too large or too deep to hand to the reader.
Fault refuse_before_parsing(std::string_view text) {
    if (text.size() > kMaxManifestBytes) {
        return "the manifest is larger than 1 MiB";
    }
    if (nesting_depth(text, kMaxManifestDepth) > kMaxManifestDepth) {
        return "the manifest is nested more than 64 levels deep";
    }
    return std::nullopt;
}

}  // namespace

std::string_view default_accent() {
    return "cyan";
}

std::expected<Manifest, InstallError> parse_manifest(std::string_view text) {
    if (auto refused = refuse_before_parsing(text)) {
        return std::unexpected(InstallError::manifest(std::move(*refused)));
    }
    toml::parse_result document = toml::parse(text);
    if (!document) {
        const std::string_view description = document.error().description();
        if (is_redefinition(description)) {
            return std::unexpected(InstallError::manifest("duplicate key"));
        }
        // The reader's own text, kept on one line (it may quote a character of the document).
        return std::unexpected(InstallError::manifest(escape_control_characters(description)));
    }
    auto manifest = read_manifest(document.table());
    if (!manifest) {
        return std::unexpected(InstallError::manifest(std::move(manifest.error())));
    }
    if (auto valid = validate_manifest(*manifest); !valid) {
        return std::unexpected(std::move(valid.error()));
    }
    return std::move(*manifest);
}

}  // namespace kavrel::bundle
