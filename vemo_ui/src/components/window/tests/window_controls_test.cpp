// Window controls: the glyph drawing's buttons, colours and caption areas, the icon drawing's
// clicks, and the caption font by system build.

#include "vemo_ui/src/components/window/window_controls.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "ui/testing/element_harness.hpp"
#include "ui/text/fixed_text_system.hpp"
#include "vemo_ui/src/components/window/tests/chrome_test_support.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::window {
namespace {

using testing::center;
using testing::glyph_color;
using ui::testing::ElementHarness;

// Draws a WindowControls group in the test harness and checks how it looks and what its clicks do.
// With the Windows style the buttons are glyphs that mark caption areas, and the framework acts on
// clicks there; with the Linux style they handle clicks themselves; with the Mac style the group
// stays empty. Controls carries the inputs and open() renders them, after which a test changes the
// native window's state, draws again and reads bounds, colours or areas. The tests at the end need
// no group: they check the choice of caption font and the table of labels, glyphs and icons.
constexpr std::uint32_t kMinimizeGlyph = 0xE921;
constexpr std::uint32_t kMaximizeGlyph = 0xE922;
constexpr std::uint32_t kRestoreGlyph = 0xE923;
constexpr std::uint32_t kCloseGlyph = 0xE8BB;

// An on_close left at null is a case of its own: the Linux Close button then closes the window
// itself, while a callback takes over that job.
struct Controls {
    Controls(std::vector<WindowControl> list, ChromeStyle style = ChromeStyle::Windows, bool is_inert = false,
             WindowCallback close = nullptr)
        : buttons(std::move(list)), chrome(style), inert(is_inert), on_close(std::move(close)) {}
    std::vector<WindowControl> buttons;
    ChromeStyle chrome;
    bool inert;
    WindowCallback on_close;
    ui::WindowOptions options;
};

// The group in a 40 px high row, under a parent that counts the presses reaching it.
struct ControlsTest : ::testing::Test {
    std::unique_ptr<ElementHarness> t;
    // Counts the left presses that bubble up to the row. It stays 0 as long as the buttons stop
    // the event.
    int parent_presses = 0;

    // The callback keeps a copy of c for later renders but reaches parent_presses through this, so
    // the count lands in the fixture. A text system is passed only by the tests that decide
    // whether the caption font has its glyphs.
    void open(Controls c, std::unique_ptr<ui::TextSystem> text = nullptr) {
        t = std::make_unique<ElementHarness>(
            [this, c](ui::Window&, ui::App&) -> ui::AnyElement {
                return ui::div()
                    .id("row")
                    .flex()
                    .h(ui::px(40))
                    .on_mouse_down(ui::MouseButton::Left, [this](const ui::MouseDownEvent&, ui::Window&,
                                                                 ui::App&) { ++parent_presses; })
                    .child(WindowControls{c.buttons, "group", c.on_close, c.inert, c.chrome});
            },
            ui::Size{400, 300}, c.options, std::move(text));
    }
    ui::Window& window() { return t->window(); }
    const theme::Theme& theme() { return *theme::theme(t->app()); }
    // value() throws when the element was not drawn, so a button that should be there ends the
    // test at once. Tests that expect a button to be absent ask element_bounds() directly.
    ui::Bounds bounds(const ui::ElementId& id) { return window().element_bounds(id).value(); }
    // Asks about the point at the button's centre, so the answer is what the native window reports
    // there, whichever element it comes from. No value means that the point lies in no caption
    // area.
    std::optional<ui::WindowControlArea> area(const ui::ElementId& id) {
        return t->native().window_control_area_at(center(bounds(id)));
    }
};

TEST_F(ControlsTest, WindowsMinimizeAndCloseAreTwoGlyphButtons) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}));
    // Two buttons of 46 px side by side without a gap: 2 * 46 = 92.
    EXPECT_EQ(bounds("group").size.width, 92);
    EXPECT_EQ(bounds("Minimize").size, (ui::Size{46, 40}));
    EXPECT_EQ(bounds("Close").size, (ui::Size{46, 40}));
    // A control that was not asked for is left out, not drawn in a dimmed state.
    EXPECT_FALSE(window().element_bounds(ui::ElementId("Maximize")));
    const auto& tree = window().accessibility_tree();
    EXPECT_NE(tree.find(ui::AccessibilityRole::Button, "Minimize"), nullptr);
    EXPECT_NE(tree.find(ui::AccessibilityRole::Button, "Close"), nullptr);
    EXPECT_EQ(glyph_color(window(), kMinimizeGlyph), theme().text());
    EXPECT_EQ(glyph_color(window(), kCloseGlyph), theme().text());
    EXPECT_EQ(area("Minimize"), ui::WindowControlArea::Minimize);
    EXPECT_EQ(area("Close"), ui::WindowControlArea::Close);
}

