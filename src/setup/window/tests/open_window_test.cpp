// Opening the setup window: the Setup each mode starts with, the window's options and icon, the
// accent's theme, and that the window takes clicks everywhere.

#include <gtest/gtest.h>

#include "src/setup/window/open_window.hpp"
#include "src/setup/window/tests/large_allocations.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "ui/core/fnv1a.hpp"
#include "ui/image/png_writer.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/theme/design/palette.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::testing {
namespace {

using ui::WindowOperation;

class OpenWindowTest : public SetupWindowTest {};

TEST_F(OpenWindowTest, WithoutABundleTheWindowHasTheProductsNameAndNothingToWorkOn) {
    // Neither mode carries a manifest, so there is no product name to show and nothing to install
    // or remove. Both must still open a window.
    for (LaunchMode mode :
         {LaunchMode(LaunchMode::Empty{}), LaunchMode(LaunchMode::Unusable{"the setup file is damaged"})}) {
        SCOPED_TRACE(mode.get<LaunchMode::Empty>() ? "empty" : "unusable");
        open(std::move(mode));
        EXPECT_EQ(native().title(), "Kavrel");
        EXPECT_EQ(native().options().titlebar->title, "Kavrel");
        EXPECT_FALSE(setup().icon);
        EXPECT_FALSE(setup().options);
        EXPECT_FALSE(setup().installed);
        EXPECT_EQ(setup().screen, Screen::Ready);
        EXPECT_EQ(vemo_ui::components::window::window_icon(*app), nullptr);
        window().close();
        draw();
    }
}

TEST_F(OpenWindowTest, AnInstallStartsFromTheRegisteredInstallationWhenThereIsOne) {
    open(install_mode());
    EXPECT_EQ(native().title(), "Notes Setup");
    ASSERT_TRUE(setup().options);
    EXPECT_FALSE(setup().installed);
    // Nothing is registered yet, so the folder is the user's own programs folder plus the
    // product's name.
    EXPECT_EQ(setup().options->folder, *system->programs_dir(bundle::Scope::PerUser) / "Notes");
    EXPECT_FALSE(setup().options->per_machine);
    EXPECT_TRUE(setup().options->start_menu);
    EXPECT_FALSE(setup().options->desktop);
    window().close();
    draw();

    bundle::UninstallEntry entry;
    entry.id = "notes";
    entry.name = "Notes";
    entry.version = "1.1.0";
    entry.install_location = scratch.path() / "elsewhere" / "Notes";
    // The opposite of the default seen above, so that the check below can tell a value taken from
    // the entry from one left as it was.
    entry.per_machine = true;
    ASSERT_TRUE(system->write_uninstall_entry(entry));
    // A new window is needed, because the entry is looked for on opening.
    open(install_mode());
    ASSERT_TRUE(setup().installed);
    EXPECT_EQ(setup().installed->version, "1.1.0");
    ASSERT_TRUE(setup().options);
    EXPECT_EQ(setup().options->folder, entry.install_location);
    EXPECT_TRUE(setup().options->per_machine);
}

TEST_F(OpenWindowTest, AnUninstallLeavesTheRegistryToItsJob) {
    bundle::UninstallEntry entry;
    entry.id = "notes";
    entry.version = "1.2.0";
    entry.install_location = scratch.path() / "Notes";
    // The entry matches the product and its folder, so `installed` staying empty below shows that
    // opening the window didn't read it.
    ASSERT_TRUE(system->write_uninstall_entry(entry));
    open(uninstall_mode(scratch.path() / "Notes"));
    EXPECT_EQ(native().title(), "Uninstall Notes");
    EXPECT_FALSE(setup().installed);
    EXPECT_FALSE(setup().options);
}

TEST_F(OpenWindowTest, TheWindowOpensCentredFixedAndDrawnByItself) {
    open(install_mode());
    const ui::WindowOptions& options = native().options();
    EXPECT_EQ(options.bounds, ui::WindowBounds::centered({640, 540}));
    // (1920 - 640) / 2 = 640 from the left and (1080 - 540) / 2 = 270 from the top.
    EXPECT_EQ(native().bounds(), (ui::Bounds{{640, 270}, {640, 540}}))
        << "centred on the 1920 × 1080 display";
    ASSERT_TRUE(options.titlebar);
    EXPECT_EQ(options.titlebar->title, "Notes Setup");
    EXPECT_FALSE(options.titlebar->appears_transparent);
    EXPECT_EQ(options.kind, ui::WindowKind::Normal);
    EXPECT_TRUE(options.focus);
    EXPECT_TRUE(options.show);
    EXPECT_TRUE(options.is_movable);
    EXPECT_TRUE(options.is_minimizable);
    EXPECT_FALSE(options.is_resizable);
    // The smallest size is the window's own size, in keeping with a window that can't be resized.
    EXPECT_EQ(options.min_size, (ui::Size{640, 540}));
    // 33.333 ms between frames, about 30 a second, while the window isn't the active one.
    EXPECT_EQ(options.inactive_frame_interval, std::chrono::nanoseconds(33'333'000));
    EXPECT_EQ(options.decorations, ui::WindowDecorations::Client);
    EXPECT_EQ(options.background, ui::WindowBackground::Opaque);
    EXPECT_EQ(platform->activations(), 1u);
}

TEST_F(OpenWindowTest, WithoutADisplayTheWindowOpensAtTheOrigin) {
    // With no display there is no area to centre in. The size stays the same and only the position
    // falls back to 0, 0.
    platform->set_displays({});
    open(LaunchMode::Empty{});
    EXPECT_EQ(native().bounds(), (ui::Bounds{{0, 0}, {640, 540}}));
}

TEST_F(OpenWindowTest, TheBrandIconIsTheWindowsIconAndTheViewsImage) {
    const std::vector<std::uint8_t> png = brand_icon_png();
    open(install_mode(notes_manifest(), png));
    ASSERT_TRUE(setup().icon);
    EXPECT_EQ(setup().icon->format, ui::ImageFormat::Png);
    // The id is a hash of the encoded file, so the same bytes get the same id each time.
    EXPECT_EQ(setup().icon->id, ui::fnv1a_64(std::span<const std::uint8_t>(png)));
    EXPECT_TRUE(std::ranges::equal(setup().icon->bytes.bytes(), png));
    const auto icon = vemo_ui::components::window::window_icon(*app);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->frames.at(0).width, 128u);
    // The same picture as the app's window icon, not a second one made for the native window.
    EXPECT_EQ(native().icon(), icon) << "the frame hands it to the native window";
}

