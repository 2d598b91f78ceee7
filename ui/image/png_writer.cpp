/*
 * Encodes pixels as a PNG file in memory through stb_image_write, whose output append collects in
 * a vector. Premultiplied BGRA frames are first turned into straight RGBA, then take the same path
 * as RGBA input.
 */
#include "ui/image/png_writer.hpp"

#include <algorithm>

#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace ui {

namespace {

void append(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                          std::uint32_t height) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(append, &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                           static_cast<int>(width) * 4);
    return out;
}

std::vector<std::uint8_t> encode_png(const ImageFrame& frame) {
    std::vector<std::uint8_t> rgba(frame.bgra.size());
    for (std::size_t i = 0; i + 3 < frame.bgra.size(); i += 4) {
        const unsigned a = frame.bgra[i + 3];
        auto straight = [a](unsigned c) {
            // Rounded division: c 64 at alpha 128 gives (16320 + 64) / 128 = 128. The clamp
            // catches colour larger than its alpha, and alpha 0 gives black instead of dividing by
            // zero.
            return a == 0 ? std::uint8_t{0}
                          : static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
        };
        // Reads blue-first and writes red-first, so indices 0 and 2 swap.
        rgba[i] = straight(frame.bgra[i + 2]);
        rgba[i + 1] = straight(frame.bgra[i + 1]);
        rgba[i + 2] = straight(frame.bgra[i]);
        rgba[i + 3] = static_cast<std::uint8_t>(a);
    }
    return encode_png_rgba(rgba, frame.width, frame.height);
}

}  // namespace ui