// The fixed text system's faces, with or without the caption font's glyphs.
class CaptionFontText final : public ui::TextSystem {
  public:
    // With present set to false, the Segoe families lack their private use characters; with true
    // every glyph is reported as there.
    explicit CaptionFontText(bool present) : present_(present) {}
    std::expected<void, ui::TextError> add_fonts(
        std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) override {
        return fixed_.add_fonts(fonts);
    }
    std::vector<std::string> font_families() const override { return fixed_.font_families(); }
    ui::FontId resolve_font(const ui::Font& font) override { return fixed_.resolve_font(font); }
    ui::LineMetrics metrics(ui::FontId font, float size) override { return fixed_.metrics(font, size); }
    ui::LineLayout layout_line(std::string_view text, float size,
                               std::span<const ui::FontRun> runs) override {
        return fixed_.layout_line(text, size, runs);
    }
    std::optional<ui::Bounds> glyph_raster_bounds(const ui::GlyphSpriteKey& key) override {
        return fixed_.glyph_raster_bounds(key);
    }
    // A glyph is missing only if the font is marked absent, the family begins with Segoe and the
    // character is U+E000 or above, where the private use area begins. So U+E921 in Segoe Fluent
    // Icons is missing, while a plain letter in the same family is still found, as is any
    // character in other families.
    bool has_glyph(const ui::Font& font, char32_t character) override {
        return present_ || !font.family.starts_with("Segoe") || character < 0xE000;
    }

  private:
    // Does the real work for all the methods but has_glyph(), so lines are measured the same way
    // with and without the caption font.
    ui::FixedTextSystem fixed_;
    bool present_;
};

// Collects the icons in the order the scene holds them. The pointers lead into the window's last
// scene, so they have to be collected again after each draw.
std::vector<const ui::MonochromeSprite*> svg_sprites(const ui::Window& window) {
    std::vector<const ui::MonochromeSprite*> found;
    for (const ui::MonochromeSprite& sprite : window.last_scene().monochrome_sprites()) {
        if (std::holds_alternative<ui::SvgSpriteKey>(sprite.key)) {
            found.push_back(&sprite);
        }
    }
    return found;
}

// Off Windows the caption font is missing: the icons' symbols stand in, in the same buttons and
// areas, as large as the glyphs and in the colour the glyph would have had, hover included.
TEST_F(ControlsTest, WithoutTheCaptionFontTheButtonsDrawTheIcons) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}), std::make_unique<CaptionFontText>(false));
    EXPECT_FALSE(glyph_color(window(), kMinimizeGlyph)) << "no missing-glyph box";
    EXPECT_FALSE(glyph_color(window(), kCloseGlyph));
    std::vector<const ui::MonochromeSprite*> icons = svg_sprites(window());
    // Stops the test here if the count is wrong, because the lines below index both entries: 0 is
    // Minimize and 1 is Close.
    ASSERT_EQ(icons.size(), 2u);
    const ui::Bounds close = bounds("Close");
    EXPECT_EQ(close.size, (ui::Size{46, 40}));
    EXPECT_EQ(icons[1]->bounds.size, (ui::Size{16, 16}));
    EXPECT_EQ(center(icons[1]->bounds), center(close));
    EXPECT_EQ(icons[1]->color, theme().text());
    // Different svg keys show that each button got its own symbol.
    EXPECT_NE(std::get<ui::SvgSpriteKey>(icons[0]->key).svg, std::get<ui::SvgSpriteKey>(icons[1]->key).svg);
    EXPECT_EQ(area("Minimize"), ui::WindowControlArea::Minimize);
    EXPECT_EQ(area("Close"), ui::WindowControlArea::Close);
    // The hover colour appears only in the next scene, so the move is followed by a draw and a new
    // search for the sprites.
    t->native().mouse_move(center(close));
    t->draw();
    icons = svg_sprites(window());
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[1]->color, ui::white());
}

