#pragma once

// Private to ui/image: the decoders behind decode_image. Each takes bytes already sniffed as its
// format and yields straight (or, where the library gives it so, premultiplied) RGBA frames, having
// checked the decoded size against the limit before allocating pixels.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "ui/image/image_error.hpp"
#include "ui/image/image_format.hpp"
#include "ui/tasks/time.hpp"

namespace ui::image_detail {

struct RgbaFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows top to bottom
    Duration delay{};
    bool premultiplied = false;
};

using Frames = std::expected<std::vector<RgbaFrame>, ImageError>;
using Bytes = std::span<const std::uint8_t>;

// Refuses pixels that would pass the limit (width × height × 4 × frames, plus the decoder's own
// working memory where it is known), or an empty image.
std::expected<void, ImageError> check_decoded_size(std::string_view format, std::uint64_t width,
                                                   std::uint64_t height, std::uint64_t frames = 1,
                                                   std::uint64_t working_bytes = 0);
ImageError malformed(std::string_view format, std::string_view why);
// One frame as the decoders' result, its pixels moved (a braced list would copy them).
std::vector<RgbaFrame> one_frame(RgbaFrame&& frame);

// GIF and BMP.
Frames decode_with_stb(ImageFormat format, Bytes bytes);
Frames decode_png(Bytes bytes);
Frames decode_jpeg(Bytes bytes);
// What libpng holds beside the pixels while it decodes rows of this width.
std::uint64_t png_working_bytes(std::uint64_t width);
// PNM, P1 to P7 (P7 is PAM).
Frames decode_pnm(Bytes bytes);
Frames decode_webp(Bytes bytes);
Frames decode_tiff(Bytes bytes);
Frames decode_ico(Bytes bytes);

// How many frames a GIF holds, counted from its blocks without decoding; stops at the first block
// it does not understand (the decoder then reports the fault).
std::uint64_t count_gif_frames(Bytes bytes);

}  // namespace ui::image_detail
