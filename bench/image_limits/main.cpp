// Hostile pictures against the image limits, in the release build:
//   - peak memory of decoding pictures whose headers claim 11,500 × 11,500 pixels (504.5 MiB, just
//     under the 512 MiB limit) in each format, each decoded in a process of its own, beside the
//     limit: the peak must stay within the limit and 16 MiB;
//   - the time of decoding progressive JPEGs of 9,400 × 9,400 (within the memory limit) whose
//     scans are repeated, beside the same file's own scans and a baseline file of that size: a
//     file whose scans would walk its blocks more than 16 times is refused before decoding;
//   - the time of drawing SVG documents that make the rasteriser's work large (one path of many
//     segments, many full-canvas rectangles), each either drawn or refused.
//
// Usage: bench_image_limits

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "bench/support/timing.hpp"
#include "ui/image/decode_image.hpp"
#include "ui/image/tests/image_fixtures.hpp"
#include "ui/svg/svg.hpp"

namespace {

using kavrel::bench::Clock;
using ByteVector = std::vector<std::uint8_t>;

constexpr std::uint32_t kSide = 11500;

// The process's peak resident memory so far, in KiB.
std::uint64_t peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6));
        }
    }
    return 0;
}

// A grey PNG of kSide × kSide, written row by row.
ByteVector big_png() {
    const ByteVector row(std::size_t{kSide} * 4, 0x80);
    return ui::testing::make_png_from_rows(
        kSide, kSide,
        {.colour_type = 6, .bit_depth = 8, .interlaced = false, .palette = {}, .transparency = {}},
        [&](std::uint32_t) { return row.data(); });
}

// A deflate TIFF of kSide × kSide in one strip.
ByteVector big_tiff() {
    char path[] = "/tmp/bench_image_limits_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide);
    std::vector<std::uint8_t> row(std::size_t{kSide} * 3, 0x80);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    ByteVector out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return out;
}

