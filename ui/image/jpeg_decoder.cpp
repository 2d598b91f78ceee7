// JPEG through libjpeg-turbo, read from memory, rows decoded straight into the frame as RGBA. CMYK
// and YCCK files (as Adobe writes them, inverted) are turned into RGB in place, row by row.

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kJpegName = "JPEG";

// A progressive file may hold any number of scans, and each one walks the whole image again: far
// more than any encoder writes (libjpeg-turbo's own tools suggest this bound).
constexpr int kMaxScans = 500;

// libjpeg reports faults by a long jump out of its own frames: the functions that call it hold only
// plain data, so that no destructor is skipped.
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char error[JMSG_LENGTH_MAX] = {};
};

void on_error(j_common_ptr info) {
    auto& reader = *reinterpret_cast<JpegReader*>(info->client_data);
    if (reader.error[0] == '\0') {
        (*info->err->format_message)(info, reader.error);
    }
    std::longjmp(reader.jump, 1);
}

// Warnings (data that ends early, a marker out of place) are not faults: the decoder goes on as far
// as the data does, as other viewers do.
void on_message(j_common_ptr, int) {}

void on_progress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        auto& reader = *reinterpret_cast<JpegReader*>(info->client_data);
        std::snprintf(reader.error, sizeof reader.error, "the file holds more than %d scans", kMaxScans);
        std::longjmp(reader.jump, 1);
    }
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t working_bytes = 0;
};

bool read_header(JpegReader& reader, Bytes bytes, Header& header) {
    if (setjmp(reader.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader.info, TRUE);
    jpeg_decompress_struct& info = reader.info;
    header.width = info.image_width;
    header.height = info.image_height;
    // A file of several scans (progressive, or components one at a time) is decoded through a buffer
    // of every block's coefficients, 128 bytes a block; one scan needs only a few rows of blocks.
    const bool multi_scan = info.progressive_mode != 0 || info.comps_in_scan < info.num_components;
    std::uint64_t coefficients = 0;
    std::uint64_t rows = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        // Whole MCUs, so rounded up to the component's sampling factors.
        const std::uint64_t across = std::uint64_t{component.width_in_blocks} + component.h_samp_factor;
        const std::uint64_t down = std::uint64_t{component.height_in_blocks} + component.v_samp_factor;
        if (multi_scan) {
            coefficients += across * down * 128;
        }
        rows += across * 8 * component.v_samp_factor * 8 * 3;  // sample and upsampling rows
    }
    header.working_bytes = coefficients + rows + 1024 * 1024;
    info.out_color_space = info.num_components == 4 ? JCS_CMYK : JCS_EXT_RGBA;
    return true;
}

bool read_rows(JpegReader& reader, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
               std::uint64_t memory_left) {
    if (setjmp(reader.jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& info = reader.info;
    // Past this libjpeg would want a backing store, which it has none of here: it stops instead.
    info.mem->max_memory_to_use = static_cast<long>(memory_left);
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4) {
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    }
    const bool cmyk = info.out_color_space == JCS_CMYK;
    while (info.output_scanline < height) {
        JSAMPROW row = pixels + std::size_t{info.output_scanline} * width * 4;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            ERREXIT(&info, JERR_INPUT_EMPTY);
        }
        if (cmyk) {
            for (std::uint8_t* pixel = row; pixel != row + std::size_t{width} * 4; pixel += 4) {
                const unsigned k = pixel[3];
                auto scale = [k](unsigned c) {
                    const unsigned t = c * k + 128;
                    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
                };
                pixel[0] = scale(pixel[0]);
                pixel[1] = scale(pixel[1]);
                pixel[2] = scale(pixel[2]);
                pixel[3] = 255;
            }
        }
    }
    return true;
}

struct JpegDestroy {
    JpegReader& reader;
    ~JpegDestroy() { jpeg_destroy_decompress(&reader.info); }
};

}  // namespace

Frames decode_jpeg(Bytes bytes) {
    JpegReader reader;
    reader.info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = on_error;
    reader.errors.emit_message = on_message;
    reader.info.client_data = &reader;
    if (setjmp(reader.jump) != 0) {
        return std::unexpected(malformed(kJpegName, "the decoder ran out of memory"));
    }
    jpeg_create_decompress(&reader.info);
    const JpegDestroy destroy{reader};
    reader.progress.progress_monitor = on_progress;
    reader.info.progress = &reader.progress;
    Header header;
    if (!read_header(reader, bytes, header)) {
        return std::unexpected(malformed(kJpegName, reader.error));
    }
    if (auto fits = check_decoded_size(kJpegName, header.width, header.height, 1, header.working_bytes);
        !fits) {
        return std::unexpected(fits.error());
    }
    RgbaFrame frame{header.width, header.height, {}, {}, false};
    frame.rgba.resize(std::size_t{header.width} * header.height * 4);
    const std::uint64_t memory_left = kMaxDecodedImageBytes - frame.rgba.size();
    if (!read_rows(reader, frame.rgba.data(), header.width, header.height, memory_left)) {
        return std::unexpected(malformed(kJpegName, reader.error));
    }
    return one_frame(std::move(frame));
}

}  // namespace ui::image_detail
