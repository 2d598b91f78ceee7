// The renderer's primitives in one scene at a fractional scale factor, drawn through SdlPlatform's
// offscreen window and compared with the reviewed image reviewed/primitives.png; and image sprites
// that each bind a texture of their own. Images fitted by the img element and a colour SVG, laid out
// by a window of the headless platform, against reviewed/image_fit.png.

#include <gtest/gtest.h>

#include <iostream>

#include <array>
#include <cmath>
#include <numbers>

#include "ui/renderer/tests/no_events.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

const std::filesystem::path kFonts = UI_TEST_FONT_DIR;

using testing::NoEvents;

constexpr Size kSize{400, 300};
constexpr float kScale = 1.5f;
const ContentMask kAll{Bounds{{0, 0}, kSize}};

// Lays out one line and paints its glyphs as the framework's text element does: each glyph's
// sprite at its snapped pen plus its raster bounds.
void paint_text(Scene& scene, FreeTypeTextSystem& text, Point origin, std::string_view line, Font font,
                float size, Hsla color) {
    const FontId id = text.resolve_font(font);
    const FontRun run{line.size(), id};
    const LineLayout layout = text.layout_line(line, size, std::span(&run, 1));
    for (const ShapedRun& shaped : layout.runs) {
        for (const ShapedGlyph& glyph : shaped.glyphs) {
            const GlyphPen pen = snap_glyph_pen(
                {origin.x + glyph.position.x, origin.y + layout.ascent + glyph.position.y}, kScale);
            const GlyphSpriteKey key{shaped.font, glyph.id, size, kScale, pen.subpixel_x};
            const auto bounds = text.glyph_raster_bounds(key);
            if (!bounds) {
                continue;
            }
            scene.insert(MonochromeSprite{0, bounds->offset(pen.pen), kAll, color, key});
        }
    }
}

std::shared_ptr<const RenderImage> gradient_image() {
    auto image = std::make_shared<RenderImage>();
    ImageFrame frame{16, 16, {}, {}};
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            frame.bgra.insert(frame.bgra.end(), {static_cast<std::uint8_t>(y * 16), 128,
                                                 static_cast<std::uint8_t>(x * 16), 255});
        }
    }
    image->frames.push_back(std::move(frame));
    return image;
}

Scene primitives_scene(FreeTypeTextSystem& text) {
    Scene scene;
    scene.set_scale_factor(kScale);
    scene.insert(Quad{0, {{0, 0}, kSize}, kAll, rgb(0xf1f3f5), {}, {}, {}});
    // An outset shadow under a bordered, rounded card.
    scene.insert(Shadow{0,
                        {{20, 24}, {120, 80}},
                        Corners::all(10),
                        kAll,
                        rgba(0x1a1d2059),
                        16,
                        false,
                        {{20, 20}, {120, 80}},
                        Corners::all(10)});
    scene.insert(
        Quad{0, {{20, 20}, {120, 80}}, kAll, white(), rgb(0xced4da), Edges::all(1), Corners::all(10)});
    // Per-corner radii and per-edge border widths.
    scene.insert(Quad{0,
                      {{160, 20}, {100, 80}},
                      kAll,
                      rgb(0xe7f5ff),
                      rgb(0x1c7ed6),
                      Edges{4, 1, 8, 2},
                      Corners{0, 24, 8, 32}});
    // An inset shadow.
    scene.insert(Quad{0, {{280, 20}, {100, 80}}, kAll, white(), {}, {}, Corners::all(16)});
    scene.insert(Shadow{0,
                        {{284, 24}, {92, 72}},
                        Corners::all(12),
                        kAll,
                        rgba(0x00000080),
                        10,
                        true,
                        {{280, 20}, {100, 80}},
                        Corners::all(16)});

    paint_text(scene, text, {20, 120}, "Kavrel AV fi 16px", Font{"DejaVu Sans", FontWeight::normal()}, 16,
               black());
    paint_text(scene, text, {20, 144}, "Bold 700, 13px", Font{"DejaVu Sans", FontWeight::bold()}, 13,
               rgb(0x343a40));
    paint_text(scene, text, {220, 140}, "かなカナ", Font{"DejaVu Sans", FontWeight::normal()}, 20,
               rgb(0x862e9c));

    // An icon drawn from an SVG mask at its device size, tinted.
    auto star = std::make_shared<SvgSource>();
    star->text =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M12 2l3.09 6.26L22 9.27l-5 "
        "4.87 "
        "1.18 6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01z' fill='currentColor'/></svg>";
    scene.insert(MonochromeSprite{0, {{20, 180}, {24, 24}}, kAll, rgb(0xf59f00), SvgSpriteKey{star, 36, 36}});
    scene.insert(MonochromeSprite{0, {{52, 180}, {48, 48}}, kAll, rgb(0x2f9e44), SvgSpriteKey{star, 72, 72}});

    // An image, scaled up, with rounded corners; the same in grey at half opacity.
    const auto image = gradient_image();
    scene.insert(PolychromeSprite{0, {{120, 180}, {64, 64}}, kAll, Corners::all(12), image, 0, 1, false, {}});
    scene.insert(
        PolychromeSprite{0, {{196, 180}, {64, 64}}, kAll, Corners::all(32), image, 0, 0.5f, true, {}});

    // A layer turned a twelfth of a turn about its centre, at 70 % opacity, clipped to a band.
    const Point centre{330, 220};
    const LayerIndex turned =
        scene.add_layer(0, Transform2D::about(centre, {0, 0}, 1, std::numbers::pi_v<float> / 6), 0.7f,
                        Bounds{{280, 180}, {100, 80}});
    scene.insert(Quad{turned,
                      {{300, 190}, {60, 60}},
                      ContentMask{{{290, 180}, {80, 80}}},
                      rgb(0xe03131),
                      white(),
                      Edges::all(3),
                      Corners::all(8)});
    return scene;
}

