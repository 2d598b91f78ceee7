// ICO: the icon directory, then the largest image in it (more pixels first, then more colour
// bits). An entry holds either a PNG file or a headerless BMP (a DIB with an AND mask below it).

#include <algorithm>
#include <optional>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kIcoName = "ICO";

// Little-endian, without a bounds check: the caller makes sure that at + 1 (at + 3 for u32) lies
// inside the span.
std::uint16_t u16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// The sizes and bit count are the directory's claims and serve only to rank entries; the decoder
// takes the real size from the data. That data is a view into the file's bytes, so an entry must
// not outlive them.
struct Entry {
    std::uint32_t width = 0;  // 0 in the directory means 256
    std::uint32_t height = 0;
    std::uint16_t bit_count = 0;
    Bytes data;
};

// The directory's entries whose data lies inside the file.
std::vector<Entry> read_directory(Bytes bytes) {
    const std::size_t count = u16(bytes, 4);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 16;
        // A directory cut short keeps the entries read so far. The second entry, for example,
        // starts at 22 and needs 38 bytes of file.
        if (at + 16 > bytes.size()) {
            break;
        }
        const std::uint32_t size = u32(bytes, at + 8);
        const std::uint32_t offset = u32(bytes, at + 12);
        // The offset is tested first so that the subtraction cannot wrap, and offset + size is
        // avoided because it could wrap in 32 bits. In a file of 1000 bytes, offset 900 with size
        // 200 fails as 200 > 100. Only this entry is skipped; later ones may still be usable.
        if (offset > bytes.size() || size > bytes.size() - offset || size == 0) {
            continue;
        }
        entries.push_back(Entry{bytes[at] == 0 ? 256u : bytes[at], bytes[at + 1] == 0 ? 256u : bytes[at + 1],
                                u16(bytes, at + 6), bytes.subspan(offset, size)});
    }
    return entries;
}

