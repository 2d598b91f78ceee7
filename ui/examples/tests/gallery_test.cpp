// The gallery through SdlPlatform: its frame against the reviewed images (as drawn, and with a
// hovered and a keyboard-focused button), its accessibility tree as text, and a click reaching a
// button's handler. Input goes in as SDL events, the path real input takes.

#include <gtest/gtest.h>

#include <iostream>

#include <SDL.h>

#include "ui/accessibility/text_dump.hpp"
#include "ui/examples/gallery.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"

namespace ui {
namespace {

// Each test gets its own SDL platform, App and gallery window. A skip inside SetUp also keeps the
// test body from running, so a machine without the fonts, SDL video or OpenGL reports skips rather
// than failures.
class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto text = gallery::make_text_system(UI_TEST_FONT_DIR);
        if (!text) {
            GTEST_SKIP() << text.error().message;
        }
        SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        // At scale 1 logical units and pixels agree, so 640 by 540 holds for both the image and
        // the accessibility tree.
        options.scale_factor = 1;
        options.keep_frames = true;
        options.text_system = std::move(*text);
        auto created = SdlPlatform::create(std::move(options));
        if (!created) {
            GTEST_SKIP() << "no SDL video: " << created.error().message;
        }
        // Taken before the move below, which hands the platform to the App; this pointer only
        // borrows it.
        platform = created->get();
        app = std::make_unique<App>(std::move(*created));
        auto window = gallery::open_gallery(*app);
        if (!window) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
        }
        handle = *window;
        // The first pump draws the opening frame. Element bounds, last_frame() and the count of
        // drawn frames all build on it.
        platform->pump();
    }

    Window& window() { return *app->find_window(handle->window_id()); }
    SdlWindow& native() { return *platform->window(handle->window_id()); }
    // Needs a frame to have been drawn, since the optional is dereferenced unchecked.
    const ImageFrame& frame() { return *native().last_frame(); }

    void push(SDL_Event event) {
        // SDL copies the event into its queue, so the address of a local is enough. The pump then
        // handles it before push() returns.
        SDL_PushEvent(&event);
        platform->pump();
    }
    void move_to(Point at) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = native().sdl_id();
        // SDL mouse coordinates are whole numbers; the cast drops the fraction, so 100.5 becomes
        // 100.
        event.motion.x = static_cast<int>(at.x);
        event.motion.y = static_cast<int>(at.y);
        push(event);
    }
    void press(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = native().sdl_id();
        event.key.keysym.sym = key;
        push(event);
        // The release reuses the struct, keeping the same window and key.
        event.type = SDL_KEYUP;
        push(event);
    }
    void click(Point at) {
        // The pointer arrives before the button goes down, as it does with a real mouse.
        move_to(at);
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = native().sdl_id();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = static_cast<int>(at.x);
        event.button.y = static_cast<int>(at.y);
        push(event);
        event.type = SDL_MOUSEBUTTONUP;
        push(event);
    }
    // Uses the bounds of the last drawn frame, so a layout change needs a pump before this gives
    // the new place.
    Point centre_of(std::string_view id) {
        const auto bounds = window().element_bounds(ElementId(std::string(id)));
        expect(bounds.has_value(), "the gallery has the element");
        return bounds->center();
    }
    // The name has no extension: "gallery" is compared with gallery.png in the reviewed directory.
    testing::ScreenshotResult compare(std::string_view name) {
        return testing::compare_screenshot(
            frame(), std::filesystem::path(UI_REVIEWED_DIR) / (std::string(name) + ".png"),
            UI_SCREENSHOT_OUTPUT_DIR);
    }

    SdlPlatform* platform = nullptr;
    std::unique_ptr<App> app;
    std::optional<WindowHandle<gallery::Gallery>> handle;
};

TEST_F(GalleryTest, MatchesTheReviewedImage) {
    ASSERT_TRUE(native().last_frame().has_value());
    EXPECT_EQ(frame().width, 640u);
    EXPECT_EQ(frame().height, 540u);
    const auto result = compare("gallery");
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

TEST_F(GalleryTest, ShowsHoverAndKeyboardFocus) {
    // The pointer rests on the second button; a key press then makes focus visible, and the first
    // button takes focus.
    move_to(centre_of("button-Options"));
    press(SDLK_RIGHT);
    (void)handle->update(*app, [](gallery::Gallery& gallery, Window& w, Context<gallery::Gallery>&) {
        gallery.buttons()[0].focus(w);
    });
    // Focus was set from code and not by an event through push(), so this pump is what brings it
    // into the frame.
    platform->pump();
    const auto result = compare("gallery-hover-focus");
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
    const std::string dump = accessibility_text_dump(window().accessibility_tree());
    // The text stops at the parenthesis, which leaves the button's bounds out of the check.
    EXPECT_NE(dump.find("  button \"Install\" focused ("), std::string::npos) << dump;
}

TEST_F(GalleryTest, DumpsItsAccessibilityTree) {
    const std::string dump = accessibility_text_dump(window().accessibility_tree());
    EXPECT_TRUE(dump.starts_with("group \"Gallery\" (0,0 640x540)\n")) << dump;
    for (std::string_view label : {"Install", "Options", "Cancel"}) {
        // A focused button has the word "focused" before the parenthesis, so this also requires
        // that none of the three has focus at the start.
        EXPECT_NE(dump.find("  button \"" + std::string(label) + "\" ("), std::string::npos) << dump;
    }
}

TEST_F(GalleryTest, AClickReachesTheButton) {
    click(centre_of("button-Cancel"));
    // Exactly 1: the press and the release together count as one click.
    EXPECT_EQ(handle->root_view(*app)->read(*app).clicks(), 1);
}

TEST_F(GalleryTest, DrawsNothingWhileNothingChanges) {
    // SetUp has already drawn the opening frame, so two idle pumps must leave the counter where it
    // is.
    const std::uint64_t before = platform->frames_drawn();
    platform->pump();
    platform->pump();
    EXPECT_EQ(platform->frames_drawn(), before);
}

}  // namespace
}  // namespace ui
