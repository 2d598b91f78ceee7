// GIF and BMP through stb_image, behind checks of their headers made here first.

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

std::uint32_t little_endian(Bytes b, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The BMP header, checked before stb_image sees the file: stb would allocate the whole picture and
// read zeros past the end of a file that claims more rows than it holds. Headers stb does not read
// (RLE, embedded JPEG or PNG) are left to its own refusal.
std::expected<void, ImageError> check_bmp_header(Bytes bytes) {
    if (bytes.size() < 26) {
        return std::unexpected(malformed("BMP", "the header is cut off"));
    }
    const std::uint64_t data_at = little_endian(bytes, 10, 4);
    const std::uint32_t info_size = little_endian(bytes, 14, 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t depth = 0;
    std::uint32_t compression = 0;
    if (info_size == 12) {  // the old core header: 16-bit sizes
        width = little_endian(bytes, 18, 2);
        height = little_endian(bytes, 20, 2);
        depth = little_endian(bytes, 24, 2);
    } else if (info_size >= 40 && bytes.size() >= 34) {  // signed width and height
        width = static_cast<std::uint64_t>(
            std::abs(std::int64_t{static_cast<std::int32_t>(little_endian(bytes, 18, 4))}));
        height = static_cast<std::uint64_t>(
            std::abs(std::int64_t{static_cast<std::int32_t>(little_endian(bytes, 22, 4))}));
        depth = little_endian(bytes, 28, 2);
        compression = little_endian(bytes, 30, 4);
    } else {
        return {};
    }
    if (width == 0 || height == 0) {
        return {};
    }
    // stb's output, which the frame then copies, counts as working memory.
    if (auto fits = check_decoded_size("BMP", width, height, 1, width * height * 4); !fits) {
        return fits;
    }
    const bool plain_rows = compression == 0 || compression == 3 || compression == 6;
    if (plain_rows && depth > 0 && depth <= 32) {
        const std::uint64_t row_bytes = (width * depth + 31) / 32 * 4;
        if (data_at > bytes.size() ||
            (height - 1) * row_bytes + (width * depth + 7) / 8 > bytes.size() - data_at) {
            return std::unexpected(malformed(
                "BMP", fmt::format("the file ends before the {} rows of {} pixels its header declares",
                                   height, width)));
        }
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
    if (format == ImageFormat::Gif && bytes.size() >= 10) {  // the logical screen
        const std::uint64_t screen_width = little_endian(bytes, 6, 2);
        const std::uint64_t screen_height = little_endian(bytes, 8, 2);
        if (screen_width != 0 && screen_height != 0) {
            if (auto fits = check_gif_size(bytes, screen_width, screen_height); !fits) {
                return std::unexpected(fits.error());
            }
        }
    }
    if (format == ImageFormat::Bmp) {
        if (auto header = check_bmp_header(bytes); !header) {
            return std::unexpected(header.error());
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
    const auto pixel_bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (auto fits = check_decoded_size(name, static_cast<std::uint64_t>(width),
                                       static_cast<std::uint64_t>(height), 1, pixel_bytes);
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
