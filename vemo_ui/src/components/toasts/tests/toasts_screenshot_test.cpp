// Toasts in a real window (SDL's offscreen driver on Linux, a window under Xvfb and Wine for the
// Windows build), light and dark, against reviewed images. One 640 × 540 scene with two regions:
// at the top left, expanded, a neutral toast with an icon, runs, an action beside the text and a
// close button, focused (its ring), and a vertical toast with initials, two actions under the
// text and its remaining-time bar half run down; at the bottom right three toasts collapsed into a
// deck (an address avatar that can't load, an icon, and in front an icon with a round close
// button), and the same deck hovered, expanded. The platform reads a ManualClock, so every
// motion has ended where the test looks. An offscreen window is never the active one, so its
// timers stand: the half-run bar is set in the Toaster's state, as 5 s of 10 would leave it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

#include "ui/elements/elements.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "vemo_ui/src/components/feedback/tests/screenshot_window.hpp"
#include "vemo_ui/src/components/toasts/toaster.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;

SharedText shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

ToastRecord record(std::string id, std::string title, std::optional<std::string> description = std::nullopt) {
    ToastRecord toast;
    toast.id = shared(std::move(id));
    toast.title = ToastText::plain(std::move(title));
    if (description) {
        toast.description = ToastText::plain(std::move(*description));
    }
    toast.duration_ms = 0;
    return toast;
}

std::vector<ToastRecord> shelf_toasts() {
    ToastRecord update = record("update", "Update available", "Version 2.4 is ready to install.");
    update.avatar = "Kavrel Setup";
    update.orientation = ToastOrientation::Vertical;
    update.color = ColorRole::Info;
    update.duration_ms = 10000;
    update.actions.push_back(ToastAction{.label = "Install", .icon = "i-lucide-download"});
    update.actions.push_back(ToastAction{.label = "Later", .color = ColorRole::Neutral, .variant = 4});

    ToastRecord undo = record("undo", "");
    undo.title = ToastText::runs(
        {{shared("Moved "), {}, false}, {shared("3 files"), {}, true}, {shared(" to the bin"), {}, false}});
    undo.icon = "i-lucide-trash";
    undo.color = ColorRole::Neutral;
    undo.actions.push_back(ToastAction{.label = "Undo", .color = ColorRole::Primary, .variant = 2});
    undo.close = ToastClose{};
    return {std::move(update), std::move(undo)};
}

std::vector<ToastRecord> deck_toasts() {
    ToastRecord shared_file = record("shared", "Ann Lee shared a file", "Budget 2025.xlsx");
    shared_file.avatar = "https://example.test/ann.png";  // no HTTP client: the picture fails
    ToastRecord disk = record("disk", "Disk almost full", "2.1 GB left on C:");
    disk.icon = "i-lucide-triangle-alert";
    disk.color = ColorRole::Warning;
    ToastRecord done = record("done", "Installed", "Notes is ready to open.");
    done.icon = "i-lucide-circle-check";
    done.color = ColorRole::Success;
    done.close = ToastClose{.round = true, .variant = 4, .color = ColorRole::Neutral};
    return {std::move(shared_file), std::move(disk), std::move(done)};
}

struct ToastsScene {
    ui::Entity<ToasterState> shelf_state;

    ui::AnyElement render(ui::Window& window, ui::Context<ToastsScene>& cx) {
        const auto current = theme::theme(cx.app());
        // The state the shelf's Toaster keeps (the child "toaster" of its id, from here).
        const ui::ElementId shelf_id("shelf");
        shelf_state = window.with_element_id(&shelf_id, [&] {
            return window.use_keyed_state<ToasterState>("toaster", cx.app(),
                                                        [](ui::Window&, ui::App&) { return ToasterState{}; });
        });
        Toaster shelf(shelf_id);
        shelf.app_wide = false;
        shelf.position = ToasterPosition::TopLeft;
        shelf.toasts = shelf_toasts();
        Toaster deck("deck");
        deck.app_wide = false;
        deck.expand = false;
        deck.toasts = deck_toasts();
        return ui::div()
            .size_full()
            .bg(current->background_muted())
            .text_color(current->text())
            .font_family(current->sans_family)
            .child(std::move(shelf))
            .child(std::move(deck));
    }
};