// A DIB as icons store it: BITMAPINFOHEADER, palette, XOR rows and AND-mask rows, bottom up; the
// header's height counts both.
Frames decode_dib(Bytes dib) {
    if (dib.size() < 40 || u32(dib, 0) < 40) {
        return std::unexpected(malformed(kIcoName, "an entry's bitmap header is cut off"));
    }
    const std::uint32_t header_size = u32(dib, 0);
    const auto raw_width = static_cast<std::int32_t>(u32(dib, 4));
    const auto raw_height = static_cast<std::int32_t>(u32(dib, 8));
    const std::uint16_t bits = u16(dib, 14);
    const std::uint32_t compression = u32(dib, 16);
    std::uint32_t colours_used = u32(dib, 32);
    // A height of 1 would halve to no rows at all. Negative heights are refused too.
    if (raw_width <= 0 || raw_height <= 1 || compression != 0) {
        return std::unexpected(
            malformed(kIcoName, "an entry's bitmap has a size or compression it can't have"));
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return std::unexpected(
            malformed(kIcoName, "an entry's bitmap has an unsupported number of bits a pixel"));
    }
    const auto width = static_cast<std::uint32_t>(raw_width);
    const auto height = static_cast<std::uint32_t>(raw_height) / 2;
    if (auto fits = check_decoded_size(kIcoName, width, height); !fits) {
        return std::unexpected(fits.error());
    }
    // Zero stands for a full palette, and entries past 2^bits could never be indexed, so both
    // become 2^bits: 16 for 4-bit pixels.
    if (bits <= 8 && (colours_used == 0 || colours_used > (1u << bits))) {
        colours_used = 1u << bits;
    }
    const std::uint64_t palette_at = header_size;
    const std::uint64_t pixels_at = palette_at + (bits <= 8 ? std::uint64_t{colours_used} * 4 : 0);
    // Rows are padded to four bytes. For 32x32 at 4 bits with a 40-byte header, the palette takes
    // 64 bytes, pixels start at 104, 32 rows of 16 bytes put the mask at 616, and its 4-byte rows
    // end at 744. The 64-bit sums keep large header values from wrapping.
    const std::uint64_t xor_stride = (std::uint64_t{width} * bits + 31) / 32 * 4;
    const std::uint64_t and_stride = (std::uint64_t{width} + 31) / 32 * 4;
    const std::uint64_t and_at = pixels_at + xor_stride * height;
    // The AND mask may be missing in 32-bit entries, which carry their own alpha.
    const bool has_mask = and_at + and_stride * height <= dib.size();
    // Once this passes, palette and pixel rows lie inside the data, so the loops below read
    // without further bounds checks.
    if (and_at > dib.size() || (!has_mask && bits != 32)) {
        return std::unexpected(malformed(kIcoName, "an entry's pixel data ends early"));
    }
    RgbaFrame frame{width, height, {}, {}, false};
    frame.rgba.resize(std::size_t{width} * height * 4);
    bool any_alpha = false;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Flips the image: with a height of 32, output row 0 comes from stored row 31.
        const std::size_t row = static_cast<std::size_t>(pixels_at + xor_stride * (height - 1 - y));
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = frame.rgba.data() + (std::size_t{y} * width + x) * 4;
            if (bits >= 24) {
                const std::size_t at = row + std::size_t{x} * (bits / 8);
                p[0] = dib[at + 2];
                p[1] = dib[at + 1];
                p[2] = dib[at];
                p[3] = bits == 32 ? dib[at + 3] : 255;
                // Remembers whether a 32-bit image uses its alpha at all; if every value is zero,
                // the mask decides instead.
                any_alpha = any_alpha || (bits == 32 && p[3] != 0);
                continue;
            }
            const std::size_t bit_at = std::size_t{x} * bits;
            const std::uint8_t byte = dib[row + bit_at / 8];
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 10 reads byte 1 shifted by 5.
            const unsigned index = (byte >> (8 - bits - bit_at % 8)) & ((1u << bits) - 1);
            // A palette may be shorter than the index range: with 10 colours at 4 bits, index 12
            // would read pixel data as a colour.
            if (index >= colours_used) {
                return std::unexpected(
                    malformed(kIcoName, "an entry's pixel names a colour its palette lacks"));
            }
            const std::size_t colour = static_cast<std::size_t>(palette_at) + index * 4;
            p[0] = dib[colour + 2];
            p[1] = dib[colour + 1];
            p[2] = dib[colour];
            p[3] = 255;
        }
    }
    // The AND mask makes pixels transparent, unless a 32-bit entry gives its own alpha.
    if (has_mask && !(bits == 32 && any_alpha)) {
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::size_t row = static_cast<std::size_t>(and_at + and_stride * (height - 1 - y));
            for (std::uint32_t x = 0; x < width; ++x) {
                const bool transparent = ((dib[row + x / 8] >> (7 - x % 8)) & 1) != 0;
                // Replaces alpha outright, which also makes unmasked pixels opaque in a 32-bit
                // image whose alpha was all zero. Colours under transparent pixels stay until
                // premultiplying turns them to zero.
                frame.rgba[(std::size_t{y} * width + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return one_frame(std::move(frame));
}

}  // namespace

Frames decode_ico(Bytes bytes) {
    std::vector<Entry> entries = read_directory(bytes);
    if (entries.empty()) {
        return std::unexpected(malformed(kIcoName, "the icon directory lists no image inside the file"));
    }
    // At equal size, 32 bits beat 8; on a full tie max_element keeps the earlier entry. If the
    // chosen entry fails to decode, its error is the result and no other entry is tried.
    const auto best = std::max_element(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const std::uint64_t pixels_a = std::uint64_t{a.width} * a.height;
        const std::uint64_t pixels_b = std::uint64_t{b.width} * b.height;
        return pixels_a != pixels_b ? pixels_a < pixels_b : a.bit_count < b.bit_count;
    });
    // The entry's own bytes tell the two kinds apart. Anything not sniffed as PNG goes to
    // decode_dib, which checks the header itself.
    if (sniff_image_format(best->data) == ImageFormat::Png) {
        return decode_png(best->data);
    }
    return decode_dib(best->data);
}

}  // namespace ui::image_detail
