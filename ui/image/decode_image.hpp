#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "ui/core/geometry.hpp"
#include "ui/image/image_error.hpp"
#include "ui/image/image_format.hpp"
#include "ui/scene/render_image.hpp"

namespace ui {

struct DecodeImageOptions {
    // The pixel size an SVG document is rendered at (kept in proportion, fitted inside); none: its
    // own size. Raster formats ignore it.
    std::optional<Size> svg_size;
};

// Decodes an image from memory into premultiplied BGRA frames. The format comes from the leading
// bytes (sniff_image_format); bytes of no known format are tried as an SVG document. The decoded
// size is checked against kMaxDecodedImageBytes before any pixels are allocated. Safe on any
// thread; meant for background tasks.
std::expected<RenderImage, ImageError> decode_image(std::span<const std::uint8_t> bytes,
                                                    const DecodeImageOptions& options = {});

// Straight RGBA pixels to premultiplied BGRA, in place.
void premultiply_rgba_to_bgra(std::span<std::uint8_t> pixels);

}  // namespace ui
