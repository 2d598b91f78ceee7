#pragma once

// What the setup window's in-process tests start from: an App on the headless platform with its
// manual clock and a text system holding only the faces the program carries, a fake system under
// a scratch root, bundles made in memory, and the window opened by open_window itself.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "src/main/launch_mode.hpp"
#include "src/setup/running_jobs.hpp"
#include "src/setup/setup.hpp"
#include "src/setup/window/open_window.hpp"
#include "src/tests/fake_system.hpp"
#include "src/tests/scratch_folder.hpp"
#include "ui/accessibility/text_dump.hpp"
#include "ui/headless/headless_input.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/image/png_writer.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "ui/window/window.hpp"

namespace kavrel::setup::testing {

namespace fs = std::filesystem;
using SetupState = kavrel::setup::Setup;  // GoogleTest's fixtures have a member named Setup

// A manifest of the test app; each test changes what it looks at.
inline bundle::Manifest notes_manifest() {
    bundle::Manifest manifest;
    manifest.id = "notes";
    manifest.name = "Notes";
    manifest.version = "1.2.0";
    manifest.exe = "Notes.exe";
    manifest.kana = "のーつ";
    manifest.publisher = "Kavrel Labs";
    manifest.tagline = "Quick notes that stay out of your way";
    manifest.shortcuts = {bundle::Choice::Ask, bundle::Choice::Ask};
    manifest.all_users = bundle::Choice::Ask;
    return manifest;
}

// A 64 × 64 brand icon: a rounded violet square with a lighter ring, as PNG bytes.
inline std::vector<std::uint8_t> brand_icon_png() {
    constexpr std::uint32_t side = 64;
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const float dx = std::abs(static_cast<float>(x) - 31.5f);
            const float dy = std::abs(static_cast<float>(y) - 31.5f);
            const float corner = std::hypot(std::max(dx - 18.0f, 0.0f), std::max(dy - 18.0f, 0.0f));
            std::uint8_t* p = &rgba[(std::size_t{y} * side + x) * 4];
            if (corner <= 13.0f) {
                const bool ring = std::max(dx, dy) > 22.0f || corner > 9.0f;
                p[0] = ring ? 190 : 110;
                p[1] = ring ? 160 : 70;
                p[2] = ring ? 250 : 220;
                p[3] = 255;
            }
        }
    }
    return ui::encode_png_rgba(rgba, side, side);
}

inline std::shared_ptr<const bundle::Bundle> make_bundle(bundle::Manifest manifest, bool with_files,
                                                         std::optional<std::vector<std::uint8_t>> icon) {
    bundle::Bundle made;
    made.manifest = std::move(manifest);
    if (with_files) {
        made.files.push_back(bundle::AppFile{"Notes.exe", bundle::SharedBytes(bundle::Bytes{'M', 'Z'})});
    }
    if (icon) {
        made.icon = bundle::SharedBytes(std::move(*icon));
    }
    return std::make_shared<const bundle::Bundle>(std::move(made));
}

inline LaunchMode install_mode(bundle::Manifest manifest = notes_manifest(),
                               std::optional<std::vector<std::uint8_t>> icon = std::nullopt) {
    return LaunchMode::Install{make_bundle(std::move(manifest), true, std::move(icon)),
                               bundle::SharedBytes(bundle::Bytes{'M', 'Z'})};
}

inline LaunchMode uninstall_mode(fs::path folder, bundle::Manifest manifest = notes_manifest(),
                                 std::optional<std::vector<std::uint8_t>> icon = std::nullopt) {
    return LaunchMode::Uninstall{std::move(folder), make_bundle(std::move(manifest), false, std::move(icon))};
}

// A text system with the program's own faces only (the library's and the kana face, which
// open_window adds): what the headless tests lay out with, as both builds would draw.
inline std::unique_ptr<ui::FreeTypeTextSystem> program_text_system() {
    return std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
}

class SetupWindowTest : public ::testing::Test {
  protected:
    SetupWindowTest() {
        auto owned = std::make_unique<ui::HeadlessPlatform>(nullptr, program_text_system());
        platform = owned.get();
        app = std::make_unique<ui::App>(std::move(owned));
        system = std::make_shared<kavrel::testing::FakeSystem>(scratch.path());
    }
    ~SetupWindowTest() override {
        app.reset();
        EXPECT_TRUE(wait_for_running_jobs(std::chrono::seconds(60)));
    }

    // Opens the window as start-up would, draws its first frame and lets the entrance end.
    void open(LaunchMode mode, std::string accent = "cyan") {
        auto opened = open_window(*app, std::move(mode), accent, system);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        handle = *opened;
        as_sdl_reports();
        settle();
    }
    // SDL's windows report system-drawn decorations on both builds, also when opened borderless.
    void as_sdl_reports() { native().set_decorations(ui::Decorations{ui::WindowDecorations::Server, {}}); }
    // Serves pending work and draws, then moves the clock past any entrance and draws again.
    void settle() {
        platform->run_until_parked();
        platform->draw_frames();
        platform->advance_clock(std::chrono::milliseconds(300));
        platform->run_until_parked();
        platform->draw_frames();
    }
    void draw() {
        platform->run_until_parked();
        platform->draw_frames();
    }

    ui::Window& window() {
        ui::Window* found = app->find_window(handle.window_id());
        EXPECT_NE(found, nullptr);
        return *found;
    }
    ui::HeadlessWindow& native() { return ui::headless_window(window()); }
    // Reads the Setup.
    const SetupState& setup() { return handle.root_view(*app).value().read(*app); }
    // Changes the Setup as a handler would, and redraws.
    template <class F>
    void change(F f) {
        (void)handle.root_view(*app).value().update(*app,
                                                    [&](SetupState& state, ui::Context<SetupState>& cx) {
                                                        f(state);
                                                        cx.notify();
                                                    });
        draw();
    }
    std::string dump() { return ui::accessibility_text_dump(window().accessibility_tree()); }
    // A text as the dump quotes it: backslashes and quotes escaped.
    static std::string dump_quoted(std::string_view text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '\\' || c == '"') {
                out += '\\';
            }
            out += c;
        }
        return out + "\"";
    }
    bool has_text(std::string_view name) { return dump().find(dump_quoted(name)) != std::string::npos; }
    bool shows(const ui::ElementId& id) { return window().element_bounds(id).has_value(); }
    void click(const ui::ElementId& id) {
        ASSERT_TRUE(shows(id)) << id.to_string();
        ui::click_element(window(), id);
        draw();
    }

    kavrel::testing::ScratchFolder scratch;
    ui::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    std::shared_ptr<kavrel::testing::FakeSystem> system;
    ui::WindowHandle<SetupState> handle;
};

}  // namespace kavrel::setup::testing
