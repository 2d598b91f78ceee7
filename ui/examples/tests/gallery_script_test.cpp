// The test seam for real windows: a script named by UI_TEST_SCRIPT drives the gallery through
// SDL's event queue; its screenshot and accessibility dump match the reviewed ones; output paths
// that exist, are links or are relative are refused and end the run; unset, nothing changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "ui/examples/gallery.hpp"
#include "ui/image/decode_image.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_test_script.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/sdl/tests/test_script_support.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::set_script_variable;
using testing::utf8;

// Each call of run builds a platform and an App of its own and leaves the outcome in the members
// below, which the tests read once it has returned.
class GalleryScriptTest : public testing::ScriptTest {
  protected:
    // Runs the gallery under the script (none: the variable unset) until its window closes or the
    // script fails. False when there is no window system to run it on.
    bool run(const std::optional<std::string>& script) {
        if (script) {
            const fs::path path = dir / "script.txt";
            // The temporary stream is closed at the end of this statement, so the script is
            // complete on disk before the platform is created.
            std::ofstream(path, std::ios::binary) << *script;
            set_script_variable(utf8(path));
        } else {
            set_script_variable("");
        }
        auto text = gallery::make_text_system(UI_TEST_FONT_DIR);
        // Fonts that fail to load also give false, which the tests treat as a reason to skip.
        if (!text) {
            return false;
        }
        SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        // At scale 1 the screenshot doesn't depend on the scale of the display.
        options.scale_factor = 1;
        options.text_system = std::move(*text);
        // The failure has to come back here as a flag to be checked, not end the test process.
        options.exit_when_test_script_fails = false;
        auto created = SdlPlatform::create(std::move(options));
        if (!created) {
            return false;
        }
        // Taken before ownership moves into the App; the pointer is good for as long as the App
        // lives.
        SdlPlatform* platform = created->get();
        App app(std::move(*created));
        bool opened = false;
        app.run([&](App& a) {
            auto window = gallery::open_gallery(a);
            opened = window.has_value();
            if (!opened) {
                a.quit();
                return;
            }
            // A strong handle, so the click count can still be read after the window has closed.
            view = window->root_view(a).value();
            if (!script) {
                // Without a script nothing drives the window: close it once it has drawn.
                (void)AnyWindowHandle(*window).update(
                    a, [](Window& w, App&) { w.on_next_frame([](Window& drawn, App&) { drawn.close(); }); });
            }
        });
        // Read after the loop has ended but before the App, which owns the platform, is destroyed.
        failed = platform->test_script_failed();
        keeps_frames = platform->options().keep_frames;
        if (view) {
            clicks = view->read(app).clicks();
        }
        // The fixture outlives the local App, so the handle is released while the App still
        // exists.
        view.reset();
        // A script refused before the window opens leaves opened false. Counting failed as a run
        // keeps that case from being skipped as a missing window system.
        return opened || failed;
    }

    std::optional<Entity<gallery::Gallery>> view;
    bool failed = false;
    // Whether the platform kept frames; run never asks for it, so true would come from the
    // platform itself.
    bool keeps_frames = false;
    int clicks = 0;
};

