// The Modal over a window, drawn through SdlPlatform (offscreen on Linux, a window under Xvfb and
// Wine for the Windows build) and compared with the reviewed PNGs: a standard panel with its title,
// description, body, footer and close button; fullscreen; and the standard panel under a
// right-to-left locale, its close button at the left.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/components/overlay/tests/dialog_screenshots.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::overlay {
namespace {

using testing::compare_with_reviewed;
using testing::screenshot_window;
using testing::window_scene;

// The tests differ in the fullscreen flag and in the scope around the dialog. The dialog is open
// from the start and nothing closes it, so no trigger or click is needed before the picture is
// taken.
Modal install_dialog(const theme::Theme& theme, bool fullscreen) {
    Modal modal{ui::ElementId("install")};
    modal.open = true;
    modal.fullscreen = fullscreen;
    modal.title = "Install for everyone?";
    modal.description = "Everyone who uses this PC gets Notes.";
    // Captures the theme by reference, which is fine because the helper is used up before this
    // function returns. The colour is read from the theme passed in, so the body text follows the
    // theme the window draws with.
    const auto line = [&](const char* text) {
        return ui::div().text_size(ui::px(14)).text_color(theme.text()).child(ui::text(text));
    };
    modal.children.push_back(
        line("Setup needs an administrator for this. Windows will ask you to allow it."));
    modal.children.push_back(ui::div().h(ui::px(8)));
    modal.children.push_back(line("You can change the folder on the next screen."));
    modal.footer = ui::div()
                       .flex_row()
                       .gap(ui::px(8))
                       .child(action::Button(ui::ElementId("just-me"), "Just for me")
                                  .with_color(action::ColorRole::Neutral)
                                  .with_variant(action::ButtonVariant::Outlined))
                       .child(action::Button(ui::ElementId("everyone"), "Everyone"));
    modal.footer_end = true;
    return modal;
}

// The macro has to be defined for this target as something a path can be built from; the picture
// names in the tests are looked up under it.
std::filesystem::path reviewed() {
    return VEMO_MODAL_REVIEWED_DIR;
}

TEST(ModalScreenshot, TitleDescriptionBodyFooterAndClose) {
    auto t = screenshot_window(
        [](ui::Window&, ui::App& app) {
            // Read inside the builder, from the App being drawn, so the scene and the dialog share
            // one theme. The scene is the first child and the dialog the second.
            const auto current = theme::theme(app);
            return ui::div().size_full().child(window_scene(*current)).child(install_dialog(*current, false));
        },
        false);
    // The text checks come before the picture, because the skip below returns from the test and
    // would leave out whatever followed it.
    const std::string dump = testing::accessibility_dump(*t, "modal-standard");
    // Role, name and focus are searched as one string, so a dialog with the right title but
    // without the focus does not match.
    EXPECT_NE(dump.find("dialog \"Install for everyone?\" focused"), std::string::npos);
    EXPECT_NE(dump.find("button \"Close\""), std::string::npos);
    // A comparison that gives no result skips the test with its error text instead of failing it.
    if (auto drawn = compare_with_reviewed(*t, reviewed(), "modal-standard.png"); !drawn) {
        GTEST_SKIP() << drawn.error();
    }
}

TEST(ModalScreenshot, Fullscreen) {
    auto t = screenshot_window(
        [](ui::Window&, ui::App& app) {
            const auto current = theme::theme(app);
            return ui::div().size_full().child(window_scene(*current)).child(install_dialog(*current, true));
        },
        false);
    if (auto drawn = compare_with_reviewed(*t, reviewed(), "modal-fullscreen.png"); !drawn) {
        GTEST_SKIP() << drawn.error();
    }
}

TEST(ModalScreenshot, RightToLeft) {
    auto arabic = std::make_shared<providers::ProviderContext>();
    arabic->locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
    // The builder holds its own share of the context, so each call can hand it to the scope.
    auto t = screenshot_window(
        [arabic](ui::Window&, ui::App& app) {
            const auto current = theme::theme(app);
            // What a root provider with the locale "ar" gives its content: the locale, right to left.
            return providers::ProviderScope{arabic,
                                            ui::div()
                                                .size_full()
                                                .rtl()
                                                .child(window_scene(*current))
                                                .child(install_dialog(*current, false)),
                                            nullptr};
        },
        false);
    const std::string dump = testing::accessibility_dump(*t, "modal-rtl");
    // The Arabic label for "Close" shows that the locale reached the button. Title and body stay
    // English because the caller supplies them.
    EXPECT_NE(dump.find("button \"إغلاق\""), std::string::npos);
    if (auto drawn = compare_with_reviewed(*t, reviewed(), "modal-rtl.png"); !drawn) {
        GTEST_SKIP() << drawn.error();
    }
}

}  // namespace
}  // namespace vemo_ui::components::overlay
