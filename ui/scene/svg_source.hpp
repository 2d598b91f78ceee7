#pragma once

#include <cstdint>
#include <string>

#include "ui/scene/render_image.hpp"

namespace ui {

// An SVG document as the svg element and the scene carry it: the document's text and an identity
// for the renderer's caches (a rasterised mask is kept per identity and pixel size). Shared and
// immutable once made.
struct SvgSource {
    std::uint64_t id = RenderImage::next_id();
    std::string text;
};

}  // namespace ui
