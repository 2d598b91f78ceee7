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

}  // namespace ui
