// PNG through libpng, read from memory, rows decoded straight into the frame as 8-bit RGBA (16-bit
// samples keep their high byte; gamma is not applied, as browsers and other decoders here do not).

#include <csetjmp>
#include <cstring>

#include <fmt/format.h>
#include <png.h>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kPngName = "PNG";

std::uint32_t big_endian32(Bytes b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// libpng reports faults by a long jump out of its own frames: the functions that call it hold only
// plain data, so that no destructor is skipped.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Bytes bytes;
    std::size_t at = 0;
    char error[192] = {};
};

void on_error(png_structp png, png_const_charp message) {
    auto& reader = *static_cast<PngReader*>(png_get_error_ptr(png));
    if (reader.error[0] == '\0') {
        std::snprintf(reader.error, sizeof reader.error, "%s", message != nullptr ? message : "");
    }
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, std::size_t count) {
    auto& reader = *static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > reader.bytes.size() - reader.at) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, reader.bytes.data() + reader.at, count);
    reader.at += count;
}

// Reads the header and sets the transformations to 8-bit RGBA; false on a fault.
bool read_header(PngReader& reader, std::uint32_t& width, std::uint32_t& height, int& passes) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) {
        return false;
    }
    png_set_read_fn(reader.png, &reader, read_bytes);
    png_read_info(reader.png, reader.info);
    const int colour = png_get_color_type(reader.png, reader.info);
    const int depth = png_get_bit_depth(reader.png, reader.info);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(reader.png);
    }
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(reader.png);
    }
    const bool transparent = png_get_valid(reader.png, reader.info, PNG_INFO_tRNS) != 0;
    if (transparent) {
        png_set_tRNS_to_alpha(reader.png);
    }
    if (depth == 16) {
        png_set_strip_16(reader.png);
    }
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(reader.png);
    }
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !transparent) {
        png_set_filler(reader.png, 0xff, PNG_FILLER_AFTER);
    }
    passes = png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    width = png_get_image_width(reader.png, reader.info);
    height = png_get_image_height(reader.png, reader.info);
    if (png_get_rowbytes(reader.png, reader.info) != std::size_t{width} * 4) {
        png_error(reader.png, "the pixel layout did not become RGBA");
    }
    return true;
}

// Each pass of an interlaced image writes its own pixels into the rows it crosses.
bool read_rows(PngReader& reader, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
               int passes) {
    if (setjmp(png_jmpbuf(reader.png)) != 0) {
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y) {
            png_read_row(reader.png, pixels + std::size_t{y} * width * 4, nullptr);
        }
    }
    return true;
}

// The size IHDR declares (it must come first), checked before libpng allocates anything for it.
std::expected<void, ImageError> check_declared_size(Bytes bytes) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return {};  // libpng says what is wrong
    }
    const std::uint64_t width = big_endian32(bytes, 16);
    const std::uint64_t height = big_endian32(bytes, 20);
    if (width == 0 || height == 0) {
        return {};
    }
    return check_decoded_size(kPngName, width, height, 1, png_working_bytes(width));
}

// A chunk whose data the file doesn't hold is refused before it is read.
std::expected<void, ImageError> check_png_chunks(Bytes bytes) {
    std::size_t at = 8;  // past the signature
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = big_endian32(bytes, at);
        if (length > bytes.size() - at - 8) {
            return std::unexpected(malformed(
                kPngName,
                fmt::format("a chunk says it holds {} bytes, but the file ends before them", length)));
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += 8 + std::size_t{length} + 4;  // length and type, data, checksum
    }
    return {};
}

struct PngDestroy {
    PngReader& reader;
    ~PngDestroy() { png_destroy_read_struct(&reader.png, &reader.info, nullptr); }
};

}  // namespace

std::uint64_t png_working_bytes(std::uint64_t width) {
    // Its current and previous filtered rows at up to 8 bytes a pixel, and inflate's window and state.
    return 2 * (width * 8 + 64) + 256 * 1024;
}

Frames decode_png(Bytes bytes) {
    if (auto fits = check_declared_size(bytes); !fits) {
        return std::unexpected(fits.error());
    }
    if (auto chunks = check_png_chunks(bytes); !chunks) {
        return std::unexpected(chunks.error());
    }
    PngReader reader;
    reader.bytes = bytes;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
    if (reader.png == nullptr) {
        return std::unexpected(malformed(kPngName, "the decoder ran out of memory"));
    }
    const PngDestroy destroy{reader};
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        return std::unexpected(malformed(kPngName, "the decoder ran out of memory"));
    }
    auto failure = [&] { return std::unexpected(malformed(kPngName, reader.error)); };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int passes = 1;
    if (!read_header(reader, width, height, passes)) {
        return failure();
    }
    if (auto fits = check_decoded_size(kPngName, width, height, 1, png_working_bytes(width)); !fits) {
        return std::unexpected(fits.error());
    }
    RgbaFrame frame{width, height, {}, {}, false};
    frame.rgba.resize(std::size_t{width} * height * 4);
    if (!read_rows(reader, frame.rgba.data(), width, height, passes)) {
        return failure();
    }
    return one_frame(std::move(frame));
}

}  // namespace ui::image_detail
