// Every screen as the program draws it, light and dark: the real open_window on SdlPlatform
// (the offscreen driver on Linux, a window under Xvfb and Wine for the Windows build) with a clock
// the test moves past the entrance, compared with the reviewed PNGs. Text comes from the program's
// own faces only, so both builds draw the same glyphs; the caption glyph font exists only on
// Windows itself, so the caption buttons draw what the chrome draws without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "src/setup/window/open_window.hpp"
#include "src/setup/window/run_window.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::testing {
namespace {

using bundle::Choice;

// The folders a Windows user would see, as written on every build.
const fs::path kUserFolder = bundle::path_from_utf8("C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes");
const fs::path kMachineFolder = bundle::path_from_utf8("C:\\Program Files\\Notes");

struct Shot {
    const char* name = "";
    std::function<LaunchMode()> mode{};
    std::string accent = "violet";
    // Run on the Setup once the window is open: the folder to show, a choice made.
    std::function<void(SetupState&)> arrange{};
    std::optional<bundle::UninstallEntry> registered{};
    bool admin = false;
    // Working's current step pulses for as long as it shows, so its window is never idle: the shot
    // is taken half a period in, at the pulse's full brightness.
    bool pulses = false;
};

bundle::Manifest with(std::function<void(bundle::Manifest&)> change) {
    bundle::Manifest manifest = notes_manifest();
    change(manifest);
    return manifest;
}

bundle::UninstallEntry registered_version(std::string version) {
    bundle::UninstallEntry entry;
    entry.id = "notes";
    entry.name = "Notes";
    entry.version = std::move(version);
    entry.install_location = kUserFolder;
    return entry;
}

void in_user_folder(SetupState& setup) {
    setup.options->folder = kUserFolder;
}

std::vector<Shot> shots() {
    return {
        {.name = "install",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = in_user_folder},
        {.name = "install-everyone",
         .mode = [] { return install_mode(with([](auto& m) { m.all_users = Choice::Yes; })); },
         .arrange = [](SetupState& s) { s.options->folder = kMachineFolder; },
         .admin = true},
        {.name = "install-just-you-unknown-accent",
         .mode =
             [] {
                 return install_mode(with([](auto& m) {
                     m.all_users = Choice::No;
                     m.shortcuts = {Choice::Ask, Choice::No};
                     m.tagline.reset();
                 }));
             },
         .accent = "nosuch",
         .arrange = in_user_folder},
        {.name = "install-shield",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange =
             [](SetupState& s) {
                 s.options->per_machine = true;
                 s.options->folder = kMachineFolder;
             }},
        {.name = "update",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .registered = registered_version("1.1.0")},
        {.name = "reinstall",
         .mode = [] { return install_mode(); },
         .registered = registered_version("1.2.0")},
        {.name = "uninstall-data",
         .mode =
             [] {
                 return uninstall_mode(kUserFolder,
                                       with([](auto& m) { m.data = {"roaming/Kavrel Labs/Notes"}; }),
                                       brand_icon_png());
             }},
        {.name = "uninstall", .mode = [] { return uninstall_mode(kUserFolder); }},
        {.name = "unusable-damaged",
         .mode =
             [] {
                 return LaunchMode(LaunchMode::Unusable{
                     "the setup file is damaged: its checksum does not match. Download it again."});
             },
         .accent = "cyan"},
        {.name = "unusable-unreadable",
         .mode =
             [] {
                 return LaunchMode(
                     LaunchMode::Unusable{"Kavrel can't read itself: No such file or directory"});
             },
         .accent = "cyan"},
        {.name = "empty", .mode = [] { return LaunchMode(LaunchMode::Empty{}); }, .accent = "cyan"},
    };
}

// What a job sets as it goes: the screen, its step and its progress.
std::function<void(SetupState&)> working_at(std::uint8_t step, float progress) {
    return [step, progress](SetupState& s) {
        s.screen = Screen::Working;
        s.step = step;
        s.progress = progress;
    };
}

std::function<void(SetupState&)> install_done(bool start_menu, bool desktop) {
    return [start_menu, desktop](SetupState& s) {
        s.options->folder = kUserFolder;
        s.options->start_menu = start_menu;
        s.options->desktop = desktop;
        s.screen = Screen::Done;
        s.progress = 1;
        s.installed_exe = kUserFolder / "Notes.exe";
    };
}

std::function<void(SetupState&)> failed(std::string error) {
    return [error = std::move(error)](SetupState& s) {
        s.screen = Screen::Failed;
        s.step = 1;
        s.error = error;
    };
}

LaunchMode uninstall_with_data() {
    return uninstall_mode(kUserFolder, with([](auto& m) { m.data = {"roaming/Kavrel Labs/Notes"}; }),
                          brand_icon_png());
}

// The screens that follow a job.
std::vector<Shot> job_shots() {
    return {
        {.name = "working-install",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = working_at(1, 0.42f),
         .pulses = true},
        {.name = "working-update",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = working_at(3, 0.96f),
         .registered = registered_version("1.1.0"),
         .pulses = true},
        {.name = "working-uninstall", .mode = uninstall_with_data, .arrange = working_at(kNoStep, 0.5f)},
        {.name = "done-install",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = install_done(true, true)},
        {.name = "done-install-bare",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = install_done(false, false)},
        {.name = "done-update",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = install_done(true, false),
         .registered = registered_version("1.1.0")},
        {.name = "done-uninstall-data",
         .mode = uninstall_with_data,
         .arrange =
             [](SetupState& s) {
                 s.remove_data = true;
                 s.screen = Screen::Done;
             }},
        {.name = "done-uninstall",
         .mode = uninstall_with_data,
         .arrange = [](SetupState& s) { s.screen = Screen::Done; }},
        {.name = "failed-install",
         .mode = [] { return install_mode(notes_manifest(), brand_icon_png()); },
         .arrange = failed("The folder can't be used: C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes: "
                           "Cannot create a file when that "
                           "file already exists.")},
        {.name = "failed-uninstall",
         .mode = uninstall_with_data,
         .arrange = failed("Notes is open. Close it, then try again.")},
    };
}

// The caption buttons draw their glyphs in the text colour while the window has the input focus,
// which a new window gets under Xvfb and never under SDL's offscreen driver: the two glyph boxes
// (about 40 pixels each) may differ beyond the usual allowance.
constexpr ui::testing::ScreenshotTolerance kCaptionFocus{.channel = ui::testing::kChannelTolerance,
                                                         .pixels = ui::testing::kMaxDifferingPixels + 100};

class SetupScreenshot : public ::testing::TestWithParam<bool> {};

// The largest difference of one channel between two pixels of a frame drawn at scale 1.
int pixel_difference(const ui::ImageFrame& frame, ui::Point a, ui::Point b) {
    const auto at = [&](ui::Point p) {
        return (static_cast<std::size_t>(p.y) * frame.width + static_cast<std::size_t>(p.x)) * 4;
    };
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        most = std::max(most, std::abs(frame.bgra[at(a) + c] - frame.bgra[at(b) + c]));
    }
    return most;
}

