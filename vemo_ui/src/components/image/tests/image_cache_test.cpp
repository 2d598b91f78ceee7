// The element through frames, and the cache's lifetime: budgets, the two-frame wait of every
// window, no window, a window closing mid-wait, and the heap compaction after an eviction.

#include <chrono>

#include "ui/elements/div.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/image/image_element.hpp"
#include "vemo_ui/src/components/image/tests/image_test_support.hpp"

namespace vemo_ui::components::image {
namespace {

using namespace std::chrono_literals;
using testing::ImageTest;
using ui::testing::ByteVector;

struct Files {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vemo-image-element-test";
    Files() { std::filesystem::create_directories(folder); }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path write(const std::string& name, const ByteVector& bytes) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST(ImageElement, DrawsNothingFirstThenTheFittedPicture) {
    Files files;
    const auto path = files.write("a.png", ui::testing::make_png(testing::solid(64, 64, {0, 0, 255, 255})));
    ui::testing::ElementHarness harness([&](ui::Window&,
                                            ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
        return ui::div().child(image_element(ImageSource::file(path), 100, 50).w(ui::px(100)).h(ui::px(50)));
    });
    // The harness drew until nothing was asked: the load completed and notified the view.
    const auto& sprites = harness.scene().polychrome_sprites();
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].bounds, (ui::Bounds{{25, 0}, {50, 50}}));
    EXPECT_GE(harness.view().renders, 2);
}

TEST(ImageElement, FirstFrameIsEmptyAndBuildersShowWhilePendingAndAfterAnError) {
    Files files;
    const auto good = files.write("a.png", ui::testing::make_png(testing::solid(8, 8, {0, 255, 0, 255})));
    const auto bad = files.write("b.png", ui::testing::bytes_of("\x89PNG\r\n\x1a\n broken"));
    int loading_built = 0;
    int failure_built = 0;
    ui::testing::HeadlessApp h;
    auto handle = h.app.open_window({}, [&](ui::Window&, ui::App& a) {
        return a.new_entity(ui::testing::TreeView{[&](ui::Window&, ui::Context<ui::testing::TreeView>&) {
            auto make = [&](const std::filesystem::path& p) {
                return image_element(ImageSource::file(p), 32, 32)
                    .w(ui::px(32))
                    .h(ui::px(32))
                    .loading([&] {
                        ++loading_built;
                        return ui::AnyElement(ui::div());
                    })
                    .failure([&] {
                        ++failure_built;
                        return ui::AnyElement(ui::div());
                    });
            };
            return ui::AnyElement(ui::div().child(make(good)).child(make(bad)));
        }});
    });
    ASSERT_TRUE(handle.has_value());
    h.platform.draw_frames();  // the first frame, before any load ran
    const ui::Window& window = *h.app.find_window(handle->window_id());
    EXPECT_TRUE(window.last_scene().polychrome_sprites().empty());
    EXPECT_EQ(loading_built, 2);
    EXPECT_EQ(failure_built, 0);
    for (int i = 0; i < 4; ++i) {
        h.platform.run_until_parked();
        h.platform.draw_frames();
    }
    EXPECT_EQ(window.last_scene().polychrome_sprites().size(), 1u);
    EXPECT_GE(failure_built, 1);
}

TEST_F(ImageTest, AnErrorIsCachedUntilEvicted) {
    http->serve("https://example.test/x", 500, "down");
    const ImageSource source = ImageSource::uri("https://example.test/x");
    EXPECT_FALSE(load(source).has_value());
    EXPECT_FALSE(load(source).has_value());
    EXPECT_EQ(http->requests(), 1);
    advance(5s);  // the pass: no view to wait for beyond the window's two frames
    draw_twice();
    advance(1001ms);
    draw_twice();
    EXPECT_TRUE(cache().images.empty());
    EXPECT_FALSE(load(source).has_value());
    EXPECT_EQ(http->requests(), 2);
}

// Three 4 MiB pictures last drawn at 0, 1 and 2 s.
class LifetimeTest : public ImageTest {
  protected:
    void draw_three() {
        for (int i = 0; i < 3; ++i) {
            sources.push_back(ImageSource::file(
                write("p" + std::to_string(i) + ".png",
                      ui::testing::make_png(testing::solid(1024, 1024, {std::uint8_t(i * 80), 0, 0, 255})))));
            const auto result = load(sources.back(), 1024, 1024);
            ASSERT_TRUE(result.has_value()) << result.error();
            pictures.push_back(*result);
            if (i < 2) {
                advance(1s);
            }
        }
        EXPECT_EQ(cache().image_bytes, 3u * 4 * 1024 * 1024);
    }
    bool cached(int i) {
        return cache().images.contains({sources[i], {1024, 1024}}) &&
               app().asset_cache().find<ImageAsset>({sources[i], {1024, 1024}}).has_value();
    }
    void release_handles() {
        for (auto& picture : pictures) {
            weak.push_back(picture);
            picture.reset();
        }
    }
    std::vector<ImageSource> sources;
    std::vector<std::shared_ptr<const ui::RenderImage>> pictures;
    std::vector<std::weak_ptr<const ui::RenderImage>> weak;
};

TEST_F(LifetimeTest, EachPictureGoesWhenOverBudgetOrPastItsLifetime) {
    draw_three();
    release_handles();
    advance(3s);  // 5 s: the pass starts, and waits for the window's two frames
    EXPECT_TRUE(cached(0));
    draw_twice();
    EXPECT_FALSE(cached(0));  // 12 MiB do not fit in 8; the two most recent do, exactly
    EXPECT_TRUE(weak[0].expired());
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(cached(2));
    EXPECT_EQ(cache().image_bytes, 2u * 4 * 1024 * 1024);
    EXPECT_EQ(h.platform.heap_compactions(), 1u);

    advance(1s);  // 6 s: the second is exactly 5 s old, and is kept until just after
    draw_twice();
    EXPECT_TRUE(cached(1));
    advance(1ms);
    draw_twice();
    EXPECT_FALSE(cached(1));
    EXPECT_TRUE(weak[1].expired());
    EXPECT_EQ(h.platform.heap_compactions(), 2u);

    advance(999ms);
    draw_twice();
    EXPECT_TRUE(cached(2));
    advance(1ms);  // 7.001 s
    draw_twice();
    EXPECT_TRUE(cache().images.empty());
    EXPECT_TRUE(weak[2].expired());
    EXPECT_EQ(cache().image_bytes, 0u);
    EXPECT_EQ(h.platform.heap_compactions(), 3u);
    // Nothing left: no further pass, nothing further compacted.
    EXPECT_FALSE(cache().trim_task.has_value());
    advance(10s);
    draw_twice();
    EXPECT_EQ(h.platform.heap_compactions(), 3u);
}

// A picture still drawn when a pass runs is kept; once it is no longer drawn, a later pass lets it
// go 5 s after its last draw.
TEST_F(ImageTest, APictureDrawnDuringAPassGoesFiveSecondsAfterItsLastDraw) {
    const ImageSource source =
        ImageSource::file(write("a.png", ui::testing::make_png(ui::testing::known_picture())));
    const ImageKey key{source, {64, 64}};
    ASSERT_TRUE(load(source).has_value());
    for (int i = 0; i < 6; ++i) {  // drawn each second, through the pass at 5 s
        advance(1s);
        ASSERT_TRUE(load(source).has_value());
        draw_twice();
    }
    EXPECT_TRUE(cache().images.contains(key));
    advance(5s);  // 5 s after the last draw
    draw_twice();
    EXPECT_TRUE(cache().images.contains(key));
    advance(1ms);
    draw_twice();
    EXPECT_FALSE(cache().images.contains(key));
    EXPECT_FALSE(cache().trim_task.has_value());
}

TEST_F(LifetimeTest, WithNoWindowThePassTrimsAtOnce) {
    draw_three();
    release_handles();
    h.app.update([&](ui::App&) { window().close(); });
    h.platform.run_until_parked();
    advance(3s);  // 5 s: no window to wait for
    EXPECT_FALSE(cached(0));
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(cached(2));
    EXPECT_EQ(h.platform.heap_compactions(), 1u);
    advance(2001ms);
    EXPECT_TRUE(cache().images.empty());
}

TEST_F(ImageTest, ThePassWaitsForTwoFramesOfEveryWindow) {
    const ui::WindowId second = ui::testing::open_blank_window(app());
    draw_twice();
    const ImageSource source =
        ImageSource::file(write("a.png", ui::testing::make_png(ui::testing::known_picture())));
    ASSERT_TRUE(load(source).has_value());
    advance(5s + 1ms);  // the pass starts at 5 s; the picture is then past its lifetime
    auto& first_window = *h.platform.window(window_id);
    auto& second_window = *h.platform.window(second);
    first_window.draw_frame();
    h.platform.run_until_parked();
    first_window.draw_frame();
    h.platform.run_until_parked();
    second_window.draw_frame();
    h.platform.run_until_parked();
    EXPECT_EQ(cache().images.size(), 1u);  // the second window has drawn one frame only
    second_window.draw_frame();
    h.platform.run_until_parked();
    EXPECT_TRUE(cache().images.empty());
}

TEST_F(ImageTest, AWindowClosingMidWaitStillEndsThePass) {
    const ui::WindowId second = ui::testing::open_blank_window(app());
    draw_twice();
    const ImageSource source =
        ImageSource::file(write("a.png", ui::testing::make_png(ui::testing::known_picture())));
    ASSERT_TRUE(load(source).has_value());
    advance(5s + 1ms);
    h.platform.window(window_id)->draw_frame();
    h.platform.run_until_parked();
    h.platform.window(window_id)->draw_frame();
    h.platform.run_until_parked();
    h.platform.window(second)->draw_frame();  // its first callback ran; the second is pending
    h.platform.run_until_parked();
    EXPECT_EQ(cache().images.size(), 1u);
    h.app.update([&](ui::App& a) { a.find_window(second)->close(); });
    h.platform.run_until_parked();
    EXPECT_TRUE(cache().images.empty());
}

TEST_F(ImageTest, TwoKeysWithOneHashShowTheirOwnPictures) {
    const ByteVector red = ui::testing::make_png(testing::solid(4, 4, {255, 0, 0, 255}));
    const ByteVector blue = ui::testing::make_png(testing::solid(4, 4, {0, 0, 255, 255}));
    const auto a = load(ImageSource::encoded({ui::ImageFormat::Png, ImageBytes::owned(red), 42}));
    const auto b = load(ImageSource::encoded({ui::ImageFormat::Png, ImageBytes::owned(blue), 42}));
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_NE((*a)->frames.front().bgra, (*b)->frames.front().bgra);
}

}  // namespace
}  // namespace vemo_ui::components::image