// A brand icon far larger than the window draws it: one full-size frame of it (the decode) exists
// at any moment, none once the window's sizes of it are made, and it is never made square.
TEST_F(OpenWindowTest, AHugeBrandIconIsHeldInFullOnceAndOnlyUntilItsSizesAreMade) {
    // Deliberately not square: a copy padded to 1536 × 1536 would be larger than a full frame and
    // would be counted as well.
    constexpr std::uint32_t width = 1536;
    constexpr std::uint32_t height = 1024;
    // Made inside a lambda, so the raw pixels are freed before the counting starts and only the
    // encoded file is left.
    const std::vector<std::uint8_t> png = [] {
        std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // i / 4 is the pixel and dividing by the width gives its row, so even rows get 200 and
            // odd rows 40.
            rgba[i] = static_cast<std::uint8_t>(i / 4 / width % 2 == 0 ? 200 : 40);
            rgba[i + 2] = 120;
            rgba[i + 3] = 255;
        }
        return ui::encode_png_rgba(rgba, width, height);
    }();
    // The threshold is one full frame, 1536 × 1024 × 4 = 6,291,456 bytes. The counter has to start
    // before open, where the icon is decoded.
    const kavrel::testing::LargeAllocations full_frames(std::size_t{width} * height * 4);
    open(install_mode(notes_manifest(), png));
    EXPECT_EQ(full_frames.peak(), 1u);
    EXPECT_EQ(full_frames.alive(), 0u);
    ASSERT_NE(vemo_ui::components::window::window_icon(*app), nullptr);
    // The pictures the view draws were made, each at its own small size.
    std::size_t drawn = 0;
    for (const auto& [key, entry] : vemo_ui::components::image::image_cache(*app).images) {
        // An entry can be without a picture; only those that have one are measured and counted.
        if (entry.image != nullptr) {
            ++drawn;
            EXPECT_LE(entry.image->frames.at(0).width, 256u);
        }
    }
    EXPECT_GE(drawn, 1u);
}

