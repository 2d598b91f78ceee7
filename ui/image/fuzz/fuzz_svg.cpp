// SVG documents from any text: parse, then rasterise to a mask and to colour at a small size.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/svg/svg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document = ui::SvgDocument::parse(std::span<const std::uint8_t>(data, size));
    if (!document) {
        return 0;
    }
    (void)document->render_mask(32, 32);
    (void)document->render_color(17, 9);
    return 0;
}
