#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/scene/render_image.hpp"

namespace ui {

// Encodes straight (not premultiplied) RGBA rows, top to bottom, as a PNG file.
std::vector<std::uint8_t> encode_png_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                          std::uint32_t height);

// Encodes a premultiplied BGRA frame as a PNG file (colour divided back out of alpha).
std::vector<std::uint8_t> encode_png(const ImageFrame& frame);

}  // namespace ui
