// Loading: target sizes, source rules, every format through a file, the other source kinds with
// their errors, and hostile inputs (declared sizes, oversized files, bodies and entries).

#include <cmath>
#include <limits>

#include "ui/image/decode_image.hpp"
#include "vemo_ui/src/components/image/tests/image_test_support.hpp"

namespace vemo_ui::components::image {
namespace {

using namespace std::chrono_literals;
using testing::ImageTest;
using ui::testing::bytes_of;
using ui::testing::ByteVector;
using ui::testing::known_picture;
using ui::testing::opaque_picture;
using ui::testing::Picture;

// Each case passes one length for both sides, so width and height must follow the same rule. NaN,
// zero and negative lengths give the smallest size, 32, and lengths past the top, infinity
// included, give 16384.
TEST(TargetSize, RoundsUpToMultiplesOf32AndClampsBadSizes) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float length;
        float scale;
        std::uint32_t expected;
    };
    // The length is multiplied by the scale before rounding: 40 at 1.5 is 60, which rounds up to
    // 64. An exact multiple stays as it is (64 gives 64), while 65 goes on to 96. 16384 at 2 would
    // be 32768 and is held at 16384.
    const Case cases[] = {
        {40, 1, 64}, {64, 1, 64},       {65, 1, 96},     {40, 1.5f, 64},    {nan, 1, 32}, {-5, 1, 32},
        {0, 1, 32},  {1e30f, 1, 16384}, {inf, 1, 16384}, {16384, 2, 16384}, {1, 1, 32},
    };
    for (const Case& c : cases) {
        const TargetSize target = target_size(c.length, c.length, c.scale);
        EXPECT_EQ(target.width, c.expected) << c.length << " at " << c.scale;
        EXPECT_EQ(target.height, c.expected) << c.length << " at " << c.scale;
    }
}

TEST(ImageSource, TextIsAUrlOnlyWithASchemeOfTwoLettersOrMore) {
    struct Case {
        const char* text;
        bool url;
    };
    // The one-letter cases are Windows drives, which would otherwise parse as schemes. "http:" has
    // nothing after its colon and "1http" starts with a digit, so both count as file names.
    const Case cases[] = {
        {"https://example.test/a.png", true},
        {"data:image/png;base64,AAAA", true},
        {"C:\\a.png", false},
        {"c:/a.png", false},
        {"/home/user/a.png", false},
        {"a.png", false},
        {"http:", false},
        {"1http://x", false},
    };
    for (const Case& c : cases) {
        const ImageSource source = ImageSource::from_text(c.text);
        // Both kinds are checked, so text that is not a URL must become a File and not some third
        // kind.
        EXPECT_EQ(std::holds_alternative<ImageSource::Uri>(source.kind()), c.url) << c.text;
        EXPECT_EQ(std::holds_alternative<ImageSource::File>(source.kind()), !c.url) << c.text;
    }
}

TEST(ImageSource, EqualByKindAndContents) {
    auto provider = std::make_shared<testing::FakeProvider>(ByteVector{});
    auto other = std::make_shared<testing::FakeProvider>(ByteVector{});
    // Path, size and the last field are the same in every entry made here, so only the provider
    // pointer can make two of them differ.
    const auto entry = [](std::shared_ptr<ImageProvider> p) {
        return ImageSource::provider_entry({std::move(p), "a.png", 10, std::nullopt});
    };
    EXPECT_EQ(ImageSource::uri("a.png"), ImageSource::uri("a.png"));
    EXPECT_NE(ImageSource::uri("a.png"), ImageSource::embedded("a.png"));
    EXPECT_EQ(entry(provider), entry(provider));
    EXPECT_NE(entry(provider), entry(other));  // by identity, not by contents

    const ByteVector one = {1, 2, 3};
    const ByteVector two = {1, 2, 4};
    // The two sides are built by separate calls from equal bytes, so this equality cannot rest on
    // their being one object.
    EXPECT_EQ(EncodedImage::of(ui::ImageFormat::Png, ImageBytes::owned(one)),
              EncodedImage::of(ui::ImageFormat::Png, ImageBytes::owned(one)));
    // Two images given one id (as a hash collision would) stay apart.
    EXPECT_NE((EncodedImage{ui::ImageFormat::Png, ImageBytes::owned(one), 7}),
              (EncodedImage{ui::ImageFormat::Png, ImageBytes::owned(two), 7}));
}

