#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "ui/image/decode_image.hpp"
#include "ui/image/decoders.hpp"
#include "ui/image/png_writer.hpp"
#include "ui/image/tests/image_fixtures.hpp"

namespace ui {
namespace {

using testing::bytes_of;
using testing::ByteVector;
using testing::Picture;
using namespace std::string_view_literals;

// The premultiplied BGRA that straight RGBA pixels decode to.
std::vector<std::uint8_t> premultiplied(const Picture& picture) {
    std::vector<std::uint8_t> bgra = picture.rgba;
    premultiply_rgba_to_bgra(bgra);
    return bgra;
}

// Largest difference of one channel between two pixel buffers of the same size.
int max_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return a.size() == b.size() ? worst : 256;
}

TEST(DecodeImage, EachFormatGivesBackThePixelsItWasMadeFrom) {
    const Picture known = testing::known_picture();
    const Picture opaque = testing::opaque_picture();
    struct Case {
        std::string_view name;
        ByteVector bytes;
        const Picture& expected;
        int tolerance;  // lossy formats and 8-bit premultiplied alpha round
    };
    const Case cases[] = {
        {"PNG", testing::make_png(known), known, 0},
        {"BMP with alpha", testing::make_bmp(known), known, 0},
        {"JPEG", testing::make_jpeg(opaque, 100), opaque, 40},
        {"WebP lossless", testing::make_webp_lossless(known), known, 0},
        {"TIFF", testing::make_tiff(opaque, false), opaque, 0},
        {"TIFF with alpha", testing::make_tiff(known, true), known, 1},
        {"ICO, 32-bit DIB", testing::make_ico_dib32(known), known, 0},
        {"ICO, PNG entry", testing::make_ico_png(known), known, 0},
        {"PNM P6", bytes_of("P6 3 2 255\n\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff\0\0\0\xff\xff\0"sv), opaque, 0},
        {"PNM P3",
         bytes_of("P3\n# comment\n3 2\n255\n255 0 0  0 255 0  0 0 255\n255 255 255  0 0 0  255 255 0\n"),
         opaque, 0},
        {"PNM P7 RGB_ALPHA",
         bytes_of(std::string("P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n") +
                  std::string(reinterpret_cast<const char*>(known.rgba.data()), known.rgba.size())),
         known, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_TRUE(image.has_value()) << image.error().message;
        ASSERT_EQ(image->frames.size(), 1u);
        const ImageFrame& frame = image->frames[0];
        EXPECT_EQ(frame.width, c.expected.width);
        EXPECT_EQ(frame.height, c.expected.height);
        EXPECT_LE(max_difference(frame.bgra, premultiplied(c.expected)), c.tolerance);
    }
}

// Every PNG layout becomes 8-bit RGBA: palettes with transparency, grey at 1 bit, 16-bit samples
// (their high byte) and interlaced rows, whose passes each fill their own pixels.
TEST(DecodeImage, PngAndJpegLayoutsBecomeRgba) {
    const Picture known = testing::known_picture();
    const Picture opaque = testing::opaque_picture();
    // 13 × 11 for the interlaced image, so that all seven passes hold pixels.
    Picture ramp{13, 11, {}};
    ByteVector ramp_rgb;
    for (std::uint32_t i = 0; i < ramp.width * ramp.height; ++i) {
        const auto r = static_cast<std::uint8_t>(i * 7);
        const auto g = static_cast<std::uint8_t>(255 - i);
        const auto b = static_cast<std::uint8_t>(i * 3 + 1);
        ramp.rgba.insert(ramp.rgba.end(), {r, g, b, 255});
        ramp_rgb.insert(ramp_rgb.end(), {r, g, b});
    }
    ByteVector sixteen;
    for (std::uint8_t sample : known.rgba) {
        sixteen.push_back(0x5a);  // the low byte, dropped; stored in the machine's order
        sixteen.push_back(sample);
    }
    struct Case {
        std::string_view name;
        ByteVector bytes;
        Picture expected;
        int tolerance;
    };
    const Case cases[] = {
        {"PNG palette with transparency",
         testing::make_png_with(
             3, 2,
             {.colour_type = 3,
              .palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 255, 0},
              .transparency = {255, 255, 255, 255, 255, 128}},
             {0, 1, 2, 3, 4, 5}),
         known, 0},
        {"PNG grey, 1 bit",
         testing::make_png_with(3, 2, {.colour_type = 0, .bit_depth = 1, .palette = {}, .transparency = {}},
                                {0xa0, 0x40}),
         Picture{3, 2, {255, 255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255,
                        0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   255}},
         0},
        {"PNG grey and alpha",
         testing::make_png_with(2, 1, {.colour_type = 4, .palette = {}, .transparency = {}},
                                {10, 20, 200, 255}),
         Picture{2, 1, {10, 10, 10, 20, 200, 200, 200, 255}}, 0},
        {"PNG RGBA, 16 bits",
         testing::make_png_with(3, 2, {.colour_type = 6, .bit_depth = 16, .palette = {}, .transparency = {}},
                                sixteen),
         known, 0},
        {"PNG RGB, interlaced",
         testing::make_png_with(
             13, 11, {.colour_type = 2, .interlaced = true, .palette = {}, .transparency = {}}, ramp_rgb),
         ramp, 0},
        {"JPEG progressive", testing::make_jpeg_with(opaque, testing::JpegLayout::Progressive), opaque, 40},
        {"JPEG grey", testing::make_jpeg_with(opaque, testing::JpegLayout::Grey),
         Picture{3, 2, {255, 255, 255, 255, 0, 0, 0, 255, 0,   0,   0,   255,
                        255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
         40},
        {"JPEG Adobe CMYK", testing::make_jpeg_with(opaque, testing::JpegLayout::Cmyk), opaque, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_TRUE(image.has_value()) << image.error().message;
        const ImageFrame& frame = image->frames[0];
        EXPECT_EQ(frame.width, c.expected.width);
        EXPECT_EQ(frame.height, c.expected.height);
        EXPECT_LE(max_difference(frame.bgra, premultiplied(c.expected)), c.tolerance);
    }
}

// Huffman tables whose counts add up to more than the 256 codes a table holds: refused by the
// decoder, never written past.
TEST(DecodeImage, RefusesJpegHuffmanTablesWithTooManyCodes) {
    auto table = [](std::size_t counted) {
        ByteVector segment{0xff, 0xc4, 0, 0, 0x00};
        std::size_t left = counted;
        for (int i = 0; i < 16; ++i) {
            const std::size_t count = std::min<std::size_t>(left, 255);
            segment.push_back(static_cast<std::uint8_t>(count));
            left -= count;
        }
        segment.insert(segment.end(), counted, 0x01);
        const std::size_t length = segment.size() - 2;
        segment[2] = static_cast<std::uint8_t>(length >> 8);
        segment[3] = static_cast<std::uint8_t>(length);
        return segment;
    };
    const ByteVector start{0xff, 0xd8};
    // A baseline frame header, 8 × 8, one component.
    const ByteVector frame{0xff, 0xc0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
    ByteVector counts_4080 = start;
    const ByteVector all = table(4080);
    counts_4080.insert(counts_4080.end(), all.begin(), all.end());
    ByteVector after_frame = start;
    after_frame.insert(after_frame.end(), frame.begin(), frame.end());
    const ByteVector some = table(2295);
    after_frame.insert(after_frame.end(), some.begin(), some.end());
    const std::pair<std::string_view, ByteVector> cases[] = {
        {"nine bytes", {0xff, 0xd8, 0xff, 0xc4, 0x24, 0x1c, 0x03, 0xce, 0xce}},
        {"4,080 counts", counts_4080},
        {"2,295 counts after the frame header", after_frame},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto image = decode_image(bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().kind, ImageError::Kind::Malformed);
        EXPECT_EQ(image.error().message, "JPEG: Bogus Huffman table definition");
    }
}

TEST(DecodeImage, GreyAndBitmapPnmVariants) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::vector<std::uint8_t> grey;  // expected grey level per pixel
    };
    const Case cases[] = {
        {"P1, digits without spaces", "P1\n3 1\n010", {255, 0, 255}},
        {"P2 with a 16-bit maximum", "P2 2 1 65535\n0 65535", {0, 255}},
        {"P4 packed", "P4\n3 1\n\x40", {255, 0, 255}},
        {"P5", "P5 2 1 255\n\x10\x80", {0x10, 0x80}},
        {"P7 greyscale",
         std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n\0\xff", 48),
         {0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(bytes_of(c.bytes));
        ASSERT_TRUE(image.has_value()) << image.error().message;
        const ImageFrame& frame = image->frames[0];
        ASSERT_EQ(frame.width * frame.height, c.grey.size());
        for (std::size_t i = 0; i < c.grey.size(); ++i) {
            EXPECT_EQ(frame.bgra[i * 4], c.grey[i]) << "pixel " << i;
            EXPECT_EQ(frame.bgra[i * 4 + 3], 255) << "pixel " << i;
        }
    }
}

TEST(DecodeImage, SixteenBitPnmSamplesAreScaledDown) {
    auto image = decode_image(bytes_of("P6 1 1 65535\n\xff\xff\0\0\x80\0"sv));
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(image->frames[0].bgra, (std::vector<std::uint8_t>{128, 0, 255, 255}));
}

TEST(DecodeImage, PaletteIconTakesTransparencyFromItsMask) {
    const Picture opaque = testing::opaque_picture();
    auto image = decode_image(testing::make_ico_dib8(opaque, {false, true, false, false, false, true}));
    ASSERT_TRUE(image.has_value()) << image.error().message;
    const auto& bgra = image->frames[0].bgra;
    EXPECT_EQ((std::vector<std::uint8_t>(bgra.begin(), bgra.begin() + 8)),
              (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));  // red, then transparent green
    EXPECT_EQ(bgra[5 * 4 + 3], 0);
    EXPECT_EQ(bgra[4 * 4 + 3], 255);
}

TEST(DecodeImage, AnimationsKeepEveryFrameAndItsDelay) {
    // Four colours at most, as the GIF maker takes: red, green, blue, white.
    const Picture first{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    const Picture second{2, 2, {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}};
    const std::pair<std::string_view, ByteVector> cases[] = {
        {"GIF", testing::make_gif({first, second}, 7)},
        {"WebP", testing::make_webp_animation({first, second}, 70)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto image = decode_image(bytes);
        ASSERT_TRUE(image.has_value()) << image.error().message;
        ASSERT_EQ(image->frames.size(), 2u);
        EXPECT_EQ(image->frames[0].bgra, premultiplied(first));
        EXPECT_EQ(image->frames[1].bgra, premultiplied(second));
        EXPECT_EQ(image->frames[0].delay, std::chrono::milliseconds(70));
        EXPECT_EQ(image->frames[1].delay, std::chrono::milliseconds(70));
    }
}

TEST(DecodeImage, CountsGifFramesFromTheirBlocks) {
    const Picture frame{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    const ByteVector three = testing::make_gif({frame, frame, frame}, 10);
    EXPECT_EQ(image_detail::count_gif_frames(three), 3u);
    // Without the trailer every frame is still whole; without even a frame, none is counted.
    EXPECT_EQ(image_detail::count_gif_frames(std::span(three).first(three.size() - 1)), 3u);
    EXPECT_EQ(image_detail::count_gif_frames(std::span(three).first(6 + 7 + 12)), 0u);
    EXPECT_EQ(image_detail::count_gif_frames(bytes_of("GIF89a")), 0u);
}

// While it lives, the process can't map more than 1 GiB beyond what it has mapped, so a decoder that
// allocated the declared pixels before checking them fails (Linux allocates large blocks lazily:
// without a limit such an allocation would go unnoticed). Elsewhere it limits nothing.
class AddressSpaceLimit {
  public:
    AddressSpaceLimit() {
#ifdef __linux__
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        if (statm >> pages && getrlimit(RLIMIT_AS, &saved_) == 0) {
            rlimit limit = saved_;
            limit.rlim_cur =
                pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (std::uint64_t{1} << 30);
            if (saved_.rlim_cur == RLIM_INFINITY || limit.rlim_cur < saved_.rlim_cur) {
                active_ = setrlimit(RLIMIT_AS, &limit) == 0;
            }
        }
#endif
    }
    ~AddressSpaceLimit() {
#ifdef __linux__
        if (active_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
#endif
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
#ifdef __linux__
    rlimit saved_{};
#endif
    bool active_ = false;
};

// Decoding under the address-space limit, each case refused as too large.
void expect_too_large(std::span<const std::pair<std::string_view, ByteVector>> cases) {
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::expected<RenderImage, ImageError> image = std::unexpected(ImageError{});
        {
            const AddressSpaceLimit limit;
            image = decode_image(bytes);
        }
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().kind, ImageError::Kind::TooLarge) << image.error().message;
    }
}

// Headers that declare 60,000 × 60,000 pixels (13.4 GiB of RGBA), with no pixel data behind them.
TEST(DecodeImage, RefusesAHugeDeclaredSizeBeforeAllocating) {
    ByteVector png = bytes_of(std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8));
    for (int b : {0x00, 0x00, 0xea, 0x60, 0x00, 0x00, 0xea, 0x60, 8, 6, 0, 0, 0}) {  // 60000 × 60000, RGBA
        png.push_back(static_cast<std::uint8_t>(b));
    }
    png.insert(png.end(), {0, 0, 0, 0});  // CRC, not checked before the size

    ByteVector bmp = testing::make_bmp(testing::known_picture());
    for (std::size_t at : {18u, 22u}) {  // biWidth, biHeight
        bmp[at] = 0x60;
        bmp[at + 1] = 0xea;
        bmp[at + 2] = 0;
        bmp[at + 3] = 0;
    }
    ByteVector gif = testing::make_gif({testing::Picture{1, 1, {255, 0, 0, 255}}}, 0);
    gif[6] = 0x60;  // logical screen 60000 × 60000
    gif[7] = 0xea;
    gif[8] = 0x60;
    gif[9] = 0xea;

    ByteVector ico = testing::make_ico_dib32(testing::known_picture());
    for (std::size_t at : {22u + 4, 22u + 8}) {  // the DIB's width, and height (twice the rows)
        const std::uint32_t value = at == 26 ? 60000 : 120000;
        for (int i = 0; i < 4; ++i) {
            ico[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    // JPEG: the frame header's height and width.
    ByteVector jpeg = testing::make_jpeg(testing::opaque_picture(), 90);
    const std::uint8_t sof_marker[] = {0xff, 0xc0};
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(sof_marker), std::end(sof_marker));
    ASSERT_NE(sof, jpeg.end());
    for (std::ptrdiff_t at : {5, 7}) {
        sof[at] = 0xea;
        sof[at + 1] = 0x60;
    }
    // TIFF: the first directory's width and length entries (SHORT values, as libtiff writes them).
    ByteVector tiff = testing::make_tiff(testing::opaque_picture(), false);
    const std::uint32_t directory = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (tiff[7] << 24);
    const std::size_t entries = tiff[directory] | (tiff[directory + 1] << 8);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t at = directory + 2 + e * 12;
        const unsigned tag = tiff[at] | (tiff[at + 1] << 8);
        if (tag == 256 || tag == 257) {
            ASSERT_EQ(tiff[at + 2], 3);  // SHORT
            tiff[at + 8] = 0x60;
            tiff[at + 9] = 0xea;
        }
    }
    // WebP: an animation whose canvas (VP8X, width and height less one, 24 bits each) is that size;
    // its frames stay small.
    const Picture first{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    const Picture second{2, 2, {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}};
    ByteVector webp = testing::make_webp_animation({first, second}, 50);
    ASSERT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8X");
    for (std::size_t at : {24u, 27u}) {
        webp[at] = 0x5f;  // 59999
        webp[at + 1] = 0xea;
        webp[at + 2] = 0;
    }
    const std::pair<std::string_view, ByteVector> cases[] = {
        {"PNG", png},
        {"BMP", bmp},
        {"GIF", gif},
        {"ICO", ico},
        {"JPEG", jpeg},
        {"TIFF", tiff},
        {"WebP animation", webp},
        {"PNM P6", bytes_of("P6 60000 60000 255\n")},
        {"PNM P3", bytes_of("P3 60000 60000 255\n0 0 0")},
        {"PAM", bytes_of("P7\nWIDTH 60000\nHEIGHT 60000\nDEPTH 4\nMAXVAL 255\nENDHDR\n")},
        {"SVG", bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='60000' height='60000'/>")},
    };
    expect_too_large(cases);
    auto png_error = decode_image(png).error();
    EXPECT_EQ(png_error.message,
              "PNG: 60000x60000 pixels in 1 frame would take more than the 512 MiB allowed");
}

// The decoders' own working memory counts too: the GIF decoder's canvases are the size of the
// logical screen, whatever its frames' sizes, and are cleared before any block is read.
TEST(DecodeImage, GifScreensCountTheDecodersCanvases) {
    // One 1 × 1 frame on an 11,585 × 11,585 screen: its one frame fits the limit; the canvases don't.
    ByteVector tiny_frame = testing::make_gif({testing::Picture{1, 1, {255, 0, 0, 255}}}, 0);
    tiny_frame[6] = 0x41;  // 11585 = 0x2d41
    tiny_frame[7] = 0x2d;
    tiny_frame[8] = 0x41;
    tiny_frame[9] = 0x2d;
    // A header and screen only, with no image at all.
    ByteVector header_only = bytes_of("GIF89a");
    header_only.insert(header_only.end(), {0x41, 0x2d, 0x41, 0x2d});
    std::expected<RenderImage, ImageError> canvases = std::unexpected(ImageError{});
    std::expected<RenderImage, ImageError> empty = std::unexpected(ImageError{});
    {
        const AddressSpaceLimit limit;
        canvases = decode_image(tiny_frame);
        empty = decode_image(header_only);
    }
    ASSERT_FALSE(canvases.has_value());
    EXPECT_EQ(canvases.error().kind, ImageError::Kind::TooLarge) << canvases.error().message;
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message, "GIF: the file holds no image");
}

void put_big_endian16(ByteVector& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Pictures whose pixels alone fit the limit, but not beside what their decoder holds while it works:
// refused from the header, before either is allocated.
TEST(DecodeImage, LimitCountsTheDecodersWorkingMemory) {
    // Lossless WebP at 11,500 × 11,500: the decoder's own plane of 32-bit pixels doubles the pixels.
    ByteVector lossless = testing::make_webp_lossless(testing::known_picture());
    ASSERT_EQ(std::string(lossless.begin() + 12, lossless.begin() + 16), "VP8L");
    const std::uint32_t packed = (11500 - 1) | ((11500 - 1) << 14) | (1u << 28);
    for (int i = 0; i < 4; ++i) {
        lossless[21 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    // An animation on an 8,192 × 8,192 canvas: one frame of 256 MiB, and the decoder's canvases.
    const Picture first{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    const Picture second{2, 2, {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}};
    ByteVector animation = testing::make_webp_animation({first, second}, 50);
    ASSERT_EQ(std::string(animation.begin() + 12, animation.begin() + 16), "VP8X");
    for (std::size_t at : {24u, 27u}) {
        animation[at] = 0xff;  // 8191
        animation[at + 1] = 0x1f;
        animation[at + 2] = 0;
    }
    // A progressive JPEG of 11,000 × 11,000: its coefficients are kept for every block.
    ByteVector progressive =
        testing::make_jpeg_with(testing::opaque_picture(), testing::JpegLayout::Progressive);
    const std::uint8_t sof2[] = {0xff, 0xc2};
    const auto sof = std::search(progressive.begin(), progressive.end(), std::begin(sof2), std::end(sof2));
    ASSERT_NE(sof, progressive.end());
    put_big_endian16(progressive, static_cast<std::size_t>(sof - progressive.begin()) + 5, 11000);
    put_big_endian16(progressive, static_cast<std::size_t>(sof - progressive.begin()) + 7, 11000);
    // A 9,000 × 9,000 BMP: stb's own picture, then the frame's copy of it.
    ByteVector bmp = testing::make_bmp(testing::known_picture());
    for (std::size_t at : {18u, 22u}) {
        bmp[at] = 0x28;  // 9000
        bmp[at + 1] = 0x23;
        bmp[at + 2] = 0;
        bmp[at + 3] = 0;
    }
    const std::pair<std::string_view, ByteVector> cases[] = {
        {"lossless WebP", lossless},
        {"animated WebP", animation},
        {"progressive JPEG", progressive},
        {"BMP", bmp},
    };
    expect_too_large(cases);
}

// Files too short for the image they describe are refused before its pixels are allocated.
TEST(DecodeImage, RefusesImageDataTheFileCannotHold) {
    // A TIFF of 11,500 × 11,500 whose one uncompressed strip is 64 bytes long.
    ByteVector tiff = bytes_of(std::string("II*\0\x08\0\0\0", 8));
    const std::pair<std::uint16_t, std::uint32_t> entries[] = {
        {256, 11500}, {257, 11500}, {258, 8}, {259, 1}, {262, 2}, {273, 0}, {277, 3}, {278, 11500}, {279, 64},
    };
    const std::uint32_t data_at = 8 + 2 + static_cast<std::uint32_t>(std::size(entries)) * 12 + 4;
    testing::put16(tiff, static_cast<std::uint32_t>(std::size(entries)));
    for (auto [tag, value] : entries) {
        testing::put16(tiff, tag);
        testing::put16(tiff, 4);  // LONG
        testing::put32(tiff, 1);
        testing::put32(tiff, tag == 273 ? data_at : value);
    }
    testing::put32(tiff, 0);
    tiff.resize(tiff.size() + 64);
    EXPECT_LE(tiff.size(), 200u);
    // A BMP of 1,000 × 1,000 whose rows are missing.
    ByteVector bmp = testing::make_bmp(testing::known_picture());
    for (std::size_t at : {18u, 22u}) {
        bmp[at] = 0xe8;  // 1000
        bmp[at + 1] = 0x03;
    }
    const std::pair<std::string_view, ByteVector> cases[] = {{"TIFF", tiff}, {"BMP", bmp}};
    const std::string_view messages[] = {
        // libtiff cuts a whole-image uncompressed strip into strips of a few rows, as it reads it.
        "TIFF: strip or tile 0 lies outside the file (34500 bytes at 122)",
        "BMP: the file ends before the 1000 rows of 1000 pixels its header declares",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        std::expected<RenderImage, ImageError> image = std::unexpected(ImageError{});
        {
            const AddressSpaceLimit limit;
            image = decode_image(cases[i].second);
        }
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message, messages[i]);
    }
}

TEST(DecodeImage, ErrorsNameWhatWasWrong) {
    using Kind = ImageError::Kind;
    struct Case {
        std::string_view name;
        ByteVector bytes;
        Kind kind;
        std::string message;  // exact, or empty to check only that it starts with the format
        std::string_view prefix;
    };
    ByteVector cut_png = testing::make_png(testing::known_picture());
    cut_png.resize(40);
    // The signature and the header chunk, one byte of image data, then more said to be almost 2 GiB
    // long: the decoder would have doubled its buffer to 2 GiB before reading it.
    ByteVector lying_png(cut_png.begin(), cut_png.begin() + 33);
    const ByteVector lying_tail =
        bytes_of(std::string("\0\0\0\1IDAT\x78\0\0\0\0\x7f\xff\xff\xf0IDAT\x9c\0\0", 24));
    lying_png.insert(lying_png.end(), lying_tail.begin(), lying_tail.end());
    const Case cases[] = {
        {"QOI", bytes_of(std::string("qoif\0\0\0\1\0\0\0\1\4\0", 14)), Kind::Unsupported,
         "Unsupported image format QOI", ""},
        {"farbfeld", bytes_of("farbfeld"), Kind::Unsupported, "Unsupported image format farbfeld", ""},
        {"DDS", bytes_of("DDS |"), Kind::Unsupported, "Unsupported image format DDS", ""},
        {"garbage", bytes_of("hello, world"), Kind::NotAnImage,
         "the bytes are no known image format, and the text holds no <svg> element", ""},
        {"empty",
         {},
         Kind::NotAnImage,
         "the bytes are no known image format, and the text holds no <svg> element",
         ""},
        {"cut PNG", cut_png, Kind::Malformed, "", "PNG: "},
        {"PNG chunk longer than the file", lying_png, Kind::Malformed,
         "PNG: a chunk says it holds 2147483632 bytes, but the file ends before them", ""},
        {"PNM with too few samples", bytes_of("P2 2 2 255\n1 2 3"), Kind::Malformed,
         "PNM: the pixel data ends early", ""},
        {"16-bit PPM cut short", bytes_of("P6\n2 2\n256\n\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff"sv),
         Kind::Malformed, "PNM: the pixel data ends early", ""},
        {"PNM with a zero maximum", bytes_of("P2 1 1 0\n0"), Kind::Malformed,
         "PNM: the largest sample value is missing or out of range", ""},
        {"empty PNM", bytes_of("P3 0 0 255\n"), Kind::Malformed,
         "PNM: the image is empty (0x0 pixels, 1 frames)", ""},
        {"ICO entry outside the file",
         bytes_of(std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\xff\0\0\0\x16\0\0\0", 22)), Kind::Malformed,
         "ICO: the icon directory lists no image inside the file", ""},
        {"TIFF header only", bytes_of(std::string("II*\0\x08\0\0\0", 8)), Kind::Malformed, "", "TIFF: "},
        {"WebP header only", bytes_of(std::string("RIFF\x04\0\0\0WEBP", 12)), Kind::Malformed,
         "WebP: the header is damaged", ""},
        // A <use> tag broken by the root's '<': once stopped the program.
        {"SVG root after a broken <use>", bytes_of("<use href=\"#c\"<svg>"), Kind::NotAnImage,
         "the bytes are no known image format, and the SVG document has no size (no width, height or view "
         "box, and nothing drawn)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().kind, c.kind);
        if (!c.message.empty()) {
            EXPECT_EQ(image.error().message, c.message);
        } else {
            EXPECT_TRUE(image.error().message.starts_with(c.prefix)) << image.error().message;
        }
    }
}

// Every scan walks each block of its components whatever data it holds, so a file of few bytes
// can ask for minutes of work: the scan headers are read first, and a file whose scans would walk
// its blocks too often is refused before decoding.
TEST(DecodeImage, BoundsJpegScansByCountAndWork) {
    const ByteVector progressive =
        testing::make_jpeg_with(testing::opaque_picture(), testing::JpegLayout::Progressive);
    const ByteVector large = testing::jpeg_claiming_size(progressive, 2048, 2048);
    struct Case {
        std::string_view name;
        ByteVector bytes;
        std::string refusal;  // empty: decoded
    };
    const Case cases[] = {
        {"500 scans", testing::jpeg_with_scans(progressive, 500), ""},
        {"501 scans", testing::jpeg_with_scans(progressive, 501), "JPEG: the file holds more than 500 scans"},
        {"2048 x 2048, its own 10 scans", large, ""},
        {"2048 x 2048, 70 scans", testing::jpeg_with_scans(large, 70),
         "JPEG: the file's 70 scans would decode its 196608 blocks 25 times over (at most 16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decode_image(c.bytes);
        if (c.refusal.empty()) {
            EXPECT_TRUE(image.has_value()) << image.error().message;
        } else {
            ASSERT_FALSE(image.has_value());
            EXPECT_EQ(image.error().kind, ImageError::Kind::Malformed);
            EXPECT_EQ(image.error().message, c.refusal);
        }
    }
}

TEST(DecodeImage, UnknownBytesThatAreSvgRenderAtTheAskedSize) {
    const ByteVector svg = bytes_of(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' width='10' height='10'>"
        "<rect width='10' height='10' fill='#0000ff'/></svg>");
    auto natural = decode_image(svg);
    ASSERT_TRUE(natural.has_value()) << natural.error().message;
    EXPECT_EQ(natural->frames[0].width, 10u);
    auto sized = decode_image(svg, {.svg_size = Size{32, 32}});
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(sized->frames[0].width, 32u);
    EXPECT_EQ((std::vector<std::uint8_t>(sized->frames[0].bgra.begin(), sized->frames[0].bgra.begin() + 4)),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));  // blue, as BGRA
}

TEST(EncodePng, RoundTripsPremultipliedPixels) {
    const Picture known = testing::known_picture();
    ImageFrame frame{known.width, known.height, premultiplied(known), {}};
    auto image = decode_image(encode_png(frame));
    ASSERT_TRUE(image.has_value());
    EXPECT_LE(max_difference(image->frames[0].bgra, frame.bgra), 1);
}

}  // namespace
}  // namespace ui
