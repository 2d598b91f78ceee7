/*
 * Turns icon collections into SVG documents kept under full names in an App global, and looks them
 * up by name. The bundled collections are parsed and added when the global is first needed;
 * collections registered at run time go through the same add_collection. Icons are stored first,
 * then aliases are resolved against them and written as shared pointers to the same documents.
 * Writes must keep the registry's two maps in step, so a name has a colour image only while its
 * current document lacks "currentColor".
 */
#include "vemo_ui/src/components/icon/registry.hpp"

#include "ui/core/fnv1a.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "ui/core/contract.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/icon/bundled_collections.hpp"

namespace vemo_ui::components::icon {

namespace {

constexpr std::string_view kStarFilledName = "i-lucide-star-filled";
constexpr std::string_view kStarFilled =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"currentColor\" "
    "stroke=\"currentColor\" stroke-linejoin=\"round\" d=\"M12 2L15.09 8.26L22 9.27L17 14.14L18.18 21L12 "
    "17.77L5.82 21L7 14.14L2 9.27L8.91 8.26Z\"/></svg>";

// The 3 reserved bytes are "i-" and the second "-": prefix "lucide" and name "x" give
// "i-lucide-x", 3 + 6 + 1 = 10 characters.
std::string full_name(std::string_view prefix, std::string_view name) {
    std::string full;
    full.reserve(3 + prefix.size() + name.size());
    full.append("i-").append(prefix).append("-").append(name);
    return full;
}

// The view copies nothing, so it is valid only as long as the bytes are.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

IconifyRegistry build_bundled_registry() {
    IconifyRegistry registry;
    // The built-in collections in load order: a later one replaces the names of an earlier one.
    const std::span<const std::uint8_t> bundled[] = {
        bundled::material_symbols,
        bundled::pixelarticons,
        bundled::simple_icons,
        bundled::vscode_icons,
        bundled::heroicons,
        bundled::iconoir,
        bundled::lucide,
        bundled::tabler,
        bundled::logos,
        bundled::bi,
        bundled::ph,
        bundled::ri,
    };
    for (std::span<const std::uint8_t> bytes : bundled) {
        auto collection = read_iconify_collection(as_text(bytes));
        if (!collection) {
            // A failed parse here is fatal, whereas register_icon_collection hands the same kind
            // of error back to its caller.
            ui::fatal(fmt::format("bundled icon collection is valid: {}", collection.error().text()));
        }
        add_collection(registry, *collection);
    }
    // This entry is written without store_icon, so the two maps are kept in step by hand: the
    // document paints with "currentColor" and must have no colour image. It comes after the loop
    // so that it wins over a bundled icon of that name.
    registry.color_images.erase(std::string(kStarFilledName));
    registry.documents.insert_or_assign(
        std::string(kStarFilledName),
        std::make_shared<const ui::SvgSource>(ui::SvgSource{.text = std::string(kStarFilled)}));
    return registry;
}

}  // namespace

// The body is markup and goes in as it stands, without escaping. Width 24 and height 16 give the
// view box "0 0 24 16".
std::string icon_document(std::uint32_t width, std::uint32_t height, std::string_view body) {
    return fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {} {}\">{}</svg>", width,
                       height, body);
}

namespace {

// A stored document, shared by every name that shows it; the hash only for a colour image.
struct StoredDocument {
    std::shared_ptr<const ui::SvgSource> source;
    std::optional<std::uint64_t> color_hash;
};

// Updates both maps for one name. Without the erase, a name that changes from a coloured to a
// monochrome document would keep its old colour image. The name is moved only in the last
// statement because the colour map needs it first.
void put_document(IconifyRegistry& registry, std::string name, const StoredDocument& stored) {
    if (stored.color_hash) {
        registry.color_images.insert_or_assign(name, ColorImage{stored.source, *stored.color_hash});
    } else if (auto found = registry.color_images.find(name); found != registry.color_images.end()) {
        registry.color_images.erase(found);
    }
    registry.documents.insert_or_assign(std::move(name), stored.source);
}

// Rebuilds the pair that put_document takes, so an alias of a coloured icon gets the colour hash
// without hashing the text again.
std::optional<StoredDocument> find_document(const IconifyRegistry& registry, const std::string& name) {
    const auto found = registry.documents.find(name);
    if (found == registry.documents.end()) {
        return std::nullopt;
    }
    StoredDocument stored{found->second, std::nullopt};
    if (const auto color = registry.color_images.find(name); color != registry.color_images.end()) {
        stored.color_hash = color->second.hash;
    }
    return stored;
}

// Each alias's document, found by following its parents: a parent that is an alias of the same
// collection is resolved first (once, whatever the order), any other is looked up in the registry
// (this collection's icons and earlier collections). A cycle falls back on the registry too.
std::vector<std::optional<StoredDocument>> resolve_aliases(const IconifyRegistry& registry,
                                                           const IconifyCollection& collection) {
    const auto& aliases = collection.aliases;
    // The keys are views into the collection's own strings, which outlive this local map.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(aliases.size());
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        index.emplace(aliases[i].first, i);
    }
    enum class Mark : std::uint8_t { Unvisited, Resolving, Done };
    std::vector<Mark> marks(aliases.size(), Mark::Unvisited);
    std::vector<std::optional<StoredDocument>> resolved(aliases.size());
    // An explicit stack of aliases waiting for their parents, so a long chain does not deepen the
    // call stack.
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < aliases.size(); ++first) {
        if (marks[first] != Mark::Unvisited) {
            continue;
        }
        chain.push_back(first);
        while (!chain.empty()) {
            const std::size_t i = chain.back();
            marks[i] = Mark::Resolving;
            const std::string& parent = aliases[i].second.parent;
            const auto in_collection = index.find(parent);
            // An unvisited parent goes on top and the current alias stays below it, to be looked
            // at again once the parent is Done. With a -> b and b -> x, where x is an icon, the
            // chain grows to a, b; b takes x's document, then a takes b's.
            if (in_collection != index.end() && marks[in_collection->second] == Mark::Unvisited) {
                chain.push_back(in_collection->second);
                continue;
            }
            if (in_collection != index.end() && marks[in_collection->second] == Mark::Done &&
                resolved[in_collection->second]) {
                resolved[i] = resolved[in_collection->second];
            } else {
                // Also reached when the parent is still Resolving, which means a cycle, or is Done
                // without a document. With a -> b and b -> a, b looks up a's full name in the
                // registry; if that finds nothing, a looks up b's, and both may stay empty. An
                // alias naming itself ends here too, and finds an icon of that name if there is
                // one.
                resolved[i] = find_document(registry, full_name(collection.prefix, parent));
            }
            marks[i] = Mark::Done;
            chain.pop_back();
        }
    }
    return resolved;
}

}  // namespace

