// Buttons, avatars and chips as a real window draws them (SdlPlatform: offscreen on Linux, a window
// under Xvfb and Wine for the Windows build), in Public Sans and the built-in icons, with the
// animation clock paused: the grid of every role and variant, the sizes, a group, disabled, busy,
// avatars and chips, light and dark; a hovered and a keyboard-focused button; a pressed one.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include <SDL.h>

#include "ui/accessibility/text_dump.hpp"
#include "ui/renderer/tests/screenshot.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/testing/element_harness.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "ui/text/system_fonts.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/action/chip.hpp"
#include "vemo_ui/src/components/data_display/avatar.hpp"
#include "vemo_ui/src/init/init.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::action {
namespace {

using data_display::Avatar;
using data_display::AvatarChip;

// Indexed by the ColorRole value, so the order must follow the enum. The accessibility test builds
// its expected lines from the same names.
constexpr const char* kRoleNames[] = {"Primary", "Secondary", "Neutral", "Success",
                                      "Warning", "Error",     "Info"};
// Indexed by the ButtonVariant value in the same way; these words appear only in accessible
// labels, not in the picture.
constexpr const char* kVariantNames[] = {"Filled",          "Outlined",    "Tinted",
                                         "Tinted outlined", "Transparent", "Plain"};

// One row for each role and one column for each variant, which makes 7 × 6 = 42 buttons.
ui::AnyElement grid() {
    ui::Div rows = ui::div().flex_col().gap(ui::px(4));
    for (int r = 0; r < kColorRoleCount; ++r) {
        ui::Div row = ui::div().flex_row().gap(ui::px(4)).items_center();
        for (int v = 0; v < kButtonVariantCount; ++v) {
            // Ids must differ between buttons: the Success role (3) with the Outlined variant (1)
            // becomes grid-3-1.
            const std::string id = std::string("grid-") + std::to_string(r) + "-" + std::to_string(v);
            row.child(Button(ui::ElementId(id), kRoleNames[r])
                          .with_color(static_cast<ColorRole>(r))
                          .with_variant(static_cast<ButtonVariant>(v))
                          .with_size(ButtonSize::Small)
                          .with_accessible_label(std::string(kRoleNames[r]) + " " + kVariantNames[v])
                          .with_label_width(72));
        }
        rows.child(std::move(row));
    }
    return rows;
}

ui::AnyElement sizes() {
    ui::Div row = ui::div().flex_row().gap(ui::px(6)).items_center();
    // The position in this list is cast to ButtonSize, so the names must stay in the enum's order.
    const char* names[] = {"XS", "Small", "Medium", "Large", "XL"};
    for (int s = 0; s < 5; ++s) {
        row.child(Button(ui::ElementId(std::string("size-") + names[s]), names[s])
                      .with_size(static_cast<ButtonSize>(s))
                      .with_leading_icon("i-lucide-check"));
    }
    // The same five sizes again with an empty label, so that each button holds just its icon.
    for (int s = 0; s < 5; ++s) {
        row.child(Button(ui::ElementId(std::string("icon-") + names[s]), "")
                      .with_size(static_cast<ButtonSize>(s))
                      .with_variant(ButtonVariant::Outlined)
                      .with_color(ColorRole::Neutral)
                      .with_icon("i-lucide-x"));
    }
    return row;
}

// Shows buttons in fixed states that need no input: grouped, disabled and busy. The busy ones
// depend on the paused animation clock to look the same in each run.
ui::AnyElement states() {
    const auto grouped = [](const char* id, const char* label, GroupPosition position) {
        return Button(ui::ElementId(id), label)
            .with_variant(ButtonVariant::TintedOutlined)
            .with_group(false, position)
            .with_size(ButtonSize::Small);
    };
    // The outer row spaces its children by 12 px, while the inner row around the group sets no
    // gap, so the three grouped buttons meet edge to edge.
    return ui::div()
        .flex_row()
        .gap(ui::px(12))
        .items_center()
        .child(ui::div()
                   .flex_row()
                   .child(grouped("group-1", "Back", GroupPosition::First))
                   .child(grouped("group-2", "Next", GroupPosition::Middle))
                   .child(grouped("group-3", "Finish", GroupPosition::Last)))
        .child(Button("disabled", "Disabled").with_disabled())
        .child(Button("disabled-outlined", "Disabled")
                   .with_disabled()
                   .with_variant(ButtonVariant::Outlined)
                   .with_color(ColorRole::Neutral))
        .child(Button("busy", "Installing").with_loading())
        .child(Button("busy-trailing", "Wait")
                   .with_loading()
                   .icon_trailing()
                   .with_variant(ButtonVariant::Tinted));
}

// Avatars and chips in one row: initials and an icon, several sizes, a scaled avatar, and chips
// with and without text. The two grey squares are plain content for a chip to sit on, one with the
// dot centred on the corner and one with it inset.
ui::AnyElement people() {
    return ui::div()
        .flex_row()
        .gap(ui::px(14))
        .items_center()
        .child(Avatar().alt("Ada Lovelace"))
        .child(Avatar().alt("Grace Hopper").color(ColorRole::Primary).size(6))
        .child(Avatar()
                   .alt("Alan Turing")
                   .color(ColorRole::Error)
                   .chip(AvatarChip::Shown)
                   .chip_color(ColorRole::Success))
        .child(Avatar()
                   .icon("i-lucide-user")
                   .color(ColorRole::Info)
                   .size(8)
                   .chip(AvatarChip::Shown)
                   .chip_text("3")
                   .chip_color(ColorRole::Error))
        .child(Avatar().alt("Scaled").size(8).scale(0.5f))
        .child(Chip(ui::div().size(ui::px(24)).rounded(4).bg(ui::rgb(0x868e96)))
                   .text("12")
                   .size(8)
                   .color(ColorRole::Error))
        .child(Chip(ui::div().size(ui::px(24)).rounded(4).bg(ui::rgb(0x868e96)))
                   .inset()
                   .position(ChipPosition::BottomLeft)
                   .color(ColorRole::Warning))
        .child(Chip().standalone().color(ColorRole::Neutral).size(6))
        .child(Button("with-avatar", "Account")
                   .with_avatar(Avatar().alt("Ada Lovelace"))
                   .with_variant(ButtonVariant::Outlined)
                   .with_color(ColorRole::Neutral));
}

// The tests find these buttons by id for the pointer and by label for keyboard focus, so renaming
// one means changing the test that drives it.
ui::AnyElement interactive() {
    return ui::div()
        .flex_row()
        .gap(ui::px(16))
        .items_center()
        .child(Button("hovered", "Hovered").with_variant(ButtonVariant::Tinted))
        .child(Button("pressed", "Pressed"))
        .child(
            Button("focused", "Focused").with_variant(ButtonVariant::Outlined).with_color(ColorRole::Neutral))
        .child(Button("link", "Link")
                   .with_variant(ButtonVariant::Plain)
                   .with_trailing_icon("i-lucide-chevron-right"));
}

class ButtonScreenshot : public ::testing::Test {
  protected:
    // Builds the platform, App, theme and window in that order, and must run before the other
    // helpers, which use the platform, app and id set here. Where SDL video or the OpenGL window
    // cannot be created, the test is marked as skipped.
    void open(bool dark, bool reduce_motion) {
        // System fonts are left out so that the picture does not depend on what is installed on
        // the machine.
        auto text = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
        ui::SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        // At scale 1 a layout pixel is a window pixel, so element centres can be used directly as
        // mouse positions.
        options.scale_factor = 1;
        // Needed by compare, which reads the last frame back from the window.
        options.keep_frames = true;
        options.text_system = std::move(text);
        auto created = ui::SdlPlatform::create(std::move(options));
        if (!created) {
            GTEST_SKIP() << "no SDL video: " << created.error().message;
        }
        // The raw pointer is taken before the next line moves ownership into the App; it stays
        // usable as long as the App lives.
        platform = created->get();
        app = std::make_unique<ui::App>(std::move(*created));
        init::init_component_library(*app);
        // Speed 0 freezes the animations, so a loading icon is drawn at the same angle in each
        // run.
        app->animation_clock().set_speed(0);
        // Starts from the App's theme configuration, so it comes after the library is initialised;
        // only the mode and the motion setting vary between tests.
        auto themed = std::make_shared<theme::Theme>(theme::resolve_theme(theme::theme_config(*app), dark));
        themed->reduce_motion = reduce_motion;  // the hover tint settles at once
        // Set before the window opens, so that its first frame already uses this theme.
        theme::set_theme(*app, std::move(themed));
        ui::WindowOptions window_options;
        window_options.bounds = ui::WindowBounds::at({{0, 0}, {640, 540}});
        auto window = app->open_window(window_options, [&](ui::Window&, ui::App& a) {
            return a.new_entity(
                ui::testing::TreeView{[](ui::Window&, ui::Context<ui::testing::TreeView>& cx) {
                    const theme::Theme& t = *theme::theme(cx);
                    return ui::AnyElement(ui::div()
                                              .size_full()
                                              .bg(t.background())
                                              .p(ui::px(12))
                                              .flex_col()
                                              .gap(ui::px(14))
                                              .font_family("Public Sans")
                                              .child(grid())
                                              .child(sizes())
                                              .child(states())
                                              .child(people())
                                              .child(interactive()));
                }});
        });
        if (!window) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
        }
        id = window->window_id();
        // Lets the platform handle the pending window events before a test looks at the window.
        platform->pump();
    }
    ui::Window& window() { return *app->find_window(id); }
    ui::SdlWindow& native() { return *platform->window(id); }
    // Queues the event and pumps at once, so its effect is in place when the call returns. The
    // event is taken by value, which lets callers change and reuse theirs.
    void push(SDL_Event event) {
        SDL_PushEvent(&event);
        platform->pump();
    }
    // The element must already be laid out in the window, since its bounds are read without a
    // check.
    ui::Point centre_of(const char* element) {
        return window().element_bounds(ui::ElementId(element))->center();
    }
    // Motion and button events use different members of the SDL union, so the type decides which
    // one is filled. Any type other than motion is sent as a single left-button event. Positions
    // are cut to whole pixels: 100.5 becomes 100.
    void mouse(Uint32 type, ui::Point at) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = native().sdl_id();
            event.motion.x = static_cast<int>(at.x);
            event.motion.y = static_cast<int>(at.y);
        } else {
            event.button.windowID = native().sdl_id();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.clicks = 1;
            event.button.x = static_cast<int>(at.x);
            event.button.y = static_cast<int>(at.y);
        }
        push(event);
    }
    // Sends a full press and release. The second event reuses the first with only its type
    // changed, so key and modifiers match.
    void key(SDL_Keycode code, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = native().sdl_id();
        event.key.keysym.sym = code;
        event.key.keysym.mod = mod;
        push(event);
        event.type = SDL_KEYUP;
        push(event);
    }
    void compare(const char* name) {
        // The frame is optional, so this check has to come before it is dereferenced below.
        ASSERT_TRUE(native().last_frame().has_value());
        // Compares the frame with the stored picture of the same name and is given the output
        // directory for its results.
        const auto result = ui::testing::compare_screenshot(
            *native().last_frame(),
            std::filesystem::path(VEMO_BUTTON_REVIEWED_DIR) / (std::string(name) + ".png"),
            UI_SCREENSHOT_OUTPUT_DIR);
        EXPECT_TRUE(result.matched) << result.report;
        // Printed for a match too, so the figures of a passing run can be read in the log.
        std::cout << result.report << "\n";
    }

    // Not owned: the App holds the platform, so this pointer must not be used after the App is
    // destroyed.
    ui::SdlPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    ui::WindowId id{};
};

