// TIFF through libtiff, read from memory; the first image of the file, as RGBA. libtiff's RGBA
// interface gives associated (premultiplied) alpha.

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <tiffio.h>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kTiffName = "TIFF";

struct MemoryFile {
    Bytes bytes;
    toff_t at = 0;
    std::string error;
};

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
    auto& file = *static_cast<MemoryFile*>(handle);
    if (size <= 0 || file.at >= file.bytes.size()) {
        return 0;
    }
    const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.bytes.size() - file.at);
    std::memcpy(buffer, file.bytes.data() + file.at, static_cast<std::size_t>(count));
    file.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto& file = *static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) {
        base = file.at;
    } else if (whence == SEEK_END) {
        base = file.bytes.size();
    }
    file.at = base + offset;
    return file.at;
}

int close_proc(thandle_t) {
    return 0;
}
toff_t size_proc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}
int map_proc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmap_proc(thandle_t, void*, toff_t) {}

// libtiff reports through handlers; the first error of this file is kept for the message.
int error_handler(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
    auto& file = *static_cast<MemoryFile*>(user_data);
    if (file.error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        file.error = module != nullptr ? std::string(module) + ": " + text : text;
    }
    return 1;
}

int warning_handler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// No codec libtiff carries turns a byte into more than this (deflate stops near 1,032, LZW's codes
// near 1,400), except the fax codes, where a blank row of thousands of pixels takes a few bits.
constexpr std::uint64_t kMaxCompressionRatio = 1 << 12;
constexpr std::uint64_t kMaxFaxCompressionRatio = 1 << 16;

bool is_fax(std::uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// Every strip or tile must lie inside the file and be able to hold the pixels it stands for: a
// short file that claims a large image is refused before the raster is allocated. Gives the
// largest stored strip or tile, which libtiff reads into a buffer of its own.
std::expected<std::uint64_t, ImageError> check_chunks(TIFF* tiff, std::uint64_t file_size,
                                                      std::uint32_t height) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint32_t rows_per_strip = height;
    if (!tiled) {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
        rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, height);
    }
    const std::uint32_t strips_down = (height + rows_per_strip - 1) / rows_per_strip;
    const std::uint64_t ratio = compression == COMPRESSION_NONE ? 1
                                : is_fax(compression)           ? kMaxFaxCompressionRatio
                                                                : kMaxCompressionRatio;
    std::uint64_t largest = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
        const std::uint64_t stored = TIFFGetStrileByteCount(tiff, i);
        if (offset > file_size || stored > file_size - offset) {
            return std::unexpected(malformed(
                kTiffName,
                fmt::format("strip or tile {} lies outside the file ({} bytes at {})", i, stored, offset)));
        }
        std::uint64_t decoded = 0;
        if (tiled) {
            decoded = static_cast<std::uint64_t>(TIFFTileSize64(tiff));
        } else {
            // Strips run down each plane in turn; the last one of a plane may hold fewer rows.
            const std::uint32_t down = i % strips_down;
            const std::uint32_t rows = std::min(rows_per_strip, height - down * rows_per_strip);
            decoded = static_cast<std::uint64_t>(TIFFVStripSize64(tiff, rows));
        }
        if (decoded > stored * ratio) {
            return std::unexpected(malformed(
                kTiffName,
                fmt::format("strip or tile {} stores {} bytes, too few for the {} bytes of pixels it holds",
                            i, stored, decoded)));
        }
        largest = std::max(largest, stored);
    }
    return largest;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

Frames decode_tiff(Bytes bytes) {
    MemoryFile file{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), error_handler, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warning_handler, &file);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodedImageBytes));
    // "m": never map the file (it is memory already).
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("memory", "rm", &file, read_proc, write_proc,
                                                            seek_proc, close_proc, size_proc, map_proc,
                                                            unmap_proc, options.get()));
    auto failure = [&](std::string_view fallback) {
        return std::unexpected(
            malformed(kTiffName, file.error.empty() ? fallback : std::string_view(file.error)));
    };
    if (!tiff) {
        return failure("the header is damaged");
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
        return failure("the image has no width or height");
    }
    if (auto fits = check_decoded_size(kTiffName, width, height); !fits) {
        return std::unexpected(fits.error());
    }
    char why[1024] = {};
    if (TIFFRGBAImageOK(tiff.get(), why) != 1) {
        return std::unexpected(
            malformed(kTiffName, why[0] != '\0' ? why : "the image's kind is not supported"));
    }
    const auto stored = check_chunks(tiff.get(), bytes.size(), height);
    if (!stored) {
        return std::unexpected(stored.error());
    }
    // libtiff decodes one strip or tile at a time into a buffer of its own (one for each plane when
    // the samples are stored apart), beside the stored bytes it reads.
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t chunk = static_cast<std::uint64_t>(
        TIFFIsTiled(tiff.get()) != 0 ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get()));
    const std::uint64_t working = chunk * (planar == PLANARCONFIG_SEPARATE ? samples : 1) + *stored;
    if (auto fits = check_decoded_size(kTiffName, width, height, 1, working); !fits) {
        return std::unexpected(fits.error());
    }
    RgbaFrame frame{width, height, {}, {}, true};
    frame.rgba.resize(std::size_t{width} * height * 4);
    // The raster holds one 32-bit word per pixel with red in the lowest byte: RGBA bytes in memory
    // on the little-endian machines we build for.
    static_assert(std::endian::native == std::endian::little);
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                  reinterpret_cast<std::uint32_t*>(frame.rgba.data()), ORIENTATION_TOPLEFT,
                                  0) != 1) {
        return failure("the image data does not decode");
    }
    return one_frame(std::move(frame));
}

}  // namespace ui::image_detail
