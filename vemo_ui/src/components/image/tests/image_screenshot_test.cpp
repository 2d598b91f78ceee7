// Image elements in a real window (SDL's offscreen driver on Linux, a window under Wine for the
// Windows build): a 200 × 100 picture fitted in a 100 × 100 box and a 1000 × 500 one scaled down for
// a 64 × 64 box, against reviewed/image_element.png. Then, with the pictures off screen, a trimming
// pass on that platform: it waits for the window's frames, evicts both and compacts the heap.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "ui/elements/div.hpp"
#include "ui/image/tests/image_fixtures.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/image/image_element.hpp"

namespace vemo_ui::components::image {
namespace {

using ui::testing::ByteVector;
using ui::testing::Picture;

// Red on the left to blue on the right over four rows of checks, light and dark, so that both the
// fit and the scaling show.
Picture checks(std::uint32_t width, std::uint32_t height) {
    Picture picture{width, height, {}};
    picture.rgba.reserve(std::size_t{width} * height * 4);
    const std::uint32_t cell = height / 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto blue = static_cast<std::uint8_t>(x * 255 / (width - 1));
            const bool light = ((x / cell) + (y / cell)) % 2 == 0;
            const auto green = static_cast<std::uint8_t>(light ? 200 : 40);
            picture.rgba.insert(picture.rgba.end(),
                                {static_cast<std::uint8_t>(255 - blue), green, blue, 255});
        }
    }
    return picture;
}

struct Pictures {
    bool shown = true;
    ImageSource small;
    ImageSource large;
};

struct PicturesView {
    Pictures* pictures;
    ui::AnyElement render(ui::Window&, ui::Context<PicturesView>&) {
        auto root =
            ui::div().size_full().bg(ui::rgb(0xf1f3f5)).flex().items_start().gap(ui::px(16)).p(ui::px(16));
        if (pictures->shown) {
            root.child(ui::div()
                           .size(ui::px(100))
                           .bg(ui::rgb(0xced4da))
                           .child(image_element(pictures->small, 100, 100).size_full()));
            root.child(ui::div()
                           .size(ui::px(64))
                           .bg(ui::rgb(0xced4da))
                           .child(image_element(pictures->large, 64, 64).size_full()));
        }
        return root;
    }
};

TEST(ImageScreenshot, FittedAndScaledPicturesThenATrimPassEvictsThem) {
    const auto folder = std::filesystem::temp_directory_path() / "vemo-image-screenshot-test";
    std::filesystem::create_directories(folder);
    const auto large_path = folder / "large.png";
    {
        const ByteVector png = ui::testing::make_png(checks(1000, 500));
        std::ofstream(large_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    Pictures pictures{true,
                      ImageSource::encoded(EncodedImage::of(
                          ui::ImageFormat::Png, ImageBytes::owned(ui::testing::make_png(checks(200, 100))))),
                      ImageSource::file(large_path)};

    ui::SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.scale_factor = 1;
    options.keep_frames = true;
    options.text_system = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        GTEST_SKIP() << "no SDL video: " << created.error().message;
    }
    ui::SdlPlatform& platform = **created;
    ui::App app(std::move(*created));
    ui::WindowOptions window_options;
    window_options.bounds = ui::WindowBounds::centered({212, 132});
    window_options.decorations = ui::WindowDecorations::Client;
    window_options.is_resizable = false;
    auto handle = app.open_window(
        window_options, [&](ui::Window&, ui::App& a) { return a.new_entity(PicturesView{&pictures}); });
    if (!handle) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << handle.error().message;
    }
    const ui::WindowId id = handle->window_id();
    ImageCache& cache = image_cache(app);
    const auto all_drawn = [&] {
        if (cache.images.size() != 2) {
            return false;
        }
        for (const auto& [key, entry] : cache.images) {
            if (entry.image == nullptr) {
                return false;
            }
        }
        return platform.window(id)->last_frame().has_value() && platform.is_idle();
    };
    ASSERT_TRUE(ui::testing::pump_until(platform, all_drawn)) << "the pictures did not load";
    // The frame drawn after the last load: both pictures in it.
    platform.pump();
    ASSERT_EQ(app.find_window(id)->last_scene().polychrome_sprites().size(), 2u);

    std::weak_ptr<const ui::RenderImage> small_image;
    std::weak_ptr<const ui::RenderImage> large_image;
    for (const auto& [key, entry] : cache.images) {
        (key.source == pictures.small ? small_image : large_image) = entry.image;
        if (key.source == pictures.large) {  // scaled down for its 64 × 64 target
            EXPECT_EQ(entry.image->frames.front().width, 128u);
            EXPECT_EQ(entry.image->frames.front().height, 64u);
        }
    }

    const auto& frame = platform.window(id)->last_frame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 212u);
    EXPECT_EQ(frame->height, 132u);
    const auto result = ui::testing::compare_screenshot(
        *frame, std::filesystem::path(UI_REVIEWED_DIR) / "image_element.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";

    // Off screen, and no room in the budget: the next pass evicts both once the window drew.
    pictures.shown = false;
    app.update([&](ui::App& a) {
        a.set_global(ImageCacheLimits{0, 0});
        if (auto* window = a.find_window(id)) {
            window->refresh();
        }
    });
    platform.pump();
    app.update([&](ui::App& a) {
        // The pass the first draw scheduled waits 5 s of real time; this one runs now.
        image_cache(a).trim_task.reset();
        schedule_image_trim(a.clock().now(), a);
    });
    ASSERT_TRUE(ui::testing::pump_until(platform, [&] { return cache.images.empty(); }))
        << "the pass did not complete";
    EXPECT_FALSE(cache.trim_task.has_value());  // nothing older remains: no further pass
    EXPECT_TRUE(small_image.expired());
    EXPECT_TRUE(large_image.expired());
    EXPECT_FALSE(app.asset_cache().find<ImageAsset>(ImageKey{pictures.large, {64, 64}}).has_value());

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace vemo_ui::components::image