TEST_F(GalleryScriptTest, ClicksAndWritesWhatTheReviewedFilesShow) {
    const fs::path screenshot = dir / "gallery-script.png";
    const fs::path dump = dir / "gallery-script.txt";
    // The output paths are built from the test's folder because relative ones are refused. The
    // final close ends the run.
    const std::string script =
        "# the gallery, a click on Cancel and one on Options, then the key tab\n"
        "wait shown button-Cancel\n"
        "click button-Cancel\n"
        "click button-Options\n"
        "key shift-tab\n"
        "wait idle 20000\n"
        "screenshot " +
        utf8(screenshot) + "\naccessibility " + utf8(dump) + "\nclose\n";
    if (!run(script)) {
        GTEST_SKIP() << "no window to run the script in";
    }
    ASSERT_FALSE(failed);
    // One click each on Cancel and Options, which share a counter.
    EXPECT_EQ(clicks, 2);
    ASSERT_TRUE(fs::exists(screenshot));
    const std::string png = read_file(screenshot);
    // The picture is compared as decoded pixels, so a different PNG encoding of the same image
    // would still match. The dump below is compared byte for byte.
    const auto image = decode_image(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(image.has_value() && !image->frames.empty());
    const auto result = testing::compare_screenshot(
        image->frames[0], fs::path(UI_REVIEWED_DIR) / "gallery-script.png", UI_SCREENSHOT_OUTPUT_DIR);
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
    EXPECT_EQ(read_file(dump), read_file(fs::path(UI_REVIEWED_DIR) / "gallery-script.txt"));
}

TEST_F(GalleryScriptTest, RefusesOutputsThatExistAreLinksOrAreRelative) {
    const fs::path existing = dir / "existing.png";
    // The contents are checked again at the end: a refusal also has to leave the file untouched.
    std::ofstream(existing, std::ios::binary) << "keep me";
    const fs::path target = dir / "target.txt";
    std::ofstream(target, std::ios::binary) << "keep me too";
    struct Case {
        const char* name;
        std::string line;
    };
    std::vector<Case> cases = {
        {"an existing file", "screenshot " + utf8(existing)},
        {"an existing file, for the dump", "accessibility " + utf8(existing)},
    };
#ifndef _WIN32
    // Left out on Windows, where creating a symbolic link may need a special privilege.
    fs::create_symlink(target, dir / "link.txt");
    // fs::exists follows links and answers false for this one, so a check by exists alone would
    // let it pass and the write would create nowhere.txt. The last expectation looks for that
    // file.
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.txt");
    cases.push_back({"a link to a file", "accessibility " + utf8(dir / "link.txt")});
    cases.push_back({"a link to nothing", "screenshot " + utf8(dir / "dangling.txt")});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!run("wait idle\n" + c.line + "\nclose\n")) {
            GTEST_SKIP() << "no window to run the script in";
        }
        // The close that follows would end the run normally, so the flag is what tells a refusal
        // from a write that went through.
        EXPECT_TRUE(failed);
    }
    EXPECT_EQ(read_file(existing), "keep me");
    EXPECT_EQ(read_file(target), "keep me too");
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

TEST_F(GalleryScriptTest, ABadScriptEndsTheRunBeforeAnyWindow) {
    struct Case {
        const char* name;
        std::string script;
    };
    // The first case has a valid line before the bad one, so a correct start doesn't save a
    // script.
    const Case cases[] = {
        {"an unknown command", "wait idle\nfly away\n"},
        {"a relative output", "screenshot out.png\n"},
        {"a key with no name", "key ctrl-\n"},
        {"a wait for nothing", "wait shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!run(c.script)) {
            GTEST_SKIP() << "no window to run the script in";
        }
        EXPECT_TRUE(failed);
        // No view is stored when no window opens, so the count keeps its initial 0.
        EXPECT_EQ(clicks, 0);
    }
    // A script that is not a regular file (a folder here) is refused too.
    set_script_variable(utf8(dir));
    // Asks the script loader directly, with no platform or window, so this part needs no window
    // system.
    EXPECT_FALSE(SdlTestScript::from_environment().has_value());
}

TEST_F(GalleryScriptTest, UnsetNothingChanges) {
    if (!run(std::nullopt)) {
        GTEST_SKIP() << "no window to run the script in";
    }
    EXPECT_FALSE(failed);
    EXPECT_FALSE(keeps_frames);
    // Without a script run writes no script.txt, so any entry here would have come from the
    // platform or the gallery.
    EXPECT_TRUE(fs::is_empty(dir));
    set_script_variable("");
    const auto none = SdlTestScript::from_environment();
    // Two layers: the outer value says reading the variable was no error, the inner one is empty
    // because there is no script.
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace ui
