/*
 * Builds small image files in memory as test input, in PNG, JPEG, BMP, GIF, WebP, TIFF and ICO
 * form. Each builder takes RGBA pixels, or packed rows for the lower-level PNG functions, and
 * returns the finished file as a byte vector; the TIFF one goes through a temporary file on the
 * way. Where a library can write the format, it is used; GIF and the ICO container are laid out
 * byte by byte with put16 and put32. Two JPEG helpers instead alter a finished file, changing its
 * claimed size or repeating a scan. The builders share no state, so they can be called in any
 * order.
 */
#include "ui/image/tests/image_fixtures.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include <png.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "ui/image/png_writer.hpp"

namespace ui::testing {

// Writes the low 16 bits, low byte first, as GIF and ICO store their numbers; higher bits are
// dropped.
void put16(ByteVector& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x12345678 comes out as 78 56 34 12.
void put32(ByteVector& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

namespace {

// Write callback for stb, which may hand over a file in many pieces; context is the ByteVector
// that collects them in order.
void append(void* context, void* data, int size) {
    auto& out = *static_cast<ByteVector*>(context);
    out.insert(out.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// LZW codes written least significant bit first, in sub-blocks of at most 255 bytes.
class GifCodeWriter {
  public:
    // Packs the low bits of code upwards from bit_, opening a new byte when the last one is full,
    // so a code may straddle two bytes. With 3-bit codes, 4, 0, 1 give 0x44 0x00: the 4 sets bit
    // 2, the 1 sets bit 6, and its last zero bit starts the second byte.
    void write(unsigned code, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i) {
            if (bit_ == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (((code >> i) & 1) << bit_));
            bit_ = (bit_ + 1) % 8;
        }
    }
    // Puts a length byte before each sub-block and a zero length after the last, which is how a
    // GIF reader finds the end. 300 bytes become blocks of 255 and 45. Nothing is reset here, so
    // each frame needs a writer of its own.
    void finish(ByteVector& out) const {
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
            out.push_back(static_cast<std::uint8_t>(size));
            out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
        out.push_back(0);
    }

  private:
    ByteVector bytes_;
    // Next free bit in the last byte; 0 means that the next bit opens a new byte.
    unsigned bit_ = 0;
};

}  // namespace

// Red, green and blue over white, black and half-transparent yellow, top row first. These are six
// distinct colours, more than make_gif accepts.
Picture known_picture() {
    return {3, 2, {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                   255, 255, 255, 255, 0, 0,   0, 255, 255, 255, 0,   128}};
}

// Byte 23 is the alpha of the last pixel, (1 * 3 + 2) * 4 + 3, the one pixel of known_picture that
// is not opaque.
Picture opaque_picture() {
    Picture picture = known_picture();
    picture.rgba[23] = 255;
    return picture;
}

ByteVector bytes_of(std::string_view text) {
    return ByteVector(text.begin(), text.end());
}

// Uses the project's own encoder, whereas make_png_from_rows drives libpng directly and so can
// choose depth, colour type, palette and interlacing.
ByteVector make_png(const Picture& picture) {
    return encode_png_rgba(picture.rgba, picture.width, picture.height);
}

// Asks row for each line as it is written, so the whole picture need not be in memory. An
// interlaced image asks for all rows again in every pass, so row must give the same data each time
// it is called with the same y. The pointer must stay valid until that row has been written.
ByteVector make_png_from_rows(std::uint32_t width, std::uint32_t height, const PngLayout& layout,
                              const std::function<const std::uint8_t*(std::uint32_t)>& row) {
    // The test's own writer: a fault stops the test program, which is what a test wants.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ByteVector out;
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, std::size_t size) {
            auto& bytes = *static_cast<ByteVector*>(png_get_io_ptr(writer));
            bytes.insert(bytes.end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, layout.bit_depth, layout.colour_type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes the palette as R, G, B triples; one or two bytes left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3) {
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    // One alpha value per palette entry, starting from entry 0. Like the palette, this must be set
    // before png_write_info, which writes both chunks.
    if (!layout.transparency.empty()) {
        png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    // Must follow png_write_info: libpng knows the bit depth only once the header is written, and
    // ignores this call for depths other than 16.
    png_set_swap(png);  // 16-bit samples are given in the machine's order
    // Adam7 gives 7 passes. Full rows are passed in each one, and libpng picks out the pixels that
    // belong to the pass.
    const int passes = layout.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y) {
            png_write_row(png, row(y));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The row length is derived from the data, so height must not be zero and all rows must be equally
// long, without filter bytes. A 1-bit image 10 pixels wide and 2 high takes 4 bytes, 2 for each
// row.
ByteVector make_png_with(std::uint32_t width, std::uint32_t height, const PngLayout& layout,
                         const ByteVector& packed_rows) {
    const std::size_t row_bytes = packed_rows.size() / height;
    return make_png_from_rows(width, height, layout,
                              [&](std::uint32_t y) { return packed_rows.data() + y * row_bytes; });
}

// Uses libjpeg for the layouts that stb cannot write: grey, CMYK and progressive. Alpha is dropped
// in all of them.
ByteVector make_jpeg_with(const Picture& picture, JpegLayout layout) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    const bool grey = layout == JpegLayout::Grey || layout == JpegLayout::GreyProgressive;
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : layout == JpegLayout::Cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // Derives the component table from the input colour space, so that must be set first. Quality,
    // sampling and progression come afterwards because this call would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // No chroma subsampling: on a picture this small it would blend the colours.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    if (layout == JpegLayout::Progressive || layout == JpegLayout::GreyProgressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    ByteVector row(picture.width * 4);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* pixel = &picture.rgba[(y * picture.width + x) * 4];
            if (grey) {
                // Grey takes the red channel alone and fills just the first width bytes of the
                // row.
                row[x] = pixel[0];
            } else {
                // Adobe's CMYK is stored inverted: with K at 255 the stored C, M, Y are R, G, B.
                row[x * 4] = pixel[0];
                row[x * 4 + 1] = pixel[1];
                row[x * 4 + 2] = pixel[2];
                row[x * 4 + 3] = 255;
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress. libjpeg allocated the
    // buffer with malloc and jpeg_destroy_compress leaves it alone, so it is copied and then freed
    // here.
    ByteVector out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

ByteVector make_bmp(const Picture& picture) {
    ByteVector out;
    stbi_write_bmp_to_func(append, &out, static_cast<int>(picture.width), static_cast<int>(picture.height), 4,
                           picture.rgba.data());
    return out;
}

ByteVector make_jpeg(const Picture& picture, int quality) {
    ByteVector out;
    stbi_write_jpg_to_func(append, &out, static_cast<int>(picture.width), static_cast<int>(picture.height), 4,
                           picture.rgba.data(), quality);
    return out;
}

// Changes only the frame header; the coded data still describes the original picture. A file
// without a baseline or progressive frame marker comes back unchanged.
ByteVector jpeg_claiming_size(ByteVector jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t at = 0; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xff && (jpeg[at + 1] == 0xc0 || jpeg[at + 1] == 0xc2)) {
            // After the marker come two length bytes and one precision byte, then height before
            // width, high byte first. A height of 300 is stored as 01 2c.
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// Repeats the last scan, header included, until the file has the number of scans asked for. A file
// with one scan and scans at 5 gets four copies; one that already has enough keeps its content.
// The input must end with the EOI marker.
ByteVector jpeg_with_scans(ByteVector jpeg, int scans) {
    // Entropy-coded data stuffs every 0xff with a zero, so 0xff 0xda is always a scan header.
    int count = 0;
    std::size_t last = 0;
    for (std::size_t at = 0; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xff && jpeg[at + 1] == 0xda) {
            ++count;
            last = at;
        }
    }
    const std::size_t end = jpeg.size() - 2;  // the EOI marker
    const ByteVector scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                          jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    ByteVector out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (; count < scans; ++count) {
        out.insert(out.end(), scan.begin(), scan.end());
    }
    out.insert(out.end(), {0xff, 0xd9});
    return out;
}

// Needs at least one frame, whose size becomes the screen size. Alpha is ignored, and delay_cs is
// in hundredths of a second.
ByteVector make_gif(const std::vector<Picture>& frames, std::uint16_t delay_cs) {
    // A global table of four colours from the frames' pixels.
    std::map<std::uint32_t, std::uint8_t> palette;
    for (const Picture& frame : frames) {
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
            const std::uint32_t rgb =
                (std::uint32_t{frame.rgba[i]} << 16) | (frame.rgba[i + 1] << 8) | frame.rgba[i + 2];
            // emplace leaves a known colour alone, so indices follow first appearance: 0, 1, 2 and
            // so on.
            palette.emplace(rgb, static_cast<std::uint8_t>(palette.size()));
        }
    }
    if (palette.size() > 4) {
        throw std::logic_error("make_gif takes at most four colours");
    }
    ByteVector out = bytes_of("GIF89a");
    put16(out, frames[0].width);
    put16(out, frames[0].height);
    out.push_back(0x80 | 0x01);  // global table of 2^(1+1) = 4 entries
    out.push_back(0);            // background colour
    out.push_back(0);            // aspect
    std::uint8_t table[12] = {};
    for (auto [rgb, index] : palette) {
        table[index * 3] = static_cast<std::uint8_t>(rgb >> 16);
        table[index * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        table[index * 3 + 2] = static_cast<std::uint8_t>(rgb);
    }
    out.insert(out.end(), table, table + 12);
    // Loop forever (the application extension), then each frame with its delay.
    for (std::uint8_t b : bytes_of("\x21\xff\x0bNETSCAPE2.0\x03\x01")) {
        out.push_back(b);
    }
    // Added separately because the string literal above would end at a zero byte. The first two
    // are the loop count, 0 for endless, and the third closes the extension.
    out.insert(out.end(), {0, 0, 0});
    for (const Picture& frame : frames) {
        out.insert(out.end(), {0x21, 0xf9, 0x04, 0x00});
        put16(out, delay_cs);
        // Transparent colour index, unused because the flags byte is 0, and the block terminator.
        out.insert(out.end(), {0x00, 0x00});
        out.push_back(0x2c);
        put32(out, 0);  // left, top
        put16(out, frame.width);
        put16(out, frame.height);
        out.push_back(0);  // no local table
        out.push_back(2);  // minimum code size: clear is 4, end 5, codes of 3 bits
        // A clear code before every second pixel keeps the table (and the code size) from growing.
        GifCodeWriter codes;
        for (std::size_t i = 0; i < frame.rgba.size() / 4; ++i) {
            if (i % 2 == 0) {
                // The first code after a clear adds no table entry and the second adds entry 6, so
                // the table never reaches the 8 entries that would call for 4-bit codes. Six
                // pixels take 3 clears, 6 indices and the end code: 30 bits, or 4 bytes.
                codes.write(4, 3);
            }
            const std::size_t at = i * 4;
            const std::uint32_t rgb =
                (std::uint32_t{frame.rgba[at]} << 16) | (frame.rgba[at + 1] << 8) | frame.rgba[at + 2];
            codes.write(palette.at(rgb), 3);
        }
        codes.write(5, 3);
        codes.finish(out);
    }
    out.push_back(0x3b);
    return out;
}

// The library allocates the output, so it is copied and released with WebPFree. On failure the
// size is 0 and the result is empty.
ByteVector make_webp_lossless(const Picture& picture) {
    std::uint8_t* data = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(picture.rgba.data(), static_cast<int>(picture.width),
                               static_cast<int>(picture.height), static_cast<int>(picture.width) * 4, &data);
    ByteVector out(data, data + size);
    WebPFree(data);
    return out;
}

// Needs at least one frame, which sets the canvas size.
ByteVector make_webp_animation(const std::vector<Picture>& frames, int delay_ms) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder =
        WebPAnimEncoderNew(static_cast<int>(frames[0].width), static_cast<int>(frames[0].height), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Picture& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Must be set before the import, so that the pixels are kept as ARGB, which lossless
        // coding works on, and not converted to YUV.
        picture.use_argb = 1;
        picture.width = static_cast<int>(frame.width);
        picture.height = static_cast<int>(frame.height);
        WebPPictureImportRGBA(&picture, frame.rgba.data(), static_cast<int>(frame.width) * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += delay_ms;
    }
    // Frames carry start times, so this closing call supplies the end of the last one. Three
    // frames at 100 ms start at 0, 100 and 200, and end at 300.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    ByteVector out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return out;
}

// Without alpha the fourth byte of each pixel is left out and the file has three samples per
// pixel.
ByteVector make_tiff(const Picture& picture, bool with_alpha) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ui-image-test-" + std::to_string(with_alpha) + ".tif");
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    const std::uint16_t channels = with_alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, picture.height);
    if (with_alpha) {
        // Declares the fourth sample as alpha that is not premultiplied, which matches the RGBA
        // input.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint8_t> row(picture.width * channels);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            for (std::uint16_t c = 0; c < channels; ++c) {
                row[x * channels + c] = picture.rgba[(y * picture.width + x) * 4 + c];
            }
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Writes out the pending strip and the directory, so the file is complete only after this and
    // can then be read back.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    ByteVector out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal because Windows does not delete a file that is still open.
    in.close();
    std::filesystem::remove(path);
    return out;
}

namespace {

// Wraps data in an icon directory with a single entry; data is either a DIB with its mask or a
// whole PNG file.
ByteVector ico_with_entry(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                          const ByteVector& data) {
    ByteVector out;
    put16(out, 0);  // reserved
    put16(out, 1);  // icon
    put16(out, 1);  // one entry
    // Sizes are single bytes, and 256 wraps to 0, which is how the format writes 256.
    out.push_back(static_cast<std::uint8_t>(width));
    out.push_back(static_cast<std::uint8_t>(height));
    out.push_back(0);  // colours
    out.push_back(0);  // reserved
    put16(out, 1);     // planes
    put16(out, bits);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, 6 + 16);  // data right after the directory
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The 40-byte info header. A positive height means that rows run bottom up, and 0 colours means
// the default for the depth.
void put_dib_header(ByteVector& out, const Picture& picture, std::uint16_t bits, std::uint32_t colours) {
    put32(out, 40);
    put32(out, picture.width);
    put32(out, picture.height * 2);  // XOR rows and AND rows
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);  // BI_RGB
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, colours);
    put32(out, 0);
}

// One bit per pixel, highest bit first, where a set bit means transparent. The rows go out bottom
// up, but transparent is indexed from the top row; if it is empty, the mask is all zero. A width
// of 3 gives a 4-byte row, in which pixel 2 is 0x20.
void put_and_mask(ByteVector& out, const Picture& picture, const std::vector<bool>& transparent) {
    const std::uint32_t stride = (picture.width + 31) / 32 * 4;
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        const std::uint32_t y = picture.height - 1 - row;
        ByteVector bits(stride, 0);
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            if (!transparent.empty() && transparent[y * picture.width + x]) {
                bits[x / 8] = static_cast<std::uint8_t>(bits[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
}

}  // namespace

ByteVector make_ico_dib32(const Picture& picture) {
    ByteVector dib;
    put_dib_header(dib, picture, 32, 0);
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        const std::uint32_t y = picture.height - 1 - row;  // bottom up
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.rgba.data() + (y * picture.width + x) * 4;
            // Stored as B, G, R, A. Four bytes per pixel keep rows aligned without padding.
            dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    put_and_mask(dib, picture, {});
    return ico_with_entry(picture.width, picture.height, 32, dib);
}

// Alpha is ignored; transparency comes from the mask alone. The vector must be empty or hold one
// flag per pixel. Indices are single bytes, which covers up to 256 distinct colours.
ByteVector make_ico_dib8(const Picture& picture, const std::vector<bool>& transparent) {
    std::map<std::uint32_t, std::uint8_t> palette;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        const std::uint32_t rgb =
            (std::uint32_t{picture.rgba[i]} << 16) | (picture.rgba[i + 1] << 8) | picture.rgba[i + 2];
        palette.emplace(rgb, static_cast<std::uint8_t>(palette.size()));
    }
    ByteVector dib;
    put_dib_header(dib, picture, 8, static_cast<std::uint32_t>(palette.size()));
    ByteVector table(palette.size() * 4, 0);
    for (auto [rgb, index] : palette) {
        // Entries are B, G, R and a zero byte, the reverse of the order in the key.
        table[index * 4] = static_cast<std::uint8_t>(rgb);
        table[index * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        table[index * 4 + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    dib.insert(dib.end(), table.begin(), table.end());
    // Rows are padded to a multiple of 4 bytes: a width of 3 gives (24 + 31) / 32 * 4 = 4.
    const std::uint32_t stride = (picture.width * 8 + 31) / 32 * 4;
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        const std::uint32_t y = picture.height - 1 - row;
        ByteVector line(stride, 0);
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.rgba.data() + (y * picture.width + x) * 4;
            line[x] = palette.at((std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]);
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    put_and_mask(dib, picture, transparent);
    return ico_with_entry(picture.width, picture.height, 8, dib);
}

// The entry holds the PNG file as it is, with no DIB header and no AND mask.
ByteVector make_ico_png(const Picture& picture) {
    return ico_with_entry(picture.width, picture.height, 32, make_png(picture));
}

}  // namespace ui::testing
