#pragma once

// Image files made in the test from known pixels, so that every decoder is checked against the
// pixels that went in. Each maker writes through a library other than the decoder under test where
// one exists (stb_image_write, libwebp's encoder, libtiff's writer); GIF, ICO and PNM are built by hand.

#include <cstdint>
#include <functional>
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
// A PNG of any layout libpng writes: rows packed as the colour type and depth say, and for a
// palette its RGB triples; `transparency` is the tRNS chunk's data, if any.
struct PngLayout {
    int colour_type = 6;
    int bit_depth = 8;
    bool interlaced = false;
    ByteVector palette;
    ByteVector transparency;
};
ByteVector make_png_with(std::uint32_t width, std::uint32_t height, const PngLayout& layout,
                         const ByteVector& packed_rows);
// The same with each packed row asked for in turn (for pictures too large to hold whole).
ByteVector make_png_from_rows(std::uint32_t width, std::uint32_t height, const PngLayout& layout,
                              const std::function<const std::uint8_t*(std::uint32_t)>& row);
ByteVector make_bmp(const Picture& picture);
// Through libjpeg's writer: progressive, grey (from the red samples), both, or Adobe CMYK whose
// stored values decode to the picture's colours.
enum class JpegLayout : std::uint8_t { Progressive, Grey, GreyProgressive, Cmyk };
ByteVector make_jpeg_with(const Picture& picture, JpegLayout layout);
ByteVector make_jpeg(const Picture& picture, int quality);
// A JPEG with its frame header's size changed: its scans then hold far too little data, which the
// decoder fills in.
ByteVector jpeg_claiming_size(ByteVector jpeg, std::uint16_t width, std::uint16_t height);
// A JPEG whose last scan is repeated until the file holds `scans` scans.
ByteVector jpeg_with_scans(ByteVector jpeg, int scans);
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
// Little-endian values appended.
void put16(ByteVector& out, std::uint32_t value);
void put32(ByteVector& out, std::uint32_t value);

}  // namespace ui::testing