TEST_F(ControlsTest, WithTheCaptionFontTheButtonsDrawItsGlyphs) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}), std::make_unique<CaptionFontText>(true));
    EXPECT_EQ(glyph_color(window(), kMinimizeGlyph), theme().text());
    EXPECT_EQ(glyph_color(window(), kCloseGlyph), theme().text());
    // The icons only stand in for the glyphs, so a button must not draw both.
    EXPECT_TRUE(svg_sprites(window()).empty());
}

TEST_F(ControlsTest, MaximisedWindowShowsRestore) {
    open(Controls({WindowControl::Maximize}));
    EXPECT_TRUE(glyph_color(window(), kMaximizeGlyph));
    t->native().set_maximized(true);
    t->draw();
    // The element id follows the label, so maximising makes the old id disappear and a new one
    // turn up for the same button.
    EXPECT_FALSE(window().element_bounds(ui::ElementId("Maximize")));
    EXPECT_TRUE(window().element_bounds(ui::ElementId("Restore")));
    EXPECT_TRUE(glyph_color(window(), kRestoreGlyph));
    EXPECT_NE(window().accessibility_tree().find(ui::AccessibilityRole::Button, "Restore"), nullptr);
    // The label changes but the area does not: maximising and restoring share the Maximize area.
    EXPECT_EQ(area("Restore"), ui::WindowControlArea::Maximize);
}

TEST_F(ControlsTest, MaximizeOfAFixedSizeWindowIsDimmedWithoutHoverOrArea) {
    Controls c({WindowControl::Maximize, WindowControl::Close});
    c.options.is_resizable = false;
    open(c);
    // A control that cannot be used keeps its place and is drawn in the faint text colour at half
    // opacity.
    EXPECT_EQ(glyph_color(window(), kMaximizeGlyph), theme().text_faint().opacity(0.5f));
    EXPECT_EQ(area("Maximize"), std::nullopt);
    // Hovering must change neither the glyph's colour nor add a background behind the button, as
    // both would suggest that it can be clicked.
    t->native().mouse_move(center(bounds("Maximize")));
    t->draw();
    EXPECT_EQ(glyph_color(window(), kMaximizeGlyph), theme().text_faint().opacity(0.5f));
    EXPECT_EQ(testing::quad_at(window(), bounds("Maximize")), std::nullopt);
}

TEST_F(ControlsTest, MinimizeOfAWindowThatCannotMinimiseIsDimmed) {
    Controls c({WindowControl::Minimize});
    // Each control follows its own option: Minimize looks at is_minimizable, Maximize at
    // is_resizable.
    c.options.is_minimizable = false;
    open(c);
    EXPECT_EQ(glyph_color(window(), kMinimizeGlyph), theme().text_faint().opacity(0.5f));
    EXPECT_EQ(area("Minimize"), std::nullopt);
}

TEST_F(ControlsTest, InactiveWindowGlyphsAreFaintUntilHovered) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}));
    t->native().set_active(false);
    t->draw();
    // An inactive window uses the faint colour at full strength. Only a disabled control gets the
    // extra 0.5 opacity, so the two states stay distinct.
    EXPECT_EQ(glyph_color(window(), kMinimizeGlyph), theme().text_faint());
    EXPECT_EQ(glyph_color(window(), kCloseGlyph), theme().text_faint());
    t->native().mouse_move(center(bounds("Minimize")));
    t->draw();
    EXPECT_EQ(glyph_color(window(), kMinimizeGlyph), theme().text());
    const ui::Hsla text = theme().text();
    // The hover background is the text colour at 6 % opacity, so it follows the theme.
    EXPECT_EQ(testing::quad_at(window(), bounds("Minimize")), text.opacity(0.06f));
    t->native().mouse_move(center(bounds("Close")));
    t->draw();
    EXPECT_EQ(glyph_color(window(), kCloseGlyph), ui::white());
    // Close has a fixed red of its own with a white glyph. The hue is a fraction of the full
    // circle: 5 degrees is 5 / 360, about 0.014.
    EXPECT_EQ(testing::quad_at(window(), bounds("Close")), ui::hsla(5.0f / 360.0f, 0.75f, 0.44f, 1.0f));
}

