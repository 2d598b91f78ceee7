// JPEG through libjpeg-turbo, read from memory, rows decoded straight into the frame as RGBA. CMYK
// and YCCK files (as Adobe writes them, inverted) are turned into RGB in place, row by row.

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <fmt/format.h>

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

// Every scan decodes each block of the components it holds, however little data it carries, so
// a file's work is its scans' blocks, not its bytes. A progressive file of the usual script walks
// its blocks about 5 times; past 16 times (or a small allowance, for little pictures of many
// scans) a file would take many times a baseline decode of its size, and is refused.
constexpr std::uint64_t kMaxBlockPasses = 16;
constexpr std::uint64_t kFreeBlockScans = std::uint64_t{1} << 20;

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

struct ScanWork {
    int scans = 0;
    std::uint64_t block_scans = 0;  // the blocks all scans decode together
    std::uint64_t blocks = 0;       // the blocks of all components
};

// The scans of the file from their headers, without decoding: each SOS segment's components, the
// entropy-coded data after it skipped up to the next marker (a 0xFF not stuffed and no restart).
ScanWork measure_scans(Bytes bytes, const jpeg_decompress_struct& info) {
    ScanWork work;
    auto blocks_of = [&info](int id) -> std::uint64_t {
        for (int c = 0; c < info.num_components; ++c) {
            if (info.comp_info[c].component_id == id) {
                return std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
            }
        }
        return 0;
    };
    for (int c = 0; c < info.num_components; ++c) {
        work.blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    }
    const std::size_t size = bytes.size();
    std::size_t at = 2;  // past SOI
    while (at + 1 < size) {
        if (bytes[at] != 0xff) {
            ++at;  // stray bytes between segments: the decoder skips them too
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {
            ++at;  // fill before a marker
            continue;
        }
        at += 2;
        if (marker == 0xd9) {
            break;  // EOI
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            continue;  // no length
        }
        if (at + 2 > size) {
            break;
        }
        const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
        if (length < 2) {
            break;
        }
        if (marker == 0xda) {
            ++work.scans;
            const std::size_t end = std::min(size, at + length);
            const std::size_t count = at + 2 < end ? bytes[at + 2] : 0;
            for (std::size_t k = 0; k < count && at + 3 + 2 * k < end; ++k) {
                work.block_scans += blocks_of(bytes[at + 3 + 2 * k]);
            }
            at += length;
            while (at + 1 < size && !(bytes[at] == 0xff && bytes[at + 1] != 0x00 &&
                                      (bytes[at + 1] < 0xd0 || bytes[at + 1] > 0xd7))) {
                ++at;
            }
            continue;
        }
        at += length;
    }
    return work;
}

std::expected<void, ImageError> check_scan_work(Bytes bytes, const jpeg_decompress_struct& info) {
    const ScanWork work = measure_scans(bytes, info);
    if (work.scans > kMaxScans) {
        return std::unexpected(
            malformed(kJpegName, fmt::format("the file holds more than {} scans", kMaxScans)));
    }
    if (work.block_scans > work.blocks * kMaxBlockPasses + kFreeBlockScans) {
        return std::unexpected(malformed(
            kJpegName,
            fmt::format("the file's {} scans would decode its {} blocks {:.0f} times over (at most {})",
                        work.scans, work.blocks,
                        static_cast<double>(work.block_scans) / static_cast<double>(work.blocks),
                        kMaxBlockPasses)));
    }
    return {};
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
    if (auto work = check_scan_work(bytes, reader.info); !work) {
        return std::unexpected(work.error());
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
