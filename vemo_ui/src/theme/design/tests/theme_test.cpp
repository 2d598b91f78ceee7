// The theme global on the headless platform: resolution from the settings and the platform,
// what apply_theme installs and redraws, and the readers' answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::theme {
namespace {

using namespace std::chrono_literals;

// Drives the theme global on a headless application, from stored settings through apply_theme to
// the readers' answers. Stored settings reach the theme only when apply_theme runs, directly or
// inside set_theme_config; it replaces the installed handle only if the newly resolved theme
// differs. The tests tell these outcomes apart by handle identity, by an observer's count and by
// the number of frames drawn. The last applied style is process-wide rather than part of the
// application, so the fixture resets it around each test. The shade helper needs a built-in
// palette name, since it dereferences the lookup.
ui::Hsla shade(std::string_view palette, std::size_t index) {
    return palette_by_name(palette)->shades[index];
}
// Positions in a palette's shades, where shade 50 comes first: 400 is at 4, 500 at 5 and 900 at 9.
constexpr std::size_t k400 = 4;
constexpr std::size_t k500 = 5;
constexpr std::size_t k900 = 9;

struct ThemeTest : ::testing::Test {
    ui::testing::HeadlessApp h;
    ui::App& app = h.app;
    int theme_changes = 0;
    // Declared after the counter and the application, so the subscription ends before either of
    // them is destroyed.
    ui::Subscription observing = app.observe_global<ThemeGlobal>([this](ui::App&) { ++theme_changes; });

    ThemeTest() { testing::reset_last_applied_style(); }
    ~ThemeTest() override { testing::reset_last_applied_style(); }