TEST_F(ControlsTest, UnsupportedControlsAreLeftOut) {
    open(Controls({WindowControl::Minimize, WindowControl::Maximize, WindowControl::Close}));
    // These flags say what the window supports at all. A control that is not supported disappears,
    // unlike one that the window's options rule out, which stays and is dimmed.
    t->native().set_window_controls({.fullscreen = false, .maximize = false, .minimize = false});
    t->refresh();
    EXPECT_FALSE(window().element_bounds(ui::ElementId("Minimize")));
    EXPECT_FALSE(window().element_bounds(ui::ElementId("Maximize")));
    EXPECT_TRUE(window().element_bounds(ui::ElementId("Close")));
}

TEST_F(ControlsTest, InertGlyphButtonsMarkNoArea) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}, ChromeStyle::Windows, true));
    // Without an area the framework has nothing to act on, so this is what makes a glyph button
    // inert.
    EXPECT_EQ(area("Minimize"), std::nullopt);
    EXPECT_EQ(area("Close"), std::nullopt);
}

// The framework's window input acts on a completed click in a caption area.
TEST_F(ControlsTest, ClicksInCaptionAreasActOnTheWindow) {
    open(Controls({WindowControl::Minimize, WindowControl::Maximize, WindowControl::Close}));
    using Kind = ui::WindowOperation::Kind;
    auto kinds = [&] {
        std::vector<Kind> seen;
        for (const auto& op : t->native().operations()) {
            seen.push_back(op.kind);
        }
        return seen;
    };
    t->native().clear_operations();
    t->click("Minimize");
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Minimize});
    t->native().set_active(true);
    t->native().clear_operations();
    t->click("Maximize");
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Zoom});
    // The id has to be read before the click on Close. Afterwards the window is gone, and only a
    // lookup by id can show that.
    const ui::WindowId id = window().id();
    // The Zoom above left the window maximised, so the same button now answers to Restore.
    t->click("Restore");
    t->click("Close");
    EXPECT_EQ(t->app().find_window(id), nullptr);
}

TEST_F(ControlsTest, LinuxCloseClosesTheWindowWithoutOnClose) {
    open(Controls({WindowControl::Close}, ChromeStyle::Linux));
    // The icon buttons are 24 px squares and do not fill the row's 40 px height as the glyph
    // buttons do.
    EXPECT_EQ(bounds("Close").size, (ui::Size{24, 24}));
    const ui::WindowId id = window().id();
    t->click("Close");
    // The button stops the press, so the row's listener has not seen it.
    EXPECT_EQ(parent_presses, 0);
    EXPECT_EQ(t->app().find_window(id), nullptr);
}

TEST_F(ControlsTest, LinuxCloseRunsOnlyOnClose) {
    int closes = 0;
    open(Controls({WindowControl::Close}, ChromeStyle::Linux, false,
                  window_callback([&](ui::Window&, ui::App&) { ++closes; })));
    const ui::WindowId id = window().id();
    t->click("Close");
    EXPECT_EQ(closes, 1);
    // The callback replaces the closing and is not run in addition to it. The window stays open
    // unless the callback closes it.
    EXPECT_NE(t->app().find_window(id), nullptr);
}

TEST_F(ControlsTest, LinuxMinimizeAndZoom) {
    open(Controls({WindowControl::Minimize, WindowControl::Maximize}, ChromeStyle::Linux));
    using Kind = ui::WindowOperation::Kind;
    t->native().clear_operations();
    t->click("Maximize");
    t->click("Restore");
    t->click("Minimize");
    std::vector<Kind> seen;
    for (const auto& op : t->native().operations()) {
        seen.push_back(op.kind);
    }
    // Maximize and Restore both ask for Zoom, which toggles, so two clicks record two of them.
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Zoom, Kind::Zoom, Kind::Minimize}));
    EXPECT_EQ(parent_presses, 0);
}

