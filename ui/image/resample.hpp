#pragma once

#include <cstdint>
#include <expected>

#include "ui/image/image_error.hpp"
#include "ui/scene/render_image.hpp"

namespace ui {

enum class ResampleFilter : std::uint8_t {
    Triangle,  // a tent of radius 1, widened by the reduction ratio when shrinking
    Lanczos3,  // a windowed sinc of support 3, widened likewise
};

// A new frame of width × height pixels from a premultiplied BGRA frame, filtered separably (rows,
// then columns). Lanczos overshoot is clamped, keeping colour within alpha. The target size is
// checked against kMaxDecodedImageBytes; a zero size or an empty source is refused.
std::expected<ImageFrame, ImageError> resample(const ImageFrame& source, std::uint32_t width,
                                               std::uint32_t height, ResampleFilter filter);

// The same for the source centred on a transparent canvas of canvas_width × canvas_height (each at
// least the source's), without making the canvas. Beside the source and the result it holds only a
// few filtered rows.
std::expected<ImageFrame, ImageError> resample_on_canvas(const ImageFrame& source, std::uint32_t canvas_width,
                                                         std::uint32_t canvas_height, std::uint32_t width,
                                                         std::uint32_t height, ResampleFilter filter);

}  // namespace ui
