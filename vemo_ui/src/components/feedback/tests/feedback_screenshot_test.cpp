// The feedback components in a real window (SDL's offscreen driver on Linux, a window under Xvfb
// and Wine for the Windows build), light and dark, against reviewed images: determinate bars at
// 0, 33 and 100 % in every size, inverted, vertical and right to left; the four indeterminate
// animations at a fixed instant of their cycle (a different one in each image); close buttons at
// rest and one hovered; the four alert variants in error and neutral. The platform reads a ManualClock, so
// the instant is the test's choice.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "ui/elements/elements.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "ui/text/system_fonts.hpp"
#include "vemo_ui/src/components/feedback/alert.hpp"
#include "vemo_ui/src/components/feedback/close_button.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/init/init.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;

// Builds one bar for the scene. The value is optional so that the same helper serves the
// indeterminate bars, which pass nullopt, and the determinate ones, where 0 is a real value and
// draws an empty track.
Progress bar(ui::ElementId id, std::optional<float> value, std::uint8_t size = 3) {
    Progress record(std::move(id));
    record.value = value;
    record.set_size(size);
    return record;
}

// Puts an 11 px caption 4 px above `content`. The content is taken as a type-erased element and
// moved into the column, so callers give up what they pass.
ui::AnyElement labelled(const char* label, ui::AnyElement content, const theme::Theme& current) {
    return ui::div()
        .flex()
        .flex_col()
        .gap(ui::px(4))
        .child(ui::div().text_size(ui::px(11)).text_color(current.text_soft()).child(ui::text(label)))
        .child(std::move(content));
}

