// The renderer's GPU resources over many frames: image textures freed once no frame draws them
// (or their owner let them go) and never uploaded again while drawn; masks too large for the atlas
// drawn from textures of their own, without rebuilding the atlas frame after frame.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "ui/renderer/tests/no_events.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"

namespace ui {
namespace {

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr std::uint64_t kKept = GlRenderer::kUnusedFramesKept;

using testing::NoEvents;

std::shared_ptr<const RenderImage> image_of(std::initializer_list<Bgra> frame_colours) {
    auto image = std::make_shared<RenderImage>();
    for (const Bgra& colour : frame_colours) {
        ImageFrame frame{2, 2, {}, {}};
        for (int i = 0; i < 4; ++i) {
            frame.bgra.insert(frame.bgra.end(), colour.begin(), colour.end());
        }
        image->frames.push_back(std::move(frame));
    }
    return image;
}

// A rectangle filling the whole view box.
std::shared_ptr<const SvgSource> filled_svg(int width, int height) {
    auto svg = std::make_shared<SvgSource>();
    const std::string w = std::to_string(width), h = std::to_string(height);
    svg->text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + w + " " + h + "'><rect width='" +
                w + "' height='" + h + "' fill='#000'/></svg>";
    return svg;
}

class RendererResources : public ::testing::Test {
  protected:
    static constexpr Size kSize{100, 50};

    void SetUp() override { open(kSize); }

    void open(Size size) {
        SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        options.scale_factor = 1;
        options.keep_frames = true;
        options.text_system = std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
        auto platform = SdlPlatform::create(std::move(options));
        if (!platform) {
            GTEST_SKIP() << "no SDL video: " << platform.error().message;
        }
        platform_ = std::move(*platform);
        auto window = platform_->open_window(WindowId{1}, WindowOptions{}, Bounds{{0, 0}, size}, events_);
        if (!window) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
        }
        window_ = std::move(*window);
    }

    const GlRenderer& renderer() const { return platform_->window(WindowId{1})->renderer(); }

    RenderStats draw(const Scene& scene) {
        window_->draw(scene);
        return renderer().last_stats();
    }