    // Opens a window whose view reads the theme each frame, and draws its first frame.
    void open_theme_reader() {
        auto window = app.open_window({}, [](ui::Window&, ui::App& a) {
            ui::testing::CountingView view;
            // Reading the theme while drawing is what ties the window to the global. A view
            // without this read is redrawn only when every window is.
            view.reads.push_back([](ui::App& reader) { (void)theme(reader); });
            return a.new_entity(std::move(view));
        });
        ASSERT_TRUE(window.has_value());
        // Use up the first frame, so that later counts hold only the redraws a test caused.
        h.platform.draw_frames();
    }
    // Replaces the whole settings global, so the configuration returns to its defaults as well.
    // Nothing is resolved here; the caller has to run apply_theme afterwards.
    void set_preferences(std::uint8_t style, ColorMode mode, MotionPreference motion) {
        app.set_global(ThemeSettings{.config = ThemeConfig{},
                                     .interaction_style = style,
                                     .color_mode = mode,
                                     .motion_preference = motion});
    }
    void set_style_preference(std::uint8_t style) {
        set_preferences(style, ColorMode::System, MotionPreference::FollowPlatform);
    }
};

TEST_F(ThemeTest, WithoutAnyGlobalReadersGetTheDefaultLightTheme) {
    const auto t = theme(app);
    EXPECT_EQ(t->primary(), shade("green", k500));
    EXPECT_EQ(t->tint(), t->primary());
    EXPECT_EQ(t->background(), ui::white());
    // The default radius of 0.25 rem becomes 0.25 * 16 * 1.5 = 6 pixels.
    EXPECT_EQ(t->radius_px, 6.0f);
    EXPECT_FALSE(t->dark);
    EXPECT_EQ(t->interaction_style, 1);
    EXPECT_EQ(t->transition_ms, 150u);
    EXPECT_EQ(t->spin_period_ms, 900u);
    EXPECT_EQ(t->scroll_duration_ms, 150u);
    EXPECT_EQ(t->sans_family, "Public Sans");
    EXPECT_EQ(t->mono_family, "Consolas");
    EXPECT_FALSE(t->reduce_motion);
    // Style 1 has a fixed duration of 83 ms; the 150 ms in transition_ms counts only for style 0.
    EXPECT_EQ(transition_duration(app), 83ms);
    // This compares handles, not contents, so a theme rebuilt on each read would fail.
    EXPECT_EQ(theme(app), t) << "the default theme is built once and shared";

    EXPECT_EQ(theme_config(app), default_theme_config());
    const ThemeSettings settings = theme_settings(app);
    // The stored preference is not the theme's style: apply_theme flips its lowest bit, so
    // preference 0 gives style 1.
    EXPECT_EQ(settings.interaction_style, 0);
    EXPECT_EQ(settings.color_mode, ColorMode::System);
    EXPECT_EQ(settings.motion_preference, MotionPreference::FollowPlatform);
}

TEST_F(ThemeTest, TheDefaultConfigurationHoldsTheDefaultPalettes) {
    const ThemeConfig config = default_theme_config();
    // The names stand in the order of the palette roles, since the loop uses the role as index.
    const char* names[] = {"green", "blue", "green", "blue", "yellow", "red", "slate"};
    for (std::size_t role = 0; role < kPaletteRoleCount; ++role) {
        SCOPED_TRACE(role);
        EXPECT_EQ(config.palettes[role], *palette_by_name(names[role]));
    }
    EXPECT_EQ(config.radius_rem, 0.25f);
    EXPECT_TRUE(config.icon_overrides.empty());
    EXPECT_EQ(config.icon_family, 0);
}

TEST_F(ThemeTest, SetThemeConfigAppliesTheAccentAndRadiusAndKeepsThePreferences) {
    ThemeConfig config = default_theme_config();
    config.palette(PaletteRole::Primary) = *palette_by_name("cyan");
    config.radius_rem = 0.5f;
    set_theme_config(app, config);

    EXPECT_EQ(theme(app)->radius_px, 12.0f);
    EXPECT_EQ(theme(app)->primary(), shade("cyan", k500));
    EXPECT_EQ(theme_config(app), config);
    EXPECT_EQ(theme_settings(app).color_mode, ColorMode::System);
    EXPECT_EQ(theme_settings(app).motion_preference, MotionPreference::FollowPlatform);

    // The appearance is read when a theme is applied, so the apply below is needed to reach the
    // dark shades.
    h.platform.set_appearance(ui::Appearance::Dark);
    apply_theme(app);
    EXPECT_TRUE(theme(app)->dark);
    EXPECT_EQ(theme(app)->primary(), shade("cyan", k400));

    // Stored preferences survive a new configuration.
    set_preferences(2, ColorMode::Light, MotionPreference::Reduced);
    // Settings already exist, so only their config member is replaced. The light preference then
    // beats the dark platform, and preference 2 becomes style 2 ^ 1 = 3.
    set_theme_config(app, default_theme_config());
    EXPECT_EQ(theme_settings(app).interaction_style, 2);
    EXPECT_EQ(theme_settings(app).color_mode, ColorMode::Light);
    EXPECT_EQ(theme_settings(app).motion_preference, MotionPreference::Reduced);
    EXPECT_FALSE(theme(app)->dark);
    EXPECT_TRUE(theme(app)->reduce_motion);
    EXPECT_EQ(theme(app)->interaction_style, 3);
}

TEST_F(ThemeTest, TheColourModeAndThePlatformAppearanceDecideDarkness) {
    struct Case {
        ColorMode mode;
        ui::Appearance appearance;
        bool dark;
    };
    // The platform's appearance matters only in System mode. The value 9 is neither Dark nor
    // System, so it resolves to light even on a dark platform.
    const Case cases[] = {
        {ColorMode::System, ui::Appearance::Light, false},
        {ColorMode::System, ui::Appearance::Dark, true},
        {ColorMode::Light, ui::Appearance::Dark, false},
        {ColorMode::Dark, ui::Appearance::Light, true},
        {static_cast<ColorMode>(9), ui::Appearance::Dark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.appearance));
        set_preferences(0, c.mode, MotionPreference::FollowPlatform);
        h.platform.set_appearance(c.appearance);
        apply_theme(app);
        EXPECT_EQ(theme(app)->dark, c.dark);
        EXPECT_EQ(theme(app)->background(), c.dark ? shade("slate", k900) : ui::white());
    }
}

TEST_F(ThemeTest, FollowingThePlatformWithAnimationsOffSetsBothFlagsAndDrawsOneFrame) {
    apply_theme(app);
    open_theme_reader();
    h.platform.set_prefers_reduced_motion(true);

    apply_theme(app);
    EXPECT_TRUE(theme(app)->reduce_motion);
    EXPECT_TRUE(app.reduced_motion());
    EXPECT_FALSE(motion_enabled(app));
    // The application's flag and the theme both changed, yet the window draws a single frame for
    // the two.
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(h.platform.draw_frames(), 0u);

    // Motion allowed by preference wins over the platform, and clears the application's flag.
    set_preferences(0, ColorMode::System, MotionPreference::Allowed);
    apply_theme(app);
    EXPECT_FALSE(theme(app)->reduce_motion);
    EXPECT_FALSE(app.reduced_motion());
    EXPECT_TRUE(motion_enabled(app));
}

TEST_F(ThemeTest, AnUnchangedSecondApplyNotifiesNoObserverAndDrawsNothing) {
    apply_theme(app);
    open_theme_reader();
    // The first apply counts as a change even though readers already saw an equal default theme,
    // because that fallback is never installed as a global.
    EXPECT_EQ(theme_changes, 1);
    const auto first = theme(app);

    apply_theme(app);
    EXPECT_EQ(theme_changes, 1);
    EXPECT_EQ(theme(app), first);
    EXPECT_EQ(h.platform.draw_frames(), 0u);
}