// What once went wrong on every screen: the outline of the footer's "Cancel" or "Close" button
// (painted under its own fill, so the page's colour) and the caption buttons' symbols
// (missing-glyph boxes, hollow in the middle; the faint colour of an inactive window is enough).
void probe_drawing(const ui::ImageFrame& frame, const ui::Window& window) {
    if (const auto close = window.element_bounds(ui::ElementId("close"))) {
        // The outline's column: the renderer puts the button's edge on the nearest whole pixel.
        const float x = std::round(close->origin.x);
        const float y = std::floor(close->origin.y + close->size.height / 2);
        EXPECT_GE(pixel_difference(frame, {x, y}, {x - 3, y}), 6)
            << "the outline at the footer button's left edge";
    }
    for (const char* control : {"Minimize", "Close"}) {
        const auto button = window.element_bounds(ui::ElementId(control));
        ASSERT_TRUE(button.has_value()) << control;
        const ui::Point middle{std::floor(button->origin.x + button->size.width / 2),
                               std::floor(button->origin.y + button->size.height / 2)};
        const ui::Point bare{button->origin.x + 2, button->origin.y + 2};
        int ink = 0;
        for (const float dx : {-1.0f, 0.0f, 1.0f}) {
            for (const float dy : {-1.0f, 0.0f, 1.0f}) {
                ink = std::max(ink, pixel_difference(frame, {middle.x + dx, middle.y + dy}, bare));
            }
        }
        EXPECT_GE(ink, 30) << control << ": its symbol crosses the middle of the button";
    }
}

