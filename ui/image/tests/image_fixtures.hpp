#pragma once

// Image files made in the test from known pixels, so that every decoder is checked against the
// pixels that went in. Each maker writes through a library other than the decoder under test where
// one exists (stb_image_write, libwebp's encoder, libtiff's writer); GIF, ICO and PNM are built by hand.

#include <cstdint>
#include <string>
#include <vector>

namespace ui::testing {

using ByteVector = std::vector<std::uint8_t>;

// Straight RGBA pixels of a small picture, rows top to bottom.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ByteVector rgba;
};

// 3 × 2: red, green, blue / white, black, half-transparent yellow.
Picture known_picture();
// The same without its transparency (yellow opaque), for formats without alpha.
Picture opaque_picture();

ByteVector make_png(const Picture& picture);
ByteVector make_bmp(const Picture& picture);
ByteVector make_jpeg(const Picture& picture, int quality);
// A GIF of the given frames (each a picture of the same size, opaque, at most 4 colours in all),
// each shown for delay_cs hundredths of a second.
ByteVector make_gif(const std::vector<Picture>& frames, std::uint16_t delay_cs);
ByteVector make_webp_lossless(const Picture& picture);
ByteVector make_webp_animation(const std::vector<Picture>& frames, int delay_ms);
ByteVector make_tiff(const Picture& picture, bool with_alpha);
// An icon with one 32-bit DIB entry of the picture, and optionally a smaller entry before it.
ByteVector make_ico_dib32(const Picture& picture);
// An icon whose only entry is an 8-bit palette DIB with an AND mask (the given pixels transparent).
ByteVector make_ico_dib8(const Picture& picture, const std::vector<bool>& transparent);
ByteVector make_ico_png(const Picture& picture);

ByteVector bytes_of(std::string_view text);

}  // namespace ui::testing