TEST_F(ThemeTest, AFamilyOrColourChangeReplacesTheThemeOnce) {
    apply_theme(app);
    open_theme_reader();
    const int before = theme_changes;

    ThemeConfig config = default_theme_config();
    config.sans_family = "Inter";
    // Holding the old handle keeps its theme alive, so the new one cannot reuse the address and
    // make the comparison below misleading.
    const auto old = theme(app);
    set_theme_config(app, config);
    EXPECT_EQ(theme_changes, before + 1);
    EXPECT_NE(theme(app), old);
    EXPECT_EQ(theme(app)->sans_family, "Inter");
    EXPECT_EQ(h.platform.draw_frames(), 1u);

    // The platform is light here, so the light overrides apply and replace the white background.
    // The local configuration still holds "Inter", so this step changes only the colour.
    config.light_overrides.push_back({ColorToken::Background, ColorRef::black()});
    set_theme_config(app, config);
    EXPECT_EQ(theme_changes, before + 2);
    EXPECT_EQ(theme(app)->background(), ui::black());
    EXPECT_EQ(h.platform.draw_frames(), 1u);

    // Equal icon-override lists in new shared copies still count as the same theme.
    config.icon_overrides.push_back({"close", "i-lucide-circle-x"});
    set_theme_config(app, config);
    EXPECT_EQ(theme_changes, before + 3);
    set_theme_config(app, config);
    EXPECT_EQ(theme_changes, before + 3);
    EXPECT_EQ(theme(app)->icon_overrides->at(0).icon_name, "i-lucide-circle-x");
}

TEST_F(ThemeTest, SetThemeSwapsHandlesAndNoneFallsBackToTheDefaultLightTheme) {
    h.platform.set_appearance(ui::Appearance::Dark);
    apply_theme(app);
    const auto applied = theme(app);
    ASSERT_TRUE(applied->dark);

    // A theme resolved directly takes its darkness from the argument and ignores the stored
    // settings and the platform.
    auto swapped_in = std::make_shared<const Theme>(resolve_theme(default_theme_config(), false));
    EXPECT_EQ(set_theme(app, swapped_in), applied);
    EXPECT_EQ(theme(app), swapped_in);

    // A null handle removes the global. Readers then get the light default even though the
    // platform is still dark, since the fallback does not look at the appearance.
    EXPECT_EQ(set_theme(app, nullptr), swapped_in);
    EXPECT_FALSE(app.has_global<ThemeGlobal>());
    EXPECT_FALSE(theme(app)->dark);
    EXPECT_EQ(theme(app)->background(), ui::white());
    // Nothing is installed any more, so there is no previous handle to return.
    EXPECT_EQ(set_theme(app, nullptr), nullptr);
}