// A small picture's file with its header's size changed to kSide × kSide.
ByteVector webp_lossless_claiming() {
    ByteVector webp = ui::testing::make_webp_lossless(ui::testing::known_picture());
    const std::uint32_t packed = (kSide - 1) | ((kSide - 1) << 14) | (1u << 28);
    for (int i = 0; i < 4; ++i) {
        webp[21 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    return webp;
}

ByteVector webp_animation_claiming() {
    const ui::testing::Picture first{
        2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    const ui::testing::Picture second{
        2, 2, {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}};
    ByteVector webp = ui::testing::make_webp_animation({first, second}, 50);
    for (std::size_t at : {24u, 27u}) {
        webp[at] = static_cast<std::uint8_t>(kSide - 1);
        webp[at + 1] = static_cast<std::uint8_t>((kSide - 1) >> 8);
        webp[at + 2] = 0;
    }
    return webp;
}

ByteVector jpeg_claiming(ui::testing::JpegLayout layout) {
    ByteVector jpeg = ui::testing::make_jpeg_with(ui::testing::opaque_picture(), layout);
    for (std::size_t at = 0; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xff && (jpeg[at + 1] == 0xc0 || jpeg[at + 1] == 0xc2)) {
            for (std::size_t field : {at + 5, at + 7}) {
                jpeg[field] = static_cast<std::uint8_t>(kSide >> 8);
                jpeg[field + 1] = static_cast<std::uint8_t>(kSide);
            }
            break;
        }
    }
    return jpeg;
}

// A TIFF of 198 bytes that claims kSide × kSide with one 64-byte strip.
ByteVector tiff_short_strip() {
    ByteVector tiff = ui::testing::bytes_of(std::string("II*\0\x08\0\0\0", 8));
    const std::pair<std::uint16_t, std::uint32_t> entries[] = {
        {256, kSide}, {257, kSide}, {258, 8}, {259, 8}, {262, 2}, {273, 0}, {277, 3}, {278, kSide}, {279, 64},
    };
    const auto data_at = static_cast<std::uint32_t>(8 + 2 + std::size(entries) * 12 + 4);
    ui::testing::put16(tiff, static_cast<std::uint32_t>(std::size(entries)));
    for (auto [tag, value] : entries) {
        ui::testing::put16(tiff, tag);
        ui::testing::put16(tiff, 4);
        ui::testing::put32(tiff, 1);
        ui::testing::put32(tiff, tag == 273 ? data_at : value);
    }
    ui::testing::put32(tiff, 0);
    tiff.resize(tiff.size() + 64);
    return tiff;
}

// Decodes in a child process; prints its result and its peak over what it held before.
void measure_decode(const char* name, const ByteVector& bytes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::uint64_t before = peak_kib();
        const auto start = Clock::now();
        auto image = ui::decode_image(bytes);
        const double seconds = kavrel::bench::seconds_since(start);
        const double peak_mib = static_cast<double>(peak_kib() - before) / 1024.0;
        std::printf("  %-30s %8zu bytes  %7.1f MiB peak (limit 512 + 16)  %6.2f s  %s\n", name, bytes.size(),
                    peak_mib, seconds, image ? "decoded" : image.error().message.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

std::string path_of_segments(int segments) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'><path d='M0 0";
    std::uint32_t seed = 1;
    for (int i = 0; i < segments; ++i) {
        seed = seed * 1103515245 + 12345;
        svg += " L" + std::to_string((seed >> 8) % 32) + ' ' + std::to_string((seed >> 16) % 32);
    }
    return svg + "z'/></svg>";
}

std::string rectangles(int count) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>";
    for (int i = 0; i < count; ++i) {
        svg += "<rect width='64' height='64' fill='#" + std::string(i % 2 == 0 ? "f00" : "00f") + "'/>";
    }
    return svg + "</svg>";
}

void measure_svg(const char* name, const std::string& text, std::uint32_t size) {
    const auto start = Clock::now();
    auto document = ui::SvgDocument::parse(text);
    std::string result;
    if (!document) {
        result = document.error();
    } else {
        auto frame = document->render_color(size, size);
        result = frame ? "drawn" : frame.error().message;
    }
    std::printf("  %-36s %4u px  %8.3f s  %s\n", name, size, kavrel::bench::seconds_since(start),
                result.c_str());
}

}  // namespace

int main() {
    std::printf("peak memory of decoding, each picture claiming %u x %u pixels (%.1f MiB of pixels)\n", kSide,
                kSide, double(kSide) * kSide * 4 / (1024.0 * 1024.0));
    measure_decode("PNG", big_png());
    measure_decode("TIFF, deflate, one strip", big_tiff());
    measure_decode("TIFF, 64-byte strip", tiff_short_strip());
    measure_decode("WebP lossless (header)", webp_lossless_claiming());
    measure_decode("WebP animation (canvas)", webp_animation_claiming());
    measure_decode("JPEG baseline (header)", jpeg_claiming(ui::testing::JpegLayout::Grey));
    measure_decode("JPEG progressive (header)", jpeg_claiming(ui::testing::JpegLayout::Progressive));

    std::printf(
        "JPEG scans, 9400 x 9400 grey (within the memory limit); decoded within 16 passes over its blocks\n");
    const ByteVector grey =
        ui::testing::make_jpeg_with(ui::testing::opaque_picture(), ui::testing::JpegLayout::Grey);
    const ByteVector progressive = ui::testing::jpeg_claiming_size(
        ui::testing::make_jpeg_with(ui::testing::opaque_picture(), ui::testing::JpegLayout::GreyProgressive),
        9400, 9400);
    measure_decode("JPEG baseline, 1 scan", ui::testing::jpeg_claiming_size(grey, 9400, 9400));
    measure_decode("JPEG progressive, its 6 scans", progressive);
    measure_decode("JPEG progressive, 16 scans", ui::testing::jpeg_with_scans(progressive, 16));
    measure_decode("JPEG progressive, 17 scans", ui::testing::jpeg_with_scans(progressive, 17));
    measure_decode("JPEG progressive, 500 scans", ui::testing::jpeg_with_scans(progressive, 500));

    std::printf("SVG drawing, parse and draw\n");
    measure_svg("one path, 20,000 segments", path_of_segments(20000), 32);
    measure_svg("one path, 100,000 segments", path_of_segments(100000), 32);
    measure_svg("one path, 2,000,000 segments", path_of_segments(2000000), 32);
    measure_svg("60,000 full-canvas rectangles", rectangles(60000), 64);
    measure_svg("60,000 full-canvas rectangles", rectangles(60000), 256);
    measure_svg("1,000 full-canvas rectangles", rectangles(1000), 1024);
    return 0;
}