TEST_F(ControlsTest, InertLinuxButtonsOnlyStopTheEvent) {
    int closes = 0;
    open(Controls({WindowControl::Minimize, WindowControl::Close}, ChromeStyle::Linux, true,
                  window_callback([&](ui::Window&, ui::App&) { ++closes; })));
    t->native().clear_operations();
    t->click("Minimize");
    t->click("Close");
    EXPECT_TRUE(t->native().operations().empty());
    EXPECT_EQ(closes, 0);
    // An inert button does nothing with the click but still swallows it. Otherwise the press would
    // reach the row behind it.
    EXPECT_EQ(parent_presses, 0);
}

TEST_F(ControlsTest, MacDrawsAnEmptyGroup) {
    open(Controls({WindowControl::Minimize, WindowControl::Close}, ChromeStyle::Mac));
    // The group's element is laid out even though it has no buttons, so its id can still be looked
    // up.
    EXPECT_TRUE(window().element_bounds(ui::ElementId("group")));
    EXPECT_FALSE(window().element_bounds(ui::ElementId("Close")));
}

TEST(CaptionGlyphFont, ByBuildNumber) {
    struct Case {
        std::optional<std::uint32_t> build;
        std::string_view font;
    };
    // The change falls between 21999 and 22000, so both sides of the limit are listed. An unknown
    // build gets the MDL2 font.
    const Case cases[] = {
        {21999, "Segoe MDL2 Assets"},
        {22000, "Segoe Fluent Icons"},
        {26100, "Segoe Fluent Icons"},
        {std::nullopt, "Segoe MDL2 Assets"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caption_glyph_font_for(c.build), c.font) << c.build.value_or(0);
    }
}

TEST(CaptionGlyphFont, AskedOncePerProcess) {
    ui::testing::HeadlessApp h;
    h.platform.set_os_build_number(22000);
    const std::string& first = caption_glyph_font(h.platform);
    // The count may be 0 here: if something earlier in the process has already asked for the font,
    // the stored answer is returned and the build number set above is not read.
    const std::size_t asks = h.platform.os_build_number_asks();
    EXPECT_LE(asks, 1u);
    // Comparing addresses shows that both calls return the same stored string and not two equal
    // ones.
    EXPECT_EQ(&caption_glyph_font(h.platform), &first);
    EXPECT_EQ(h.platform.os_build_number_asks(), asks);
}

TEST(WindowControlLook, LabelsGlyphsAndIcons) {
    struct Case {
        WindowControl control;
        bool maximized;
        std::string_view label, glyph, icon;
        float size;
    };
    // The glyphs are the UTF-8 bytes of the code points at the top: U+E921 becomes EE A4 A1 and
    // U+E8BB becomes EE A2 BB. Close is listed with both values of maximized, because only
    // Maximize may change with it.
    const Case cases[] = {
        {WindowControl::Minimize, false, "Minimize", "\xEE\xA4\xA1", "i-lucide-minus", 12},
        {WindowControl::Maximize, false, "Maximize", "\xEE\xA4\xA2", "i-lucide-square", 12},
        {WindowControl::Maximize, true, "Restore", "\xEE\xA4\xA3", "i-lucide-copy", 12},
        {WindowControl::Close, false, "Close", "\xEE\xA2\xBB", "i-lucide-x", 14},
        {WindowControl::Close, true, "Close", "\xEE\xA2\xBB", "i-lucide-x", 14},
    };
    for (const Case& c : cases) {
        const WindowControlLook look = window_control_look(c.control, c.maximized);
        EXPECT_EQ(look.label, c.label);
        EXPECT_EQ(look.glyph, c.glyph) << c.label;
        EXPECT_EQ(look.icon, c.icon) << c.label;
        EXPECT_EQ(look.icon_size, c.size) << c.label;
    }
}

}  // namespace
}  // namespace vemo_ui::components::window