void store_icon(IconifyRegistry& registry, std::string name, std::string document) {
    // A single "currentColor" anywhere in the text, matched with exact case, makes the whole
    // document monochrome.
    const bool monochrome = document.find("currentColor") != std::string::npos;
    StoredDocument stored;
    if (!monochrome) {
        // The hash has to be taken before the text is moved into the source below.
        stored.color_hash = ui::fnv1a_64(document);
    }
    stored.source = std::make_shared<const ui::SvgSource>(ui::SvgSource{.text = std::move(document)});
    put_document(registry, std::move(name), stored);
}

std::uint32_t add_collection(IconifyRegistry& registry, const IconifyCollection& collection) {
    std::uint32_t written = 0;
    for (const auto& [name, glyph] : collection.icons) {
        // Width and height fall back separately: a glyph with only width 20 in a 24 by 24
        // collection gets the view box "0 0 20 24".
        store_icon(registry, full_name(collection.prefix, name),
                   icon_document(glyph.width.value_or(collection.width),
                                 glyph.height.value_or(collection.height), glyph.body));
        ++written;
    }
    // An alias shares its parent's document (and colour image) rather than copying it.
    const std::vector<std::optional<StoredDocument>> resolved = resolve_aliases(registry, collection);
    // All aliases were resolved before this loop writes any, so their registry lookups saw this
    // collection's icons but none of its aliases' new documents. An alias without a document is
    // skipped and not counted, and whatever its name held before stays.
    for (std::size_t i = 0; i < collection.aliases.size(); ++i) {
        if (resolved[i]) {
            put_document(registry, full_name(collection.prefix, collection.aliases[i].first), *resolved[i]);
            ++written;
        }
    }
    return written;
}

// Builds from the bundled data alone, so calling it again drops collections registered since.
void init_icon_registry(ui::App& app) {
    app.set_global(build_bundled_registry());
}

const IconifyRegistry& icon_registry(ui::App& app) {
    if (const IconifyRegistry* registry = app.try_global<IconifyRegistry>()) {
        return *registry;
    }
    init_icon_registry(app);
    return app.global<IconifyRegistry>();
}

std::expected<std::uint32_t, IconifyError> register_icon_collection(ui::App& app, std::string_view json) {
    auto collection = read_iconify_collection(json);
    if (!collection) {
        return std::unexpected(std::move(collection.error()));
    }
    (void)icon_registry(app);
    // The registry was created just above if it was absent, so the bundled icons are in place
    // first and this collection replaces equal names rather than being replaced by them.
    return app.update_global<IconifyRegistry>(
        [&](IconifyRegistry& registry, ui::App&) { return add_collection(registry, *collection); });
}

// Returns null for an unregistered name. The returned pointer shares ownership, so the document
// outlives a later replacement.
std::shared_ptr<const ui::SvgSource> icon_svg(const IconifyRegistry& registry, std::string_view name) {
    const auto found = registry.documents.find(name);
    if (found == registry.documents.end()) {
        return nullptr;
    }
    return found->second;
}

// The first call in an App may parse all the bundled collections before it can answer.
std::shared_ptr<const ui::SvgSource> lookup_icon_svg(ui::App& app, std::string_view name) {
    return icon_svg(icon_registry(app), name);
}

}  // namespace vemo_ui::components::icon