TEST_F(OpenWindowTest, AnIconThatDoesNotDecodeCostsTheWindowItsIconOnly) {
    // It begins like a PNG and breaks off after 12 bytes, so there is no picture to decode.
    const std::vector<std::uint8_t> broken = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 1};
    open(uninstall_mode(scratch.path() / "Notes", notes_manifest(), broken));
    EXPECT_EQ(vemo_ui::components::window::window_icon(*app), nullptr);
    EXPECT_EQ(native().icon(), nullptr);
    ASSERT_TRUE(setup().icon) << "the view keeps the bytes";
    EXPECT_TRUE(std::ranges::equal(setup().icon->bytes.bytes(), broken));
    // The screen itself is drawn as usual: a bad icon must not keep anyone from uninstalling.
    EXPECT_TRUE(has_text("Uninstall Notes?"));
}

TEST_F(OpenWindowTest, OnlyABuiltInPalettesExactNameChangesTheTheme) {
    struct Case {
        const char* accent;
        const char* primary;  // the palette the primary colour comes from
        float radius;
    };
    for (const Case& c :
         {Case{"violet", "violet", 12}, Case{"Violet", "green", 6}, Case{"nosuch", "green", 6}}) {
        SCOPED_TRACE(c.accent);
        open(install_mode(), c.accent);
        vemo_ui::theme::ThemeConfig expected = vemo_ui::theme::default_theme_config();
        // The expected colour comes from the default theme with just this palette swapped, so the
        // test doesn't repeat any colour values.
        expected.palette(vemo_ui::theme::PaletteRole::Primary) = *vemo_ui::theme::palette_by_name(c.primary);
        const auto theme = vemo_ui::theme::theme(*app);
        EXPECT_EQ(theme->primary(), vemo_ui::theme::resolve_theme(expected, false).primary());
        EXPECT_EQ(theme->radius_px, c.radius);
        window().close();
        draw();
        // The next window starts from the library's defaults again.
        vemo_ui::theme::set_theme_config(*app, vemo_ui::theme::default_theme_config());
    }
}

// The style the Setup hands its frame must never switch pointer input off for the window.
TEST_F(OpenWindowTest, TheWindowTakesClicksEverywhere) {
    open(install_mode());
    std::vector<ui::InputRegion> regions;
    for (const WindowOperation& operation : native().operations()) {
        if (operation.kind == WindowOperation::Kind::SetInputRegion) {
            regions.push_back(operation.region);
        }
    }
    // Exactly one region was set while opening, and it covers the whole window.
    EXPECT_EQ(regions, std::vector<ui::InputRegion>{ui::InputRegion::Window});
    // Tries it for real as well: the click has to reach the checkbox and change the option.
    click("desktop");
    EXPECT_TRUE(setup().options->desktop);
    click("install");
    EXPECT_NE(setup().screen, Screen::Ready) << "the install started (and may have ended)";
    // Looked through again after the clicks, since the frames drawn since then could have set
    // another region.
    for (const WindowOperation& operation : native().operations()) {
        EXPECT_FALSE(operation.kind == WindowOperation::Kind::SetInputRegion &&
                     operation.region == ui::InputRegion::Empty);
    }
}

TEST_F(OpenWindowTest, TheCaptionButtonsMinimiseAndClose) {
    open(install_mode());
    // Opening the window has left operations of its own. Without them, the first one in the list
    // is what the click caused.
    native().clear_operations();
    click("Minimize");
    ASSERT_FALSE(native().operations().empty());
    EXPECT_EQ(native().operations().front().kind, WindowOperation::Kind::Minimize);
    // The caption's button, with a capital; the button at the end of a job is "close".
    click("Close");
    EXPECT_EQ(app->find_window(handle.window_id()), nullptr);
    EXPECT_TRUE(platform->quit_requested()) << "the last window closing ends the run";
}

}  // namespace
}  // namespace kavrel::setup::testing
