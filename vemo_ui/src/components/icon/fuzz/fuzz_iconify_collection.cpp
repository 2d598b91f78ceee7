// The icon-collection reader and the registry: any text is read into a collection or refused with
// a position, never a crash; what is read is registered (aliases resolved), and the first icons'
// documents are parsed and drawn as the Icon element draws them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/svg/svg.hpp"
#include "vemo_ui/src/components/icon/iconify_reader.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto collection = vemo_ui::components::icon::read_iconify_collection(text);
    if (!collection) {
        (void)collection.error().text();
        return 0;
    }
    vemo_ui::components::icon::IconifyRegistry registry;
    (void)vemo_ui::components::icon::add_collection(registry, *collection);
    int drawn = 0;
    for (const auto& [name, document] : registry.documents) {
        if (++drawn > 4) {
            break;
        }
        if (auto svg = ui::SvgDocument::parse(document->text)) {
            (void)svg->render_mask(24, 24);
        }
    }
    return 0;
}