TEST_F(ButtonScreenshot, LightGridAndItsAccessibilityTree) {
    open(false, false);
    compare("buttons-light");
    // The dump comes from the same window as the picture, so names and states are checked against
    // what was drawn.
    const std::string dump = ui::accessibility_text_dump(window().accessibility_tree());
    for (int r = 0; r < kColorRoleCount; ++r) {
        for (int v = 0; v < kButtonVariantCount; ++v) {
            // The opening bracket straight after the name matters: a state word such as disabled
            // would stand between them, so a match also shows that the button carries none.
            const std::string line =
                std::string("button \"") + kRoleNames[r] + " " + kVariantNames[v] + "\" (";
            EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
        }
    }
    // A busy button is exposed as disabled, and an avatar as an image named by its alt text.
    EXPECT_NE(dump.find("button \"Installing\" disabled ("), std::string::npos) << dump;
    EXPECT_NE(dump.find("image \"Ada Lovelace\" ("), std::string::npos) << dump;
}

TEST_F(ButtonScreenshot, DarkGrid) {
    open(true, false);
    compare("buttons-dark");
}

// A held press captures the pointer, so the hover and the press are two frames: the pointer rests
// on "Hovered" while Tab brings keyboard focus to "Focused"; then "Pressed" is held down.
TEST_F(ButtonScreenshot, HoveredKeyboardFocusedThenPressed) {
    // Reduced motion is needed along with the paused clock: a fading hover tint would otherwise
    // stay at its start and the picture would miss it.
    open(false, true);
    mouse(SDL_MOUSEMOTION, centre_of("hovered"));
    // Focused is the 63rd of the 64 buttons in tree order, so 80 presses leave some room, and the
    // bound ends the loop if focus never arrives.
    for (int i = 0; i < 80; ++i) {
        key(SDLK_TAB);
        // The tree is read again after each Tab, and the loop stops at the first match so that
        // focus stays on this button for the picture.
        if (ui::accessibility_text_dump(window().accessibility_tree()).find("button \"Focused\" focused") !=
            std::string::npos) {
            break;
        }
    }
    compare("buttons-hover-focus");
    // The pointer moves first so that the press lands on a button it is already over; this also
    // takes the hover away from the other button.
    mouse(SDL_MOUSEMOTION, centre_of("pressed"));
    mouse(SDL_MOUSEBUTTONDOWN, centre_of("pressed"));
    compare("buttons-pressed");
    // Released only after the comparison, because the picture has to show the button held down.
    mouse(SDL_MOUSEBUTTONUP, centre_of("pressed"));
}

}  // namespace
}  // namespace vemo_ui::components::action