TEST_F(ThemeTest, TransitionDurationFollowsTheInteractionStyle) {
    struct Case {
        std::uint8_t preference;
        std::uint8_t style;
        std::chrono::milliseconds duration;
        bool pointer;
    };
    // Flipping the lowest bit swaps 0 with 1 and 2 with 3, so preference 3 gives style 2. Style 0
    // uses the configured 150 ms, style 1 a fixed 83 ms, and the others none.
    const Case cases[] = {
        {1, 0, 150ms, true},
        {0, 1, 83ms, false},
        {3, 2, 0ms, false},
        {2, 3, 0ms, false},
        // A preference above 3 means nothing and counts as 0.
        {4, 1, 83ms, false},
        {255, 1, 83ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        set_style_preference(c.preference);
        apply_theme(app);
        EXPECT_EQ(theme(app)->interaction_style, c.style);
        EXPECT_EQ(transition_duration(app), c.duration);
        EXPECT_EQ(uses_pointer_cursor(), c.pointer);
    }
}

TEST_F(ThemeTest, TheLastAppliedStyleDecidesThePointerCursor) {
    EXPECT_FALSE(uses_pointer_cursor()) << "nothing applied yet counts as style 1";
    set_style_preference(1);
    apply_theme(app);
    EXPECT_TRUE(uses_pointer_cursor());
    // A preference of 255 must not wrap the byte back to "never applied".
    set_style_preference(255);
    // 255 counts as preference 0, which gives style 1. The style is remembered plus one, as 2,
    // while the pointer cursor needs the remembered value 1.
    apply_theme(app);
    EXPECT_FALSE(uses_pointer_cursor());
    EXPECT_EQ(theme(app)->interaction_style, 1);
    // A theme swapped in by a provider does not move the cursor rule.
    set_style_preference(1);
    apply_theme(app);
    // The swapped-in theme has style 1, but only apply_theme writes the remembered style, which
    // stays at 0.
    set_theme(app, std::make_shared<const Theme>(resolve_theme(default_theme_config(), false)));
    EXPECT_TRUE(uses_pointer_cursor());
}

TEST_F(ThemeTest, AStyleChangeRedrawsEveryWindowAndAnUnchangedOneNone) {
    // This view never reads the theme, so a frame can come only from a redraw of all windows.
    auto blank =
        app.open_window({}, [](ui::Window&, ui::App& a) { return a.new_entity(ui::testing::BlankView{}); });
    ASSERT_TRUE(blank.has_value());
    h.platform.draw_frames();

    // A theme is installed here for the first time, yet with nothing remembered the previous style
    // counts as 1, so no redraw follows.
    apply_theme(app);  // style 1, as before any theme was applied
    EXPECT_EQ(h.platform.draw_frames(), 0u);
    set_style_preference(1);
    apply_theme(app);  // style 0
    EXPECT_EQ(h.platform.draw_frames(), 1u);
}

TEST_F(ThemeTest, TransitionDurationWithoutAGlobalIsTheDefaultThemes) {
    set_style_preference(1);
    apply_theme(app);
    // The remembered style is still 0 after this. An answer of 83 ms rather than 150 shows that
    // the duration comes from the fallback theme.
    set_theme(app, nullptr);
    EXPECT_EQ(transition_duration(app), 83ms);
}

TEST_F(ThemeTest, MotionIsEnabledOnlyWithATransitionTimeAndBothFlagsClear) {
    EXPECT_TRUE(motion_enabled(app));

    app.set_reduced_motion(true);
    EXPECT_FALSE(motion_enabled(app)) << "the application's own flag";
    app.set_reduced_motion(false);

    ThemeConfig config = default_theme_config();
    // Zero turns motion off by itself, although the style 1 duration would still be 83 ms:
    // motion_enabled looks at the field, not at transition_duration.
    config.transition_ms = 0;
    set_theme_config(app, config);
    EXPECT_FALSE(motion_enabled(app)) << "no transition time";

    // This also restores the default transition time, so the flags alone account for the result
    // below.
    set_preferences(0, ColorMode::System, MotionPreference::Reduced);
    apply_theme(app);
    EXPECT_TRUE(theme(app)->reduce_motion);
    EXPECT_TRUE(app.reduced_motion());
    EXPECT_FALSE(motion_enabled(app));

    // A theme resolved without apply_theme keeps the configuration's own flag.
    config = default_theme_config();
    config.reduce_motion = true;
    // Clear the application's flag, which the previous apply set, so that only the theme's own
    // flag can turn motion off. set_theme leaves the application's flag as it is.
    app.set_reduced_motion(false);
    set_theme(app, std::make_shared<const Theme>(resolve_theme(config, false)));
    EXPECT_FALSE(motion_enabled(app)) << "the theme's flag";
}

// The pixel radius is rem * 24, raised to at least 0. Not-a-number needs its own check, because
// std::max(px, 0.0f) returns its first argument when the comparison is false and would pass it on.
TEST_F(ThemeTest, TheRadiusIsNeverNegativeOrNotANumber) {
    struct Case {
        float rem;
        float px;
    };
    const Case cases[] = {
        {0.25f, 6.0f},
        {0.5f, 12.0f},
        {0.0f, 0.0f},
        {-1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rem);
        ThemeConfig config = default_theme_config();
        config.radius_rem = c.rem;
        EXPECT_EQ(resolve_theme(config, false).radius_px, c.px);
    }
}

TEST_F(ThemeTest, AResolvedThemeCopiesTheConfiguration) {
    ThemeConfig config = default_theme_config();
    config.mono_family = "Fira Mono";
    config.spin_period_ms = 1200;
    config.scroll_duration_ms = 300;
    config.icon_family = 2;
    config.icon_overrides.push_back({"check", "i-lucide-check-check"});
    const Theme t = resolve_theme(config, true);
    EXPECT_EQ(t.mono_family, "Fira Mono");
    EXPECT_EQ(t.spin_period_ms, 1200u);
    EXPECT_EQ(t.scroll_duration_ms, 300u);
    EXPECT_EQ(t.icon_family, 2);
    // The lists are compared by content: the theme holds its own shared copy, so later edits to
    // the configuration do not reach it.
    EXPECT_EQ(*t.icon_overrides, config.icon_overrides);
    // resolve_theme knows no preferences and sets style 1; apply_theme puts the preferred style in
    // afterwards.
    EXPECT_EQ(t.interaction_style, 1);
    EXPECT_TRUE(t.dark);
    EXPECT_EQ(t.colors, resolve_colors(config, true));
}

}  // namespace
}  // namespace vemo_ui::theme