// Moves the clock, then draws the window twice (what a frame asks for, the next one shows).
bool settle(const testing::ScreenshotWindow& shown, ui::Duration d) {
    shown.clock->advance(d);
    for (int i = 0; i < 2; ++i) {
        shown.app->refresh_windows();
        const auto frames = shown.platform->frames_drawn();
        if (!testing::pump_until(*shown.platform, [&] { return shown.platform->frames_drawn() > frames; })) {
            return false;
        }
    }
    return true;
}

// A left-button event or a motion of the pointer, pushed on SDL's queue as the desktop would.
void push_mouse(const testing::ScreenshotWindow& shown, std::uint32_t type, ui::Point at) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = shown.platform->window(shown.id)->sdl_id();
        event.motion.x = static_cast<int>(at.x);
        event.motion.y = static_cast<int>(at.y);
    } else {
        event.button.windowID = shown.platform->window(shown.id)->sdl_id();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<int>(at.x);
        event.button.y = static_cast<int>(at.y);
    }
    SDL_PushEvent(&event);
}

void draw_and_compare(bool dark, const char* collapsed_name, const char* expanded_name) {
    testing::ScreenshotWindow shown = testing::open_screenshot_window(dark, {640, 540}, ToastsScene{});
    if (!shown.unavailable.empty()) {
        GTEST_SKIP() << shown.unavailable;
    }
    ASSERT_TRUE(shown.show());
    ui::Window& window = shown.window();

    // The toasts slide in; the 10 s toast's timer has 5 s left.
    ASSERT_TRUE(settle(shown, 250ms));
    (void)ui::WindowHandle<ToastsScene>(shown.id).update(*shown.app, [](ToastsScene& scene, ui::Window&,
                                                                        ui::Context<ToastsScene>& cx) {
        scene.shelf_state.update(cx, [](ToasterState& state, ui::Context<ToasterState>& inner) {
            state.slots.at("update").remaining = 5s;
            inner.notify();
        });
    });
    // A press on the top toast focuses it: its ring shows and its region's timers stand. The
    // pointer then leaves both regions, and the bar's own tween comes to rest.
    const auto undo = window.element_bounds(ui::ElementId("undo"));
    ASSERT_TRUE(undo.has_value());
    const ui::Point on_text{undo->left() + 90, undo->center().y};
    push_mouse(shown, SDL_MOUSEMOTION, on_text);
    push_mouse(shown, SDL_MOUSEBUTTONDOWN, on_text);
    push_mouse(shown, SDL_MOUSEBUTTONUP, on_text);
    push_mouse(shown, SDL_MOUSEMOTION, {330, 230});
    ASSERT_TRUE(settle(shown, 0ms));  // the bar's value tween starts here
    ASSERT_TRUE(settle(shown, 250ms));

    const auto compare = [&](const char* name) {
        const auto result = ui::testing::compare_screenshot(
            shown.last_frame(), std::filesystem::path(UI_REVIEWED_DIR) / name, UI_SCREENSHOT_OUTPUT_DIR);
        EXPECT_TRUE(result.matched) << result.report;
        std::cout << result.report << "\n";
    };
    compare(collapsed_name);

    // Over the deck it opens up, one toast below the other.
    const auto deck = window.element_bounds(ui::ElementId("deck"));
    ASSERT_TRUE(deck.has_value());
    push_mouse(shown, SDL_MOUSEMOTION, {deck->center().x, deck->bottom() - 20});
    ASSERT_TRUE(settle(shown, 0ms));
    ASSERT_TRUE(settle(shown, 250ms));
    compare(expanded_name);
}

TEST(ToastsScreenshot, Light) {
    draw_and_compare(false, "toasts-light.png", "toasts-light-expanded.png");
}

TEST(ToastsScreenshot, Dark) {
    draw_and_compare(true, "toasts-dark.png", "toasts-dark-expanded.png");
}

}  // namespace
}  // namespace vemo_ui::components::feedback