    Bgra pixel(std::uint32_t x, std::uint32_t y) const {
        const auto& frame = platform_->window(WindowId{1})->last_frame();
        EXPECT_TRUE(frame.has_value());
        const std::uint8_t* p = frame->bgra.data() + (std::size_t{y} * frame->width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static Scene images_scene(
        std::initializer_list<std::pair<std::shared_ptr<const RenderImage>, std::uint32_t>> sprites) {
        Scene scene;
        scene.set_scale_factor(1);
        float x = 0;
        for (const auto& [image, frame] : sprites) {
            scene.insert(PolychromeSprite{0, {{x, 0}, {20, 20}}, kAll, {}, image, frame, 1, false, {}});
            x += 20;
        }
        return scene;
    }

    static inline const ContentMask kAll{Bounds{{0, 0}, kSize}};
    NoEvents events_;
    std::unique_ptr<SdlPlatform> platform_;
    std::unique_ptr<PlatformWindow> window_;
};

// Two images seen for the first time in one run of sprites: each sprite shows its own pixels,
// though the second upload happens before the first sprite's draw call.
TEST_F(RendererResources, SpritesOfNewImagesInOneBatchShowTheirOwnPixels) {
    const auto red = image_of({kRed});
    const auto blue = image_of({kBlue});
    const Scene scene = images_scene({{red, 0}, {blue, 0}, {red, 0}});
    ASSERT_EQ(scene.batches().size(), 1u);
    draw(scene);
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(30, 10), kBlue);
    EXPECT_EQ(pixel(50, 10), kRed);
}

TEST_F(RendererResources, AnImageNoFrameDrawsIsFreedAndOneDrawnEveryFrameIsUploadedOnce) {
    const auto a = image_of({kRed});
    const auto b = image_of({kBlue});
    EXPECT_EQ(draw(images_scene({{a, 0}})).texture_uploads, 1u);
    EXPECT_EQ(draw(images_scene({{a, 0}})).texture_uploads, 0u);

    // Only B from now on; A is still owned, so it goes only after kKept frames without it.
    std::uint32_t uploads = 0;
    for (std::uint64_t i = 0; i + 1 < kKept; ++i) {
        uploads += draw(images_scene({{b, 0}})).texture_uploads;
    }
    EXPECT_EQ(renderer().image_texture_count(), 2u);
    uploads += draw(images_scene({{b, 0}})).texture_uploads;
    EXPECT_EQ(renderer().image_texture_count(), 1u);
    EXPECT_EQ(uploads, 1u);
    EXPECT_EQ(pixel(10, 10), kBlue);

    // A drawn again is uploaded again and shows its pixels.
    EXPECT_EQ(draw(images_scene({{a, 0}, {b, 0}})).texture_uploads, 1u);
    EXPECT_EQ(pixel(10, 10), kRed);
    EXPECT_EQ(pixel(30, 10), kBlue);
}

TEST_F(RendererResources, AReleasedImageIsFreedAfterTheNextFrameButACopyOfItKeepsItsTextures) {
    auto released = image_of({kRed});
    auto kept = image_of({kGreen});
    draw(images_scene({{released, 0}, {kept, 0}}));
    // A copy shares the identity (and the texture); the first holder goes.
    auto copy = std::make_shared<const RenderImage>(*kept);
    kept.reset();
    released.reset();
    EXPECT_EQ(draw(images_scene({{copy, 0}})).texture_uploads, 0u);
    EXPECT_EQ(renderer().image_texture_count(), 1u);
    // A frame without it frees nothing that a live holder may still draw.
    draw(images_scene({}));
    EXPECT_EQ(renderer().image_texture_count(), 1u);
    EXPECT_EQ(draw(images_scene({{copy, 0}})).texture_uploads, 0u);
    EXPECT_EQ(pixel(10, 10), kGreen);
}

TEST_F(RendererResources, TheFramesOfAnAnimatedImageStayWhileAnyOfThemIsDrawn) {
    const auto animated = image_of({kRed, kBlue});
    draw(images_scene({{animated, 0}}));
    std::uint32_t uploads = 0;
    for (std::uint64_t i = 0; i < kKept + 1; ++i) {
        uploads += draw(images_scene({{animated, 1}})).texture_uploads;
    }
    EXPECT_EQ(uploads, 1u);
    EXPECT_EQ(renderer().image_texture_count(), 2u);
    EXPECT_EQ(draw(images_scene({{animated, 0}})).texture_uploads, 0u);
    EXPECT_EQ(pixel(10, 10), kRed);
}

// A mask wider than the largest atlas, one wider than any texture, and small ones on either side of
// them in the same batch.
TEST_F(RendererResources, MasksTooLargeForTheAtlasDrawFromTexturesOfTheirOwnWithoutRebuildingIt) {
    const auto square = filled_svg(10, 10);
    const auto wide = filled_svg(4200, 16);
    Scene scene;
    scene.set_scale_factor(1);
    scene.insert(MonochromeSprite{0, {{4, 24}, {20, 20}}, kAll, rgb(0x00ff00), SvgSpriteKey{square, 20, 20}});
    scene.insert(
        MonochromeSprite{0, {{0, 0}, {4200, 16}}, kAll, rgb(0xff0000), SvgSpriteKey{wide, 4200, 16}});
    scene.insert(
        MonochromeSprite{0, {{0, 16}, {100, 4}}, kAll, rgb(0x00ff00), SvgSpriteKey{wide, 1u << 20, 4}});
    scene.insert(
        MonochromeSprite{0, {{60, 24}, {20, 20}}, kAll, rgb(0x0000ff), SvgSpriteKey{square, 20, 20}});
    ASSERT_EQ(scene.batches().size(), 1u);

    const RenderStats first = draw(scene);
    EXPECT_EQ(first.atlas_rebuilds, 0u);
    EXPECT_EQ(first.texture_uploads, 1u);
    EXPECT_EQ(first.atlas_uploads, 1u);  // the 20 × 20 mask, once for both sprites
    for (int i = 0; i < 3; ++i) {
        const RenderStats steady = draw(scene);
        EXPECT_EQ(steady.atlas_rebuilds, 0u);
        EXPECT_EQ(steady.atlas_uploads, 0u);
        EXPECT_EQ(steady.texture_uploads, 0u);
    }
    EXPECT_EQ(renderer().mask_texture_count(), 1u);
    EXPECT_EQ(pixel(50, 8), kRed);
    EXPECT_EQ(pixel(50, 18), (Bgra{255, 255, 255, 255}));  // refused: nothing drawn
    EXPECT_EQ(pixel(14, 34), kGreen);
    EXPECT_EQ(pixel(70, 34), kBlue);

    // Not drawn for kKept frames, the large mask's texture goes.
    Scene empty;
    empty.set_scale_factor(1);
    for (std::uint64_t i = 0; i < kKept; ++i) {
        draw(empty);
    }
    EXPECT_EQ(renderer().mask_texture_count(), 0u);
}

class RendererLargeGlyphs : public RendererResources {
  protected:
    void SetUp() override { open({300, 400}); }
};

TEST_F(RendererLargeGlyphs, AGlyphTooLargeForTheAtlasDrawsFromATextureOfItsOwn) {
    FreeTypeTextSystem& text = platform_->freetype();
    const std::filesystem::path font =
        std::filesystem::path(UI_TEST_FONT_DIR) / "truetype/dejavu/DejaVuSans.ttf";
    if (auto added = text.add_font_files(std::span(&font, 1)); !added) {
        GTEST_SKIP() << added.error().message;
    }
    const FontRun run{1, text.resolve_font(Font{"DejaVu Sans", FontWeight::normal()})};
    const LineLayout line = text.layout_line("H", 400, std::span(&run, 1));
    ASSERT_EQ(line.runs.size(), 1u);
    ASSERT_EQ(line.runs[0].glyphs.size(), 1u);
    const GlyphSpriteKey key{line.runs[0].font, line.runs[0].glyphs[0].id, 400, 1, 0};
    const auto raster = text.glyph_raster_bounds(key);
    ASSERT_TRUE(raster.has_value());
    ASSERT_GT(raster->size.height, 256);  // larger than the atlas takes

    Scene scene;
    scene.set_scale_factor(1);
    scene.insert(
        MonochromeSprite{0, {{20, 20}, raster->size}, ContentMask{{{0, 0}, {300, 400}}}, rgb(0x0000ff), key});
    const RenderStats first = draw(scene);
    EXPECT_EQ(first.texture_uploads, 1u);
    EXPECT_EQ(first.atlas_uploads, 0u);
    const RenderStats steady = draw(scene);
    EXPECT_EQ(steady.texture_uploads + steady.atlas_uploads + steady.atlas_rebuilds, 0u);
    EXPECT_EQ(renderer().mask_texture_count(), 1u);
    // The left stem's middle, and the gap between the stems above the bar.
    const auto x = static_cast<std::uint32_t>(20 + raster->size.width * 0.06f);
    const auto gap = static_cast<std::uint32_t>(20 + raster->size.width / 2);
    const auto y = static_cast<std::uint32_t>(20 + raster->size.height * 0.25f);
    EXPECT_EQ(pixel(x, y), kBlue);
    EXPECT_EQ(pixel(gap, y), (Bgra{255, 255, 255, 255}));
}

}  // namespace
}  // namespace ui