TEST(RendererScreenshot, PrimitivesAtAFractionalScale) {
    auto text = std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
    const std::vector<std::filesystem::path> fonts = {kFonts / "truetype/dejavu/DejaVuSans.ttf",
                                                      kFonts / "truetype/dejavu/DejaVuSans-Bold.ttf",
                                                      kFonts / "opentype/ipafont-gothic/ipag.ttf"};
    if (auto added = text->add_font_files(fonts); !added) {
        GTEST_SKIP() << added.error().message;
    }
    SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.scale_factor = kScale;
    options.keep_frames = true;
    options.text_system = std::move(text);
    auto platform = SdlPlatform::create(std::move(options));
    if (!platform) {
        GTEST_SKIP() << "no SDL video: " << platform.error().message;
    }
    NoEvents events;
    WindowOptions window_options;
    window_options.decorations = WindowDecorations::Client;
    auto window = (*platform)->open_window(WindowId{1}, window_options, Bounds{{0, 0}, kSize}, events);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    const Scene scene = primitives_scene((*platform)->freetype());
    (*window)->draw(scene);
    const auto& frame = (*platform)->window(WindowId{1})->last_frame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 600u);
    EXPECT_EQ(frame->height, 450u);
    const auto result = testing::compare_screenshot(
        *frame, std::filesystem::path(UI_REVIEWED_DIR) / "primitives.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

// A 1 px separator, a 1 px border and a 1 px ring placed between pixels, at whole and fractional scales: each
// line covers whole device rows (or columns) at full strength, as wide wherever it lies.
TEST(RendererScreenshot, HairlinesLandOnWholeDevicePixels) {
    constexpr Size kBox{120, 80};
    const ContentMask all{{{0, 0}, kBox}};
    for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        Scene scene;
        scene.set_scale_factor(scale);
        scene.insert(Quad{0, {{0, 0}, kBox}, all, white(), {}, {}, {}});
        scene.insert(Quad{0, {{10, 20.5f}, {100, 1}}, all, black(), {}, {}, {}});
        scene.insert(Quad{0, {{10.5f, 40.3f}, {80.2f, 30.6f}}, all, white(), black(), Edges::all(1), {}});
        // A ring: an inset shadow of spread 1 and no blur, as an outlined button draws its edge.
        const Bounds ringed{{95.3f, 40.3f}, {20.3f, 30.6f}};
        scene.insert(Shadow{0, ringed.inset(1, 1, 1, 1), {}, all, black(), 0, true, ringed, {}});
        const auto frame = testing::draw_offscreen(scene, kBox, scale);
        if (!frame) {
            GTEST_SKIP() << frame.error();
        }
        const auto value = [&](std::uint32_t x, std::uint32_t y) {
            return frame->bgra[(std::size_t{y} * frame->width + x) * 4 + 1];
        };
        // Dark pixels along a line of the frame, with none half way.
        const auto dark_run = [&](auto at, std::uint32_t from, std::uint32_t to) {
            int dark = 0;
            for (std::uint32_t i = from; i < to; ++i) {
                const std::uint8_t v = at(i);
                EXPECT_TRUE(v <= 2 || v >= 253) << "a pixel at half strength: " << int(v) << " at " << i;
                dark += v <= 2 ? 1 : 0;
            }
            return dark;
        };
        const int width = static_cast<int>(std::max(1.0f, std::floor(scale)));
        const auto device = [&](float logical) { return static_cast<std::uint32_t>(logical * scale); };
        EXPECT_EQ(dark_run([&](std::uint32_t y) { return value(device(50), y); }, device(15), device(30)),
                  width)
            << "the separator";
        EXPECT_EQ(dark_run([&](std::uint32_t y) { return value(device(50), y); }, device(35), device(50)),
                  width)
            << "the border's top edge";
        EXPECT_EQ(dark_run([&](std::uint32_t x) { return value(x, device(55)); }, device(5), device(20)),
                  width)
            << "the border's left edge";
        EXPECT_EQ(dark_run([&](std::uint32_t x) { return value(x, device(55)); }, device(92), device(105)),
                  width)
            << "the ring's left edge";
    }
}

