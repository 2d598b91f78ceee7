/*
 * Runs library initialisation on headless applications and checks what it leaves behind: fonts,
 * icons, key bindings, hooks and the first theme. Each test builds its own App, so globals start
 * absent and observers count from a known point; queued work is driven by run_until_parked. One
 * helper turns typed keys and a chain of contexts into action names for the key binding test. The
 * theme test also resets state kept outside the App, before and after itself.
 */
#include "vemo_ui/src/init/init.hpp"

#include <gtest/gtest.h>

#include "ui/actions/key_context.hpp"
#include "ui/actions/keystroke.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "ui/testing/headless_app.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "vemo_ui/src/components/announce/announce.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/providers/overlay_store.hpp"
#include "vemo_ui/src/init/hooks.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"

namespace vemo_ui::init {
namespace {

// The action names bound to `typed` inside the key contexts `chain` (root first), best first.
std::vector<std::string_view> bound(const ui::App& app, std::string_view typed,
                                    const std::vector<std::string_view>& chain) {
    const auto chords = ui::parse_keystrokes(typed);
    EXPECT_TRUE(chords.has_value()) << typed;
    std::vector<ui::KeyContext> contexts;
    for (const std::string_view context : chain) {
        contexts.push_back(*ui::KeyContext::parse(context));
    }
    std::vector<std::string_view> names;
    // The keymap's order is kept, so a test can compare the whole list, precedence included.
    for (const ui::KeyBinding* binding : app.keymap().bindings_for_input(*chords, contexts).matched) {
        names.push_back(binding->action().name());
    }
    return names;
}

TEST(InitComponentLibrary, MakesPublicSansAvailableAtFourWeightsWithoutTheNetwork) {
    // With no system fonts to fall back on, a face of the expected family must come from what
    // initialisation registered. The reference taken next stays valid because ownership passes to
    // the platform and from there to the app, which lives to the end of the test.
    auto owned = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    ui::FreeTypeTextSystem& text = *owned;
    ui::HeadlessPlatform* platform = nullptr;
    auto owned_platform = std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(owned));
    platform = owned_platform.get();
    ui::App app(std::move(owned_platform));
    init_component_library(app);
    platform->run_until_parked();
    for (const std::uint16_t weight : theme::fonts::standard_weights) {
        SCOPED_TRACE(weight);
        // The face's own family and weight are checked below, so a substitute face would be
        // noticed.
        const ui::FontId face = text.resolve_font(ui::Font{"Public Sans", ui::FontWeight{weight}});
        EXPECT_EQ(text.family_of(face), "Public Sans");
        EXPECT_EQ(text.weight_of(face), weight);
    }
    // The web path stays as it was: no state, so nothing could be fetched.
    EXPECT_FALSE(app.has_global<theme::fonts::WebFonts>());
    EXPECT_EQ(platform->http_client(), nullptr);
}

TEST(InitComponentLibrary, RegistersTheBuiltInIcons) {
    ui::testing::HeadlessApp h;
    // Absent first, so that the check after the call shows that initialisation created it.
    EXPECT_FALSE(h.app.has_global<components::icon::IconifyRegistry>());
    init_component_library(h.app);
    ASSERT_TRUE(h.app.has_global<components::icon::IconifyRegistry>());
    EXPECT_NE(components::icon::lookup_icon_svg(h.app, "i-lucide-x"), nullptr);
    EXPECT_NE(components::icon::lookup_icon_svg(h.app, "i-lucide-star-filled"), nullptr);
}

TEST(InitComponentLibrary, BindsTheLibrarysAndTheRoutersKeys) {
    ui::testing::HeadlessApp h;
    init_component_library(h.app);
    EXPECT_EQ(bound(h.app, "tab", {}), (std::vector<std::string_view>{"vemo_focus::FocusNext"}));
    // The same key is tried with and without the Router context: the binding must work inside it
    // and must not leak outside.
    EXPECT_EQ(bound(h.app, "alt-left", {"Router"}), (std::vector<std::string_view>{"router::GoBack"}));
    EXPECT_EQ(bound(h.app, "alt-left", {}), (std::vector<std::string_view>{}));
}

TEST(InitComponentLibrary, InstallsBothHooksAndASecondCallReplacesThem) {
    ui::testing::HeadlessApp h;
    int announce_told = 0;
    int confirm_told = 0;
    // The observers are in place before the first call and the counts are read without running the
    // platform, so the notifications must arrive before initialisation returns.
    auto announce_seen = h.app.observe_global<AnnounceHook>([&](ui::App&) { ++announce_told; });
    auto confirm_seen = h.app.observe_global<LeaveConfirmHook>([&](ui::App&) { ++confirm_told; });
    init_component_library(h.app);
    ASSERT_TRUE(h.app.has_global<AnnounceHook>());
    ASSERT_TRUE(h.app.has_global<LeaveConfirmHook>());
    // Holding these pointers keeps the first callbacks alive, so a later one can't be given the
    // same address and make the inequality checks fail by chance.
    const auto first_announce = h.app.global<AnnounceHook>().callback;
    const auto first_confirm = h.app.global<LeaveConfirmHook>().callback;
    ASSERT_NE(first_announce, nullptr);
    ASSERT_NE(first_confirm, nullptr);
    EXPECT_EQ(announce_told, 1);
    EXPECT_EQ(confirm_told, 1);

    init_component_library(h.app);
    EXPECT_NE(h.app.global<AnnounceHook>().callback, first_announce);
    EXPECT_NE(h.app.global<LeaveConfirmHook>().callback, first_confirm);
    EXPECT_EQ(announce_told, 2);
    EXPECT_EQ(confirm_told, 2);
    // One call leaves 222 bindings, so two leave 444.
    EXPECT_EQ(h.app.keymap().bindings().size(), 444u);  // no guard: the bindings are there twice
}

// The hook opens the leave-page question in the overlay store and answers what it is closed with.
TEST(InitComponentLibrary, TheLeaveConfirmHookAsksThroughTheOverlayStore) {
    namespace providers = components::providers;
    ui::testing::HeadlessApp h;
    init_component_library(h.app);
    std::optional<bool> answer;
    // The coroutine waits at the co_await until the dialog closes. The platform is run once to
    // bring the question up and once more, after the overlay is closed, to deliver the answer.
    h.app
        .spawn([&](ui::App& app) -> ui::Task<void> {
            answer = co_await (*app.global<LeaveConfirmHook>().callback)("Nothing is saved.", app);
        })
        .detach();
    h.platform.run_until_parked();
    const providers::OverlayStoreHandle store = providers::overlay_store(h.app);
    ASSERT_EQ(store.read(h.app).entries.size(), 1u);
    const providers::OverlayEntry& entry = store.read(h.app).entries.front();
    EXPECT_TRUE(entry.open);
    EXPECT_FALSE(answer.has_value()) << "it waits for the user";
    // Plays the user's part: the value the overlay is closed with becomes the result of the
    // awaited task.
    providers::close_overlay(store, entry.id, providers::overlay_value(true), h.app);
    h.platform.run_until_parked();
    EXPECT_EQ(answer, true);
}

TEST(InitComponentLibrary, TheAnnounceHookAnnouncesPolitely) {
    namespace announce = components::announce;
    ui::testing::HeadlessApp h;
    init_component_library(h.app);
    const auto& hook = *h.app.global<AnnounceHook>().callback;
    hook("Copying files", h.app);
    hook("Copying files", h.app);
    const announce::Announcer& announcer = announce::get_announcer(h.app).read(h.app);
    // The bytes E2 80 8B are a zero-width space in UTF-8. It makes the second announcement differ
    // from the first while it looks the same.
    EXPECT_EQ(*announcer.polite, "Copying files\xE2\x80\x8B");  // as announce(text, Polite) twice
    EXPECT_EQ(*announcer.assertive, "");
}

TEST(InitComponentLibrary, InstallsTheFirstThemeAndALaterPaletteChangeReplacesOnlyIt) {
    // This state is reset without an App, so it can carry over from one test to another; the same
    // call at the end protects the tests that follow.
    theme::testing::reset_last_applied_style();
    ui::testing::HeadlessApp h;
    EXPECT_FALSE(h.app.has_global<theme::ThemeGlobal>());
    init_component_library(h.app);
    ASSERT_TRUE(h.app.has_global<theme::ThemeGlobal>());
    EXPECT_EQ(theme::theme(h.app), h.app.global<theme::ThemeGlobal>().theme);  // not the fallback
    EXPECT_EQ(theme::theme(h.app)->sans_family, "Public Sans");

    int theme_changes = 0;
    int hook_changes = 0;
    auto theme_seen = h.app.observe_global<theme::ThemeGlobal>([&](ui::App&) { ++theme_changes; });
    auto announce_seen = h.app.observe_global<AnnounceHook>([&](ui::App&) { ++hook_changes; });
    auto confirm_seen = h.app.observe_global<LeaveConfirmHook>([&](ui::App&) { ++hook_changes; });
    const auto announce = h.app.global<AnnounceHook>().callback;
    const auto keymap_version = h.app.keymap().version();

    theme::ThemeConfig config = theme::theme_config(h.app);
    config.palette(theme::PaletteRole::Primary) = *theme::palette_by_name("cyan");
    theme::set_theme_config(h.app, std::move(config));
    EXPECT_EQ(theme_changes, 1);
    // The primary colour is expected to be the palette's sixth shade, at index 5.
    EXPECT_EQ(theme::theme(h.app)->primary(), theme::palette_by_name("cyan")->shades[5]);
    EXPECT_EQ(hook_changes, 0);
    EXPECT_EQ(h.app.global<AnnounceHook>().callback, announce);
    // An equal version shows that no binding was touched. The count alone could not: bindings
    // removed and added again would also leave 222.
    EXPECT_EQ(h.app.keymap().version(), keymap_version);
    EXPECT_EQ(h.app.keymap().bindings().size(), 222u);
    theme::testing::reset_last_applied_style();
}

}  // namespace
}  // namespace vemo_ui::init