TEST(DecodeForTarget, ScalesSinglePicturesDownOnly) {
    const auto png = ui::testing::make_png(testing::solid(1000, 500, {10, 20, 30, 255}));
    // The picture is scaled to cover the target, not to fit inside it: the shorter side, 500,
    // becomes 64, and the longer keeps the proportion, 1000 × 64 / 500 = 128.
    auto wide = decode_for_target(png, {64, 64});
    ASSERT_TRUE(wide.has_value()) << wide.error();
    EXPECT_EQ((*wide)->frames.front().width, 128u);
    EXPECT_EQ((*wide)->frames.front().height, 64u);

    // 70 is a little over the target of 64, yet the picture keeps its own size: being larger than
    // the target is not enough to cause scaling.
    auto close = decode_for_target(ui::testing::make_png(testing::solid(70, 70, {1, 2, 3, 255})), {64, 64});
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ((*close)->frames.front().width, 70u);

    // Both frames are far larger than the 32 × 32 target and still come back 200 wide, because
    // only single pictures are scaled.
    const Picture red = testing::solid(200, 200, {255, 0, 0, 255});
    const Picture blue = testing::solid(200, 200, {0, 0, 255, 255});
    auto animation = decode_for_target(ui::testing::make_gif({red, blue}, 10), {32, 32});
    ASSERT_TRUE(animation.has_value()) << animation.error();
    ASSERT_EQ((*animation)->frames.size(), 2u);
    EXPECT_EQ((*animation)->frames[0].width, 200u);
    // Each decoded picture has an identity of its own.
    EXPECT_NE((*wide)->id, (*close)->id);
}