// Red on the left to blue on the right, twice as wide as high, with a light middle row.
std::shared_ptr<const RenderImage> wide_image() {
    auto image = std::make_shared<RenderImage>();
    ImageFrame frame{32, 16, {}, {}};
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto blue = static_cast<std::uint8_t>(x * 8);
            const auto green = static_cast<std::uint8_t>(y == 7 || y == 8 ? 220 : 40);
            frame.bgra.insert(frame.bgra.end(), {blue, green, static_cast<std::uint8_t>(255 - blue), 255});
        }
    }
    image->frames.push_back(std::move(frame));
    return image;
}

TEST(RendererScreenshot, FittedImagesAndAColourSvg) {
    const auto image = wide_image();
    auto flag = std::make_shared<SvgSource>();  // two colours, wider than high
    flag->text =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 24'><rect width='32' height='24' "
        "rx='4' fill='#1971c2'/><circle cx='16' cy='12' r='7' fill='#f59f00'/></svg>";
    const auto frame_box = [] { return div().size(px(64)).bg(rgb(0xced4da)); };
    testing::ElementHarness t(
        [&](Window&, App&) -> AnyElement {
            return div()
                .size_full()
                .bg(rgb(0xf1f3f5))
                .flex()
                .gap(px(16))
                .p(px(16))
                .text_color(rgb(0x000000))
                .child(frame_box().child(img(image).size_full()))  // contain, the default
                .child(frame_box().child(img(image).size_full().object_fit(ObjectFit::Cover)))
                .child(frame_box().child(img(image).size_full().object_fit(ObjectFit::Fill)))
                .child(frame_box().child(svg(flag).colored().size_full()));
        },
        {336, 96});
    t.native().set_scale_factor(kScale);
    t.draw();
    const Scene& scene = t.scene();
    ASSERT_EQ(scene.polychrome_sprites().size(), 4u);

    const auto frame = testing::draw_offscreen(scene, {336, 96}, kScale);
    if (!frame) {
        GTEST_SKIP() << frame.error();
    }
    EXPECT_EQ(frame->width, 504u);
    EXPECT_EQ(frame->height, 144u);
    const auto result = testing::compare_screenshot(
        *frame, std::filesystem::path(UI_REVIEWED_DIR) / "image_fit.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

}  // namespace
}  // namespace ui