// Opens each shot's window, lets it settle and compares its last frame with the reviewed PNG.
void take_shots(const std::vector<Shot>& all, bool dark) {
    for (const Shot& shot : all) {
        const std::string file = std::string("setup-") + shot.name + (dark ? "-dark" : "-light") + ".png";
        SCOPED_TRACE(file);
        kavrel::testing::ScratchFolder scratch;
        auto system = std::make_shared<kavrel::testing::FakeSystem>(scratch.path());
        system->admin = shot.admin;
        if (shot.registered) {
            ASSERT_TRUE(system->write_uninstall_entry(*shot.registered));
        }

        auto clock = std::make_shared<ui::ManualClock>();
        ui::SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        options.scale_factor = 1;
        options.keep_frames = true;
        options.clock = clock;
        options.text_system = program_text_system();
        auto created = ui::SdlPlatform::create(std::move(options));
        if (!created) {
            GTEST_SKIP() << "no SDL video: " << created.error().message;
        }
        ui::SdlPlatform& platform = **created;
        ui::App app(std::move(*created));
        app.set_global(vemo_ui::theme::ThemeSettings{
            vemo_ui::theme::default_theme_config(), 0,
            dark ? vemo_ui::theme::ColorMode::Dark : vemo_ui::theme::ColorMode::Light,
            vemo_ui::theme::MotionPreference::Allowed});
        auto opened = open_window(app, shot.mode(), shot.accent, system);
        if (!opened) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << opened.error().message;
        }
        const ui::WindowId id = opened->window_id();
        if (shot.arrange) {
            (void)opened->root_view(app).value().update(app, [&](SetupState& s, ui::Context<SetupState>& cx) {
                shot.arrange(s);
                cx.notify();
            });
        }
        ASSERT_TRUE(
            ui::testing::pump_until(platform, [&] { return platform.window(id)->last_frame().has_value(); }));
        // After the entrance, with the brand icon decoded where there is one.
        clock->advance(std::chrono::milliseconds(shot.pulses ? 500 : 300));
        const bool has_icon = opened->root_view(app).value().read(app).icon.has_value();
        const std::size_t pictures = has_icon ? 2 : 0;
        ASSERT_TRUE(ui::testing::pump_until(platform, [&] {
            return (shot.pulses || platform.is_idle()) &&
                   app.find_window(id)->last_scene().polychrome_sprites().size() == pictures;
        }));
        const auto frames = platform.frames_drawn();
        app.find_window(id)->refresh();
        ASSERT_TRUE(ui::testing::pump_until(platform, [&] { return platform.frames_drawn() > frames; }));

        const auto result = ui::testing::compare_screenshot(*platform.window(id)->last_frame(),
                                                            fs::path(KAVREL_REVIEWED_DIR) / file,
                                                            UI_SCREENSHOT_OUTPUT_DIR, kCaptionFocus);
        EXPECT_TRUE(result.matched) << result.report;
        std::cout << file << ": " << result.report << "\n";
        probe_drawing(*platform.window(id)->last_frame(), *app.find_window(id));
    }
}

TEST_P(SetupScreenshot, EveryReadyForm) {
    take_shots(shots(), GetParam());
}

TEST_P(SetupScreenshot, EveryScreenAfterTheJobStarted) {
    take_shots(job_shots(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SetupScreenshot, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "Dark" : "Light"; });

// A machine where no window can open (no video device here) gets a message and a failing status,
// not a crash.
TEST(SetupWindowRun, AWindowThatCannotOpenSaysWhyAndFails) {
    ui::SdlPlatformOptions options;
    options.video_driver = "no-such-video-driver";
    ::testing::internal::CaptureStderr();
    const int status = run_setup_window(
        WindowStart{"cyan", LaunchMode::Empty{}, std::make_shared<kavrel::testing::FakeSystem>("unused")},
        std::move(options));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(errors.starts_with("open window: ")) << errors;
    EXPECT_TRUE(errors.ends_with("\n")) << errors;
    EXPECT_GT(errors.size(), std::string_view("open window: \n").size()) << "the reason is named";
}

}  // namespace
}  // namespace kavrel::setup::testing