// Each fixture is written to disk and loaded through the cache, then compared byte by byte with
// the picture it was made from. The pictures are smaller than the default 64 × 64 target, so they
// must come back at their own size.
TEST_F(ImageTest, FilesOfEveryFormatGiveTheirPixels) {
    const Picture picture = known_picture();
    const Picture opaque = opaque_picture();
    // Red, green, blue and white, all opaque: few enough colours for a GIF palette to hold
    // exactly, so the GIF case can ask for a tolerance of 0.
    const Picture four{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    // The header is text and the pixels follow it as raw RGBA, so WIDTH and HEIGHT here must match
    // known_picture(), which is 3 × 2. If that fixture changes size, this header has to change
    // too.
    ByteVector pam = bytes_of("P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    pam.insert(pam.end(), picture.rgba.begin(), picture.rgba.end());
    struct Case {
        const char* name;
        ByteVector bytes;
        // A reference, so the pictures must be declared before the table and outlive it.
        const Picture& expected;
        // The largest difference allowed per byte. JPEG is lossy and gets 48 even at quality 100;
        // the others must match exactly.
        int tolerance;
    };
    const Case cases[] = {
        {"a.png", ui::testing::make_png(picture), picture, 0},
        {"a.jpg", ui::testing::make_jpeg(opaque, 100), opaque, 48},
        {"a.gif", ui::testing::make_gif({four}, 0), four, 0},
        {"a.webp", ui::testing::make_webp_lossless(picture), picture, 0},
        {"a.tif", ui::testing::make_tiff(picture, true), picture, 0},
        {"a.bmp", ui::testing::make_bmp(picture), picture, 0},
        {"a.ico", ui::testing::make_ico_dib32(picture), picture, 0},
        {"a.pam", pam, picture, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = load(ImageSource::file(write(c.name, c.bytes)));
        ASSERT_TRUE(result.has_value()) << result.error();
        const ui::ImageFrame& frame = (*result)->frames.front();
        ASSERT_EQ(frame.width, c.expected.width);
        ASSERT_EQ(frame.height, c.expected.height);
        // Frames hold premultiplied BGRA while the fixtures hold straight RGBA, so the expected
        // bytes are converted before they are compared.
        const ByteVector expected = testing::premultiplied_bgra(c.expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_NEAR(frame.bgra[i], expected[i], c.tolerance) << "byte " << i;
        }
    }
    // The same PNG given as bytes in memory, with no file behind it, must give the same pixels.
    const auto encoded = load(ImageSource::encoded(
        EncodedImage::of(ui::ImageFormat::Png, ImageBytes::owned(ui::testing::make_png(picture)))));
    ASSERT_TRUE(encoded.has_value()) << encoded.error();
    EXPECT_EQ((*encoded)->frames.front().bgra, testing::premultiplied_bgra(picture));
}

// Loads of one source at several sizes, asked for before any has ended, share one decode: a
// picture drawn at its own size at both is the same picture; a large one is scaled from that
// decode for each.
TEST_F(ImageTest, LoadsAtSeveralSizesShareOneDecode) {
    const ImageSource small = ImageSource::file(
        write("small.png", ui::testing::make_png(testing::solid(40, 40, {0, 0, 255, 255}))));
    const ImageSource large = ImageSource::file(
        write("large.png", ui::testing::make_png(testing::solid(512, 512, {255, 0, 0, 255}))));
    for (const ImageSource& source : {small, large}) {
        // Nothing has run yet, so both sizes must still be pending. Letting the platform run
        // between these calls could end the first load before the second joins it, and the test
        // would no longer show any sharing.
        EXPECT_FALSE(touch(source, 64, 64).has_value());
        EXPECT_FALSE(touch(source, 96, 96).has_value());
    }
    h.platform.run_until_parked();
    const auto small_64 = touch(small, 64, 64);
    const auto small_96 = touch(small, 96, 96);
    ASSERT_TRUE(small_64 && small_64->has_value() && small_96 && small_96->has_value());
    // The pointers are compared, not the pixels: 40 × 40 is below both targets, so neither load
    // scales it and both must hold the very same object.
    EXPECT_EQ(small_64->value().get(), small_96->value().get());
    const auto large_64 = touch(large, 64, 64);
    const auto large_96 = touch(large, 96, 96);
    ASSERT_TRUE(large_64 && large_64->has_value() && large_96 && large_96->has_value());
    EXPECT_EQ(large_64->value()->frames[0].width, 64u);
    EXPECT_EQ(large_96->value()->frames[0].width, 96u);
    // Once the loads have ended, nothing holds the shared decode.
    for (const auto& [source, decode] : cache().decodes) {
        EXPECT_TRUE(decode.expired());
    }
}

// A picture decoded elsewhere serves the next load of its source, which scales it and decodes
// nothing (these bytes would not decode); one nobody loads is let go by the next pass.
TEST_F(ImageTest, AHandedPictureServesTheNextLoadOfItsSource) {
    // Only the eight-byte PNG signature: enough to name the format, with no picture behind it. A
    // load that tried to decode it would fail, so success below proves that the handed picture was
    // used.
    const ImageSource source = ImageSource::encoded(EncodedImage::of(
        ui::ImageFormat::Png, ImageBytes::owned(ui::testing::bytes_of("\x89PNG\r\n\x1a\n"))));
    // Decoded at its full 512 × 512, so the width of 64 seen later can only come from scaling the
    // handed picture.
    auto decoded = ui::decode_image(ui::testing::make_png(testing::solid(512, 512, {0, 255, 0, 255})));
    ASSERT_TRUE(decoded.has_value());
    h.app.update([&](ui::App& a) {
        share_decoded_picture(source, std::make_shared<const ui::RenderImage>(std::move(*decoded)), a);
    });
    const auto picture = load(source, 64, 64);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ((*picture)->frames[0].width, 64u);
    // The load took the handed picture out of the cache's list, so it is not kept there for a
    // second load.
    EXPECT_TRUE(cache().handed.empty());

    const ImageSource unused = ImageSource::encoded(EncodedImage::of(
        ui::ImageFormat::Png, ImageBytes::owned(ui::testing::make_png(ui::testing::known_picture()))));
    // An empty picture is enough here, since nothing loads or draws it. The pointer is moved into
    // the cache below, so the test keeps only a weak reference and can see when the last owner
    // lets go.
    auto weak = std::make_shared<const ui::RenderImage>();
    const std::weak_ptr<const ui::RenderImage> released = weak;
    h.app.update([&](ui::App& a) { share_decoded_picture(unused, std::move(weak), a); });
    // Just past the 5 s a trimming pass waits. The frames drawn next matter as well, because the
    // pass waits for the window to draw before it lets anything go.
    advance(5s + 1ms);
    draw_twice();
    EXPECT_TRUE(cache().handed.empty());
    EXPECT_TRUE(released.expired());
}

TEST_F(ImageTest, UnsupportedAndNonImagesFailCleanly) {
    // The four letters are enough for the format to be recognised, so the error can name QOI. The
    // page below matches no format at all and gets a different message.
    EXPECT_EQ(load(ImageSource::file(write("a.qoi", bytes_of("qoif")))),
              std::unexpected(std::string("Unsupported image format QOI")));
    // The status is 200, so the request itself succeeds and the failure has to come from looking
    // at the body.
    http->serve("https://example.test/page", 200, "<!doctype html><html><body>Hello</body></html>");
    const auto page = load(ImageSource::uri("https://example.test/page"));
    ASSERT_FALSE(page.has_value());
    EXPECT_NE(page.error().find("no known image format"), std::string::npos) << page.error();
}

TEST_F(ImageTest, SvgRendersAtTheTargetWithoutReachingOut) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' "
        "height='20'><rect width='10' height='20' fill='#ff0000'/>"
        "<image href='file:///etc/passwd' width='10' height='10'/>"
        "<image xlink:href='http://example.test/x.png' width='10' height='10'/></svg>";
    // The 40 × 40 asked for rounds up to a 64 × 64 target. Unlike the small bitmaps above, the 10
    // × 20 drawing is enlarged to it: the scale is 64 / 20 = 3.2, which makes it 32 × 64, in
    // columns 16 to 47.
    const auto result = load(ImageSource::file(write("a.svg", bytes_of(svg))), 40, 40);
    ASSERT_TRUE(result.has_value()) << result.error();
    const ui::ImageFrame& frame = (*result)->frames.front();
    EXPECT_EQ(frame.width, 64u);
    EXPECT_EQ(frame.height, 64u);
    // Drawn in proportion: 32 × 64 in the middle, red (premultiplied BGRA).
    const std::size_t middle = (32 * 64 + 32) * 4;
    EXPECT_EQ(frame.bgra[middle + 2], 255);
    EXPECT_EQ(frame.bgra[3], 0);  // the corner is outside the drawing
    // The drawing refers to a picture over HTTP, and rendering it must not have asked the client
    // for anything.
    EXPECT_EQ(http->requests(), 0);
}

TEST_F(ImageTest, EmbeddedResources) {
    // Static because the asset source is handed a span over these bytes, not the vector: they have
    // to outlive every use the app makes of it.
    static const ByteVector png = ui::testing::make_png(known_picture());
    app().set_asset_source(std::make_shared<ui::EmbeddedAssetSource>(
        std::initializer_list<std::pair<std::string_view, std::span<const std::uint8_t>>>{
            {"icons/a.png", png}}));
    const auto hit = load(ImageSource::embedded("icons/a.png"));
    ASSERT_TRUE(hit.has_value()) << hit.error();
    EXPECT_EQ((*hit)->frames.front().width, 3u);
    // The error repeats the path that was asked for, so a missing resource can be found from the
    // message alone.
    EXPECT_EQ(load(ImageSource::embedded("icons/missing.png")),
              std::unexpected(std::string("Embedded resource not found: icons/missing.png")));
}

TEST_F(ImageTest, UrlsThroughTheClient) {
    http->serve("https://example.test/gone.png", 404, "gone");
    // A response that arrives with an error status counts as a failed load, and its status appears
    // in the message.
    const auto gone = load(ImageSource::uri("https://example.test/gone.png"));
    ASSERT_FALSE(gone.has_value());
    EXPECT_NE(gone.error().find("404"), std::string::npos) << gone.error();
    EXPECT_NE(gone.error().find("gone"), std::string::npos) << gone.error();

    // The fake client serves bodies as strings, so the PNG bytes are copied into one. The range
    // constructor keeps zero bytes, which a C string would stop at.
    const std::string png = [] {
        const ByteVector bytes = ui::testing::make_png(testing::solid(256, 256, {0, 255, 0, 255}));
        return std::string(bytes.begin(), bytes.end());
    }();
    http->serve("https://example.test/a.png", 200, png);
    const ImageSource source = ImageSource::uri("https://example.test/a.png");
    const auto small = load(source, 64, 64);
    ASSERT_TRUE(small.has_value()) << small.error();
    EXPECT_EQ((*small)->frames.front().width, 64u);
    // Taken after the first size has loaded, so the check below fails if the second size sends any
    // request of its own.
    const int requests = http->requests();
    // Another size decodes the kept bytes.
    const auto large = load(source, 256, 256);
    ASSERT_TRUE(large.has_value()) << large.error();
    EXPECT_EQ((*large)->frames.front().width, 256u);
    EXPECT_EQ(http->requests(), requests);
    // The encoded bytes are counted once, though two sizes were made from them.
    EXPECT_EQ(cache().source_bytes, png.size());

    // A URL not used before, so no kept bytes or earlier result can answer in place of the missing
    // client.
    h.platform.set_http_client(nullptr);
    EXPECT_EQ(load(ImageSource::uri("https://example.test/b.png")),
              std::unexpected(std::string("No HTTP client for https://example.test/b.png")));
}

TEST_F(ImageTest, ProviderEntriesAreCappedBeforeAndAfterLoading) {
    // One byte over the limit, the smallest body that must be refused.
    auto provider = std::make_shared<testing::FakeProvider>(ByteVector(kMaxSourceBytes + 1, 0));
    const auto declared_large =
        ImageSource::provider_entry({provider, "big/declared.png", kMaxSourceBytes + 1, {}});
    // The declared size alone is enough to refuse the entry, so the provider is never asked for
    // its bytes.
    EXPECT_EQ(load(declared_large), std::unexpected(std::string("big/declared.png is too large to preview")));
    EXPECT_EQ(provider->loads(), 0);
    // Declares 100 bytes but delivers more than the limit. The declared size passes, the provider
    // is called once, and the length of what came back is then checked.
    const auto lying = ImageSource::provider_entry({provider, "big/lying.png", 100, {}});
    EXPECT_EQ(load(lying), std::unexpected(std::string("big/lying.png is too large to preview")));
    EXPECT_EQ(provider->loads(), 1);

    auto small = std::make_shared<testing::FakeProvider>(ui::testing::make_png(known_picture()));
    const auto fine = load(ImageSource::provider_entry({small, "ok.png", 100, {}}));
    EXPECT_TRUE(fine.has_value());
}

TEST_F(ImageTest, HugeDeclaredSizesAndOversizedBytesAreRefused) {
    // The length of 16 is needed because the literal holds zero bytes, at which the constructor
    // would otherwise stop. It covers the 8-byte signature, the chunk length (13) and the name
    // IHDR.
    ByteVector png = bytes_of(std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // 0xea60 is 60000, for the width and then the height. At four bytes a pixel that is 14.4
    // billion bytes, far over 512 MiB, so the load must fail on the header without trying to
    // allocate the picture.
    for (int b : {0x00, 0x00, 0xea, 0x60, 0x00, 0x00, 0xea, 0x60, 8, 6, 0, 0, 0, 0, 0, 0, 0}) {
        png.push_back(static_cast<std::uint8_t>(b));  // 60000 × 60000 RGBA, then a CRC
    }
    const auto bomb = load(ImageSource::file(write("bomb.png", png)));
    ASSERT_FALSE(bomb.has_value());
    EXPECT_NE(bomb.error().find("512 MiB"), std::string::npos) << bomb.error();

    // A sparse file of 65 MiB: refused by its size, before reading.
    const auto sparse = folder / "sparse.png";
    // The temporary stream closes at the end of this statement, so the 16 bytes are on disk before
    // the file is resized.
    std::ofstream(sparse, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 16);
    std::filesystem::resize_file(sparse, 65 * 1024 * 1024);
    const auto file_result = load(ImageSource::file(sparse));
    ASSERT_FALSE(file_result.has_value());
    EXPECT_NE(file_result.error().find("is too large to preview"), std::string::npos) << file_result.error();

    const std::string body(65 * 1024 * 1024, 'x');
    http->serve("https://example.test/big", 200, body);
    // Here the client itself honours the request's limit and answers with an error.
    EXPECT_FALSE(load(ImageSource::uri("https://example.test/big")).has_value());
    // Now the client delivers the whole body, so the loader has to check the length itself. The
    // target differs from the one above because results are kept by source and size: asking for 64
    // × 64 again could answer with the earlier failure.
    http->ignore_limit = true;
    EXPECT_EQ(load(ImageSource::uri("https://example.test/big"), 96, 96),
              std::unexpected(std::string("https://example.test/big is too large to preview")));
}

}  // namespace
}  // namespace vemo_ui::components::image
