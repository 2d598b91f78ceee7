// PNG, JPEG, GIF and BMP through stb_image.

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

std::string_view failure_reason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "the decoder gave no reason";
}

// Skips a chain of GIF data sub-blocks (size byte, data) ending with a zero size; false if cut off.
bool skip_sub_blocks(Bytes bytes, std::size_t& at) {
    while (at < bytes.size()) {
        const std::size_t size = bytes[at++];
        if (size == 0) {
            return true;
        }
        at += size;
    }
    return false;
}

std::size_t colour_table_bytes(std::uint8_t flags) {
    return (flags & 0x80) != 0 ? 3u * (std::size_t{1} << ((flags & 0x07) + 1)) : 0;
}

// The GIF decoder works on canvases of the logical screen, whatever the frames' own sizes: its
// drawing canvas and background (4 bytes a pixel each) and a history (1 byte), all allocated and
// cleared before it reads a block, and then the stack of all frames it hands back, which we copy.
// So the bound counts those too, from the header and the frame count, before the decoder runs.
std::expected<void, ImageError> check_gif_size(Bytes bytes, std::uint64_t width, std::uint64_t height) {
    const std::uint64_t frame_count = count_gif_frames(bytes);
    if (frame_count == 0) {
        return std::unexpected(malformed("GIF", "the file holds no image"));
    }
    const std::uint64_t pixels = width * height;  // each below 2^16
    const std::uint64_t frames_limit = kMaxDecodedImageBytes / 4 / std::max<std::uint64_t>(pixels, 1);
    const std::uint64_t decoder_frames = std::min(frame_count, frames_limit + 1);
    return check_decoded_size("GIF", width, height, frame_count, pixels * 9 + pixels * 4 * decoder_frames);
}

Frames decode_gif(Bytes bytes, int width, int height) {
    if (auto fits =
            check_gif_size(bytes, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        !fits) {
        return std::unexpected(fits.error());
    }
    int* delays = nullptr;
    int x = 0;
    int y = 0;
    int z = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_gif_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &delays, &x, &y, &z, &channels, 4));
    std::unique_ptr<int, StbFree> delay_list(delays);
    if (!pixels) {
        return std::unexpected(malformed("GIF", failure_reason()));
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(x) * static_cast<std::size_t>(y) * 4;
    std::vector<RgbaFrame> frames;
    frames.reserve(static_cast<std::size_t>(z));
    for (int i = 0; i < z; ++i) {
        RgbaFrame frame{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), {}, {}, false};
        const stbi_uc* start = pixels.get() + frame_bytes * static_cast<std::size_t>(i);
        frame.rgba.assign(start, start + frame_bytes);
        if (delays != nullptr && z > 1) {
            frame.delay = std::chrono::milliseconds(std::max(delays[i], 0));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::uint32_t big_endian32(Bytes b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

std::uint32_t little_endian(Bytes b, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The size a header declares, read here because stb_image refuses large images with a reason of
// its own ("too large") that would hide the limit.
std::optional<std::pair<std::uint64_t, std::uint64_t>> declared_size(ImageFormat format, Bytes bytes) {
    switch (format) {
        case ImageFormat::Png:  // signature, IHDR length and type, then width and height
            if (bytes.size() >= 24) {
                return std::pair{std::uint64_t{big_endian32(bytes, 16)},
                                 std::uint64_t{big_endian32(bytes, 20)}};
            }
            break;
        case ImageFormat::Gif:  // the logical screen
            if (bytes.size() >= 10) {
                return std::pair{std::uint64_t{little_endian(bytes, 6, 2)},
                                 std::uint64_t{little_endian(bytes, 8, 2)}};
            }
            break;
        case ImageFormat::Bmp:  // BITMAPINFOHEADER or later: signed width and height
            if (bytes.size() >= 26 && little_endian(bytes, 14, 4) >= 40) {
                const auto width = static_cast<std::int32_t>(little_endian(bytes, 18, 4));
                const auto height = static_cast<std::int32_t>(little_endian(bytes, 22, 4));
                return std::pair{static_cast<std::uint64_t>(std::abs(std::int64_t{width})),
                                 static_cast<std::uint64_t>(std::abs(std::int64_t{height}))};
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

// stb_image allocates room for a PNG chunk's data from the length the chunk declares, before it
// reads the data: a few bytes declaring 2 GiB would take 2 GiB. A chunk whose data the file doesn't
// hold is refused first; what is left over for the decoder is bounded by the file's size.
std::expected<void, ImageError> check_png_chunks(Bytes bytes) {
    std::size_t at = 8;  // past the signature
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = big_endian32(bytes, at);
        if (length > bytes.size() - at - 8) {
            return std::unexpected(malformed(
                "PNG", fmt::format("a chunk says it holds {} bytes, but the file ends before them", length)));
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += 8 + std::size_t{length} + 4;  // length and type, data, checksum
    }
    return {};
}

}  // namespace

std::uint64_t count_gif_frames(Bytes bytes) {
    // Header (6), logical screen descriptor (7), then the global colour table.
    if (bytes.size() < 13) {
        return 0;
    }
    std::size_t at = 13 + colour_table_bytes(bytes[10]);
    std::uint64_t frames = 0;
    while (at < bytes.size()) {
        const std::uint8_t introducer = bytes[at++];
        if (introducer == 0x21) {  // extension: label, then sub-blocks
            ++at;
            if (!skip_sub_blocks(bytes, at)) {
                break;
            }
            continue;
        }
        if (introducer == 0x2c) {  // image descriptor: 9 bytes, local table, code size, sub-blocks
            if (at + 9 > bytes.size()) {
                break;
            }
            const std::uint8_t flags = bytes[at + 8];
            at += 9 + colour_table_bytes(flags) + 1;
            ++frames;
            if (!skip_sub_blocks(bytes, at)) {
                break;
            }
            continue;
        }
        break;  // the trailer (0x3b) or something the decoder will judge
    }
    return frames;
}

Frames decode_with_stb(ImageFormat format, Bytes bytes) {
    const std::string_view name = image_format_info(format).name;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::unexpected(malformed(name, "the file is larger than 2 GiB"));
    }
    const int length = static_cast<int>(bytes.size());
    if (auto declared = declared_size(format, bytes);
        declared && declared->first != 0 && declared->second != 0) {
        auto fits = format == ImageFormat::Gif ? check_gif_size(bytes, declared->first, declared->second)
                                               : check_decoded_size(name, declared->first, declared->second);
        if (!fits) {
            return std::unexpected(fits.error());
        }
    }
    if (format == ImageFormat::Png) {
        if (auto chunks = check_png_chunks(bytes); !chunks) {
            return std::unexpected(chunks.error());
        }
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        return std::unexpected(malformed(name, failure_reason()));
    }
    if (format == ImageFormat::Gif) {
        return decode_gif(bytes, width, height);
    }
    if (auto fits =
            check_decoded_size(name, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        !fits) {
        return std::unexpected(fits.error());
    }
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    if (!pixels) {
        return std::unexpected(malformed(name, failure_reason()));
    }
    RgbaFrame frame{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}, {}, false};
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    frame.rgba.assign(pixels.get(), pixels.get() + size);
    std::vector<RgbaFrame> frames;
    frames.push_back(std::move(frame));
    return frames;
}

}  // namespace ui::image_detail
