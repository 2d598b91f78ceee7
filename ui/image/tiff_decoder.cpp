// TIFF through libtiff, read from memory; the first image of the file, as RGBA. libtiff's RGBA
// interface gives associated (premultiplied) alpha.

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
    return std::vector<RgbaFrame>{std::move(frame)};
}

}  // namespace ui::image_detail