// The root view of both images. Its sizes are chosen against a window 640 px wide: 16 of padding,
// a 300 px column, a gap of 24, a 280 px column and 16 of padding make 636. Widening a column or a
// gap by more than 4 px no longer fits and changes both reviewed images.
struct FeedbackScene {
    ui::AnyElement render(ui::Window&, ui::Context<FeedbackScene>& cx) {
        const auto current = theme::theme(cx.app());
        ui::Div left = ui::div().flex().flex_col().gap(ui::px(10)).w(ui::px(300));
        // One row for each size, with bars at 0, 33 and 100 %. Three 90 px boxes and two 8 px gaps
        // take 286 of the column's 300 px. The size is also part of each id, so bars of different
        // sizes do not share one.
        for (std::uint8_t size = 0; size < kProgressSizeCount; ++size) {
            Progress middle = bar(ui::ElementId::named_integer("mid", size), 33, size);
            middle.status = true;
            // Only the middle bar asks for a status, so the three can differ in height. Aligning
            // the items at the end keeps their bottom edges level.
            left.child(ui::div()
                           .flex()
                           .gap(ui::px(8))
                           .items_end()
                           .child(ui::div()
                                      .w(ui::px(90))
                                      .child(bar(ui::ElementId::named_integer("zero", size), 0, size)))
                           .child(ui::div().w(ui::px(90)).child(std::move(middle)))
                           .child(ui::div()
                                      .w(ui::px(90))
                                      .child(bar(ui::ElementId::named_integer("full", size), 100, size))));
        }
        Progress inverted = bar("inverted", 33);
        inverted.inverted = true;
        inverted.status = true;
        left.child(labelled("inverted", std::move(inverted), *current));
        // Only the locale is set in this context, and the scope wraps the bar alone, so the
        // caption above it stays outside the right-to-left scope.
        providers::ProviderContext rtl;
        rtl.locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
        left.child(labelled(
            "right to left",
            providers::ProviderScope{std::make_shared<const providers::ProviderContext>(std::move(rtl)),
                                     bar("rtl", 33), nullptr},
            *current));
        // Three steps have two gaps, so the maximum is 2 and a value of 1 draws half the bar, with
        // "Copying files" as the current step.
        Progress steps = bar("steps", 1);
        steps.max = ProgressMax::steps({"Getting ready", "Copying files", "Finishing up"});
        steps.set_color(ColorRole::Neutral);
        left.child(labelled("steps, neutral", std::move(steps), *current));

        ui::Div right = ui::div().flex().flex_col().gap(ui::px(12)).w(ui::px(280));
        // The fixed 100 px is the height the row offers its vertical bars.
        ui::Div vertical = ui::div().flex().gap(ui::px(16)).h(ui::px(100));
        // A braced list needs one common element type. The names decay to const char* whatever
        // their length, but each value must be written as a float: an int 0 in the first tuple
        // would stop the list from compiling.
        for (auto [name, value, flip] :
             {std::tuple{"v0", 0.0f, false}, std::tuple{"v33", 33.0f, false},
              std::tuple{"v100", 100.0f, false}, std::tuple{"vinv", 33.0f, true}}) {
            Progress record = bar(name, value, 4);
            record.orientation = Orientation::Vertical;
            record.inverted = flip;
            vertical.child(std::move(record));
        }
        right.child(labelled("vertical", std::move(vertical), *current));
        const std::pair<const char*, ProgressAnimation> animations[] = {
            {"slide", ProgressAnimation::Slide},
            {"slide back", ProgressAnimation::SlideBack},
            {"ping-pong", ProgressAnimation::PingPong},
            {"stretch", ProgressAnimation::Stretch}};
        // Bars without a value run their animation. They all follow one shared cycle, so the
        // single clock step in draw_and_compare fixes the instant of all four. The name is both
        // the id and the caption.
        for (const auto& [name, animation] : animations) {
            Progress record = bar(name, std::nullopt, 4);
            record.animation = animation;
            right.child(labelled(name, std::move(record), *current));
        }
        ui::Div buttons = ui::div().flex().gap(ui::px(8)).items_center();
        // draw_and_compare finds the last button by the id "c-hover" to put the pointer on it, so
        // the two must change together. It is the only primary outline here; the outline at rest
        // is in the error colour.
        const std::tuple<const char*, ColorRole, Variant> looks[] = {
            {"c-link", ColorRole::Neutral, Variant::Link},
            {"c-solid", ColorRole::Primary, Variant::Solid},
            {"c-outline", ColorRole::Error, Variant::Outline},
            {"c-soft", ColorRole::Success, Variant::Soft},
            {"c-subtle", ColorRole::Info, Variant::Subtle},
            {"c-ghost", ColorRole::Warning, Variant::Ghost},
            {"c-hover", ColorRole::Primary, Variant::Outline},
        };
        for (const auto& [id, role, variant] : looks) {
            CloseButton record;
            record.id = id;
            record.color = role;
            record.variant = variant;
            record.compact = false;
            record.round = variant == Variant::Ghost;
            buttons.child(std::move(record));
        }
        right.child(labelled("close buttons (the last hovered)", std::move(buttons), *current));

        // The four alert variants in error and neutral; the solid ones with an action, the
        // subtle ones with a close button.
        ui::Div alerts = ui::div().flex().flex_wrap().gap(ui::px(8));
        const std::pair<const char*, AlertVariant> variants[] = {{"solid", AlertVariant::Solid},
                                                                 {"outline", AlertVariant::Outline},
                                                                 {"soft", AlertVariant::Soft},
                                                                 {"subtle", AlertVariant::Subtle}};
        for (const auto& [name, variant] : variants) {
            // Error and neutral of one variant share a line: two 300 px boxes and a gap of 8 take
            // 608 px, exactly what the window leaves inside its padding. The eight alerts
            // therefore wrap into four lines.
            for (ColorRole role : {ColorRole::Error, ColorRole::Neutral}) {
                const std::string id =
                    std::string("alert-") + name + (role == ColorRole::Error ? "-error" : "-neutral");
                // The id is also the stem for the parts inside the alert, as in
                // "alert-solid-error-retry", which keeps the buttons of different alerts apart.
                Alert record(id, std::string("Installation failed (") + name + ")");
                record.description = "The disk is full.";
                record.icon = "i-lucide-circle-alert";
                record.set_color(role).set_variant(variant);
                if (variant == AlertVariant::Solid) {
                    record.orientation = Orientation::Horizontal;
                    record.actions.push_back(action::Button(id + "-retry", "Retry"));
                }
                if (variant == AlertVariant::Subtle) {
                    CloseButton close;
                    close.id = id + "-close";
                    record.close = std::move(close);
                }
                alerts.child(ui::div().w(ui::px(300)).child(std::move(record)));
            }
        }

        return ui::div()
            .size_full()
            .bg(current->background())
            .text_color(current->text())
            .font_family(current->sans_family)
            .flex()
            .flex_col()
            .gap(ui::px(16))
            .p(ui::px(16))
            .child(ui::div().flex().gap(ui::px(24)).child(std::move(left)).child(std::move(right)))
            .child(std::move(alerts));
    }
};

