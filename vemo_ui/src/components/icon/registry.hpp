#pragma once

// The icon registry: one application-wide map from full icon names ("i-lucide-x") to complete SVG
// documents, filled from IconifyJSON collections (the twelve built in, and any an application
// registers), with a colour image for each document that does not paint with "currentColor".
// Read and written on the UI thread only. Documents are immutable and shared: an element that
// holds one keeps it after its name is registered again.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/scene/svg_source.hpp"
#include "vemo_ui/src/components/icon/iconify_reader.hpp"

namespace ui {
class App;
}

namespace vemo_ui::components::icon {

// Exact, case-sensitive keys, looked up by string_view without a copy.
struct IconNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename T>
using IconNameMap = std::unordered_map<std::string, T, IconNameHash, std::equal_to<>>;

// A document drawn in its own colours. Its identity (for the renderer's caches) is the source's,
// never the hash: two documents whose hashes collide still draw as themselves.
struct ColorImage {
    std::shared_ptr<const ui::SvgSource> source;
    std::uint64_t hash = 0;  // FNV-1a 64 of the document's bytes
};

struct IconifyRegistry {
    IconNameMap<std::shared_ptr<const ui::SvgSource>> documents;
    IconNameMap<ColorImage> color_images;  // exactly the names whose document lacks "currentColor"
};

// The document of one icon: the body in an <svg> root with the namespace and a 0 0 W H view box.
std::string icon_document(std::uint32_t width, std::uint32_t height, std::string_view body);

// Stores one name, replacing what it held; a document with "currentColor" drops the colour image.
void store_icon(IconifyRegistry& registry, std::string full_name, std::string document);

// Adds every icon of the collection, then every alias whose parent is registered, sharing the
// parent's document. An alias of an alias of the same collection resolves wherever it stands, each
// alias once; any other parent is looked up among the names registered so far. Returns the names
// written: icons plus resolved aliases.
std::uint32_t add_collection(IconifyRegistry& registry, const IconifyCollection& collection);

// A new registry from the built-in collections and "i-lucide-star-filled", installed as the global
// (replacing any). A built-in collection that does not parse stops the program.
void init_icon_registry(ui::App& app);

// The global, made by init_icon_registry first when there is none.
const IconifyRegistry& icon_registry(ui::App& app);

// Parses the text; only then takes the registry (creating it when needed), marks it changed and
// adds the collection. A text that does not parse leaves everything as it was.
[[nodiscard]] std::expected<std::uint32_t, IconifyError> register_icon_collection(ui::App& app,
                                                                                  std::string_view json);

std::shared_ptr<const ui::SvgSource> icon_svg(const IconifyRegistry& registry, std::string_view name);
std::shared_ptr<const ui::SvgSource> lookup_icon_svg(ui::App& app, std::string_view name);

}  // namespace vemo_ui::components::icon
