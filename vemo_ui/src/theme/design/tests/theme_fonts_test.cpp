// What applying a theme asks of the web-font path: only new families, only where an application
// turned web fonts on.

#include <gtest/gtest.h>

#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"
#include "vemo_ui/src/theme/fonts/tests/font_test_support.hpp"

namespace vemo_ui::theme {
namespace {

// Runs theme changes against a recording text system and a fake HTTP client, to see which font
// families lead to requests. Each edit goes through set_theme_config into apply_theme, which asks
// for fonts only when a family differs from the installed theme's or no theme is installed. Web
// fonts stay off until a test stores the WebFonts global. Members are declared in dependency
// order: the environment override needs the folder's path, and the application, declared last, is
// destroyed first.
struct ThemeFontsTest : ::testing::Test {
    ThemeFontsTest() {
        testing::reset_last_applied_style();
        auto owned_text = std::make_unique<fonts::testing::RecordingTextSystem>();
        owned_text->installed = {"Consolas"};
        auto owned_platform = std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(owned_text));
        // Keep the raw pointer before ownership moves into the application; it is valid only while
        // app lives.
        platform = owned_platform.get();
        platform->set_http_client(client);
        app = std::make_unique<ui::App>(std::move(owned_platform));
    }
    ~ThemeFontsTest() override { testing::reset_last_applied_style(); }

    void enable_web_fonts() {
        app->set_global(fonts::WebFonts{.system_families = std::nullopt,
                                        .requested = {},
                                        .web_fonts_enabled = true,
                                        .stylesheet_service = "https://fonts.test/"});
    }
    // The families requested so far.
    std::vector<std::string> requested() const {
        std::vector<std::string> families;
        if (const auto* state = app->try_global<fonts::WebFonts>()) {
            for (const auto& [family, weights] : state->requested) {
                families.push_back(family);
            }
        }
        return families;
    }
    // Edits a copy of the current configuration, so successive changes add up. Running until
    // parked lets the queued font work finish before a test counts requests.
    void change(const std::function<void(ThemeConfig&)>& edit) {
        ThemeConfig config = theme_config(*app);
        edit(config);
        set_theme_config(*app, std::move(config));
        platform->run_until_parked();
    }

    fonts::testing::TemporaryFolder cache;
    fonts::testing::ScopedEnvironment local{"LOCALAPPDATA", cache.path().string()};
    std::shared_ptr<fonts::testing::FakeHttpClient> client =
        std::make_shared<fonts::testing::FakeHttpClient>();
    ui::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
};

TEST_F(ThemeFontsTest, TheLibrarysOwnSettingsNeverAskForAFont) {
    apply_theme(*app);
    change([](ThemeConfig& config) { config.sans_family = "Inter"; });
    // The family change still installs a new theme, but it must not create the web-font state as a
    // side effect.
    EXPECT_FALSE(app->has_global<fonts::WebFonts>());
    EXPECT_TRUE(client->requests().empty());
}

TEST_F(ThemeFontsTest, AFamilyChangeAsksForTheFamiliesAndAColourChangeForNone) {
    enable_web_fonts();
    apply_theme(*app);  // the defaults: built in, and installed
    platform->run_until_parked();
    EXPECT_TRUE(requested().empty());

    change([](ThemeConfig& config) { config.sans_family = "Inter"; });
    EXPECT_EQ(requested(), (std::vector<std::string>{"Inter"}));
    change([](ThemeConfig& config) { config.mono_family = "Fira Code"; });
    // The expected order is by name, not by time of asking: "Inter" was requested first.
    EXPECT_EQ(requested(), (std::vector<std::string>{"Fira Code", "Inter"}));
    const auto asked = client->requests().size();
    EXPECT_EQ(asked, 6u);  // each: three stylesheets that the fake service does not answer

    // Both families equal the installed theme's, so the new theme is installed without a font
    // request. The primary colour checked below proves that the change did arrive.
    change([](ThemeConfig& config) { config.palette(PaletteRole::Primary) = *palette_by_name("cyan"); });
    EXPECT_EQ(client->requests().size(), asked);
    EXPECT_EQ(theme(*app)->primary(), palette_by_name("cyan")->shades[5]);
}

}  // namespace
}  // namespace vemo_ui::theme