// Draws the scene once in a real window and compares it with the image `name`. `phase` is a
// fraction of the indeterminate cycle. The function returns void because the skip and assert
// macros leave it with a plain return, which also ends the calling test, as nothing follows the
// call there.
void draw_and_compare(bool dark, double phase, const char* name) {
    // Shared with the platform: the test keeps its own pointer so that it can move the time after
    // the platform has taken the options.
    auto clock = std::make_shared<ui::ManualClock>();
    ui::SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.scale_factor = 1;
    options.keep_frames = true;
    options.clock = clock;
    options.text_system = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        GTEST_SKIP() << "no SDL video: " << created.error().message;
    }
    // Bound before the move below. The App takes over the pointer, not the object, so this
    // reference stays good for as long as `app` lives, while `created` no longer holds a platform.
    ui::SdlPlatform& platform = **created;
    ui::App app(std::move(*created));
    // Motion on whatever the machine prefers; the colour mode of this image.
    app.set_global(theme::ThemeSettings{theme::default_theme_config(), 0,
                                        dark ? theme::ColorMode::Dark : theme::ColorMode::Light,
                                        theme::MotionPreference::Allowed});
    init::init_component_library(app);
    ui::WindowOptions window_options;
    window_options.bounds = ui::WindowBounds::centered({640, 880});
    window_options.decorations = ui::WindowDecorations::Client;
    window_options.is_resizable = false;
    auto handle = app.open_window(window_options,
                                  [](ui::Window&, ui::App& a) { return a.new_entity(FeedbackScene{}); });
    if (!handle) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << handle.error().message;
    }
    const ui::WindowId id = handle->window_id();
    // The steps below read the bounds of a laid-out button and the start of the indeterminate
    // cycle, so a first frame has to be drawn before them.
    ASSERT_TRUE(
        ui::testing::pump_until(platform, [&] { return platform.window(id)->last_frame().has_value(); }));

    // Hover the last close button.
    const auto hovered = app.find_window(id)->element_bounds(ui::ElementId("c-hover"));
    ASSERT_TRUE(hovered.has_value());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The event needs SDL's own window id, not the WindowId used by the app.
    motion.motion.windowID = platform.window(id)->sdl_id();
    motion.motion.x = static_cast<int>(hovered->center().x);
    motion.motion.y = static_cast<int>(hovered->center().y);
    // This only queues the event; the pumping further down delivers it, so hover and animation
    // instant end up in the same image.
    SDL_PushEvent(&motion);

    // The shared cycle at `phase`.
    const auto epoch = indeterminate_epoch();
    ASSERT_TRUE(epoch.has_value());
    // A cycle is taken as 2 s, so phase 0.3 is 0.6 s after the epoch and phase 0.7 is 1.4 s after
    // it.
    const ui::Instant target =
        *epoch + std::chrono::duration_cast<ui::Duration>(std::chrono::duration<double>(phase * 2.0));
    // The clock takes a step, not an instant, so the time already passed since the epoch is
    // subtracted.
    clock->advance(target - app.animation_clock().now());
    // Counted after the clock has moved, so a frame drawn earlier cannot satisfy the wait.
    const auto frames = platform.frames_drawn();
    ASSERT_TRUE(ui::testing::pump_until(platform, [&] { return platform.frames_drawn() >= frames + 2; }));
    platform.pump();

    const auto result = ui::testing::compare_screenshot(*platform.window(id)->last_frame(),
                                                        std::filesystem::path(UI_REVIEWED_DIR) / name,
                                                        UI_SCREENSHOT_OUTPUT_DIR);
    // The report is attached to a failure and also printed on success, so the log shows how close
    // a passing image was.
    EXPECT_TRUE(result.matched) << result.report;
    std::cout << result.report << "\n";
}

TEST(FeedbackScreenshot, LightAtAThirdOfTheCycle) {
    draw_and_compare(false, 0.3, "feedback-light.png");
}

// The phases lie on both sides of half a cycle, so the moving segments stand in different places
// in the two images.
TEST(FeedbackScreenshot, DarkAtSevenTenthsOfTheCycle) {
    draw_and_compare(true, 0.7, "feedback-dark.png");
}

}  // namespace
}  // namespace vemo_ui::components::feedback
