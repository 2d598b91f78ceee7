/*
 * Sends pointer events to the close button in a headless window and checks its hover and press
 * state, colours, size, accessible name and click routing. ButtonHarness draws after each pointer
 * step, so a case reads the frame that follows the event. Pointer state carries over from one step
 * to the next, which makes the order of steps within a case part of what it tests. The colour
 * rules need no window: close_button_colors gives the table for a role and variant, and
 * close_button_look picks from it for a given PointerState.
 */
#include "vemo_ui/src/components/feedback/close_button.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace vemo_ui::components::feedback {
namespace {

// Passed in as the caller's own colours, so a result that matches one of these came from the
// record and not from the theme's table.
const ui::Hsla kCallerIcon = ui::hsla(0.5f, 0.5f, 0.5f, 0.8f);
const ui::Hsla kCallerBackground = ui::hsla(0.1f, 0.6f, 0.4f, 1);

// A window drawing the close button `make()` builds at (20, 20) inside a clickable parent, and a
// probe of the button's pointer state (read through the same key the button uses).
struct ButtonHarness {
    std::function<CloseButton()> make;
    // Filled while rendering, because the keyed state can be reached only from inside the
    // element's id scope. state() reads it unchecked and so needs a frame to have been drawn.
    std::optional<ui::Entity<PointerState>> pointer;
    int parent_clicks = 0;
    // Declared last on purpose: its render closure uses the members above through `this`, and
    // members are built in declaration order, so they exist before it can draw.
    ui::testing::ElementHarness harness;

    // The closure captures `this`, so a harness has to stay where it was built; moving or copying
    // it would leave the closure pointing at the old object.
    explicit ButtonHarness(std::function<CloseButton()> build)
        : make(std::move(build)),
          harness([this](ui::Window& window, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
              CloseButton record = make();
              const ui::ElementId parent("parent");
              // The nested ids repeat the path at which the button sits, under "parent" and then
              // its own id. With another path the lookup would reach a separate state that the
              // button's events do not touch.
              pointer = window.with_element_id(&parent, [&] {
                  return window.with_element_id(&record.id, [&] {
                      return window.use_keyed_state<PointerState>(
                          "pointer", cx.app(), [](ui::Window&, ui::App&) { return PointerState{}; });
                  });
              });
              return ui::div().p(ui::px(20)).child(
                  ui::div()
                      .id("parent")
                      .flex()
                      .on_click([this](const ui::ClickEvent&, ui::Window&, ui::App&) { ++parent_clicks; })
                      .child(std::move(record)));
          }) {
        // The registry is set up on the harness's app, which exists only once the harness is
        // built. The refresh then draws again with the icons available.
        icon::init_icon_registry(harness.app());
        harness.refresh();
    }

    ui::App& app() { return harness.app(); }
    ui::HeadlessWindow& native() { return harness.native(); }
    PointerState state() { return pointer->read(app()); }
    std::shared_ptr<const theme::Theme> theme() { return theme::theme(app()); }
    ui::Bounds bounds() { return *harness.window().element_bounds(ui::ElementId("close")); }
    ui::Point centre() { return bounds().center(); }
    // A point well outside the button: the largest one drawn here is 40 px wide and high at (20,
    // 20), so it ends at 60 on both axes.
    ui::Point away() { return {300, 250}; }
    // The icon's sprite: its colour and bounds.
    const ui::MonochromeSprite* icon() {
        // Gives the first sprite made from an SVG, or null if there is none. The pointer leads
        // into the current scene, so callers ask again after each draw.
        for (const ui::MonochromeSprite& sprite : harness.scene().monochrome_sprites()) {
            if (std::holds_alternative<ui::SvgSpriteKey>(sprite.key)) {
                return &sprite;
            }
        }
        return nullptr;
    }
    // The draw belongs to the step: without it the icon colour read next would be that of the
    // frame before the event.
    void move(ui::Point at) {
        native().mouse_move(at);
        harness.draw();
    }
    void down(ui::Point at, ui::MouseButton button = ui::MouseButton::Left) {
        native().mouse_down(at, button);
        harness.draw();
    }
    void up(ui::Point at, ui::MouseButton button = ui::MouseButton::Left) {
        native().mouse_up(at, button);
        harness.draw();
    }
};

TEST(CloseButton, ANewRecordIsANeutralLinkButtonWithATwentyPixelCross) {
    ButtonHarness button([] { return CloseButton{}; });
    const auto current = button.theme();
    EXPECT_EQ(button.bounds().size, (ui::Size{20, 20})) << "no padding around the 20 px icon";
    const ui::MonochromeSprite* icon = button.icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->bounds.size, (ui::Size{20, 20}));
    EXPECT_EQ(icon->color, current->text_soft());
    // Looks for any visible quad that overlaps the button, since a resting link button should add
    // none. Quads with zero alpha are let through.
    for (const ui::Quad& quad : button.harness.scene().quads()) {
        EXPECT_FALSE(quad.bounds.intersects(button.bounds()) && quad.background.a > 0)
            << "a transparent background paints nothing";
    }
    button.move(button.centre());
    EXPECT_TRUE(button.state().hovered);
    // Hovering alone, with no press, is enough to change the icon from the soft text colour to the
    // normal one.
    EXPECT_EQ(button.icon()->color, current->text()) << "active";
    // The theme's radius, seen on a solid one.
    ButtonHarness solid([] {
        CloseButton record;
        record.variant = Variant::Solid;
        return record;
    });
    const ui::Quad* box = nullptr;
    for (const ui::Quad& quad : solid.harness.scene().quads()) {
        // The record keeps its neutral colour, whose solid resting background is the inverse one,
        // so that fill picks out the button's box.
        if (quad.background == current->background_inverse()) {
            box = &quad;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->corner_radii.top_left, current->radius_px);
    EXPECT_EQ(box->corner_radii.bottom_right, current->radius_px);
}

TEST(CloseButton, PressingThenLeavingClearsBothFlagsBeforeTheRelease) {
    ButtonHarness button([] { return CloseButton{}; });
    const auto current = button.theme();
    button.move(button.centre());
    button.down(button.centre());
    EXPECT_TRUE(button.state().pressed);
    // The left button is still held here. Leaving clears the press along with the hover, so the
    // button does not go on looking pressed until a release that happens somewhere else.
    button.move(button.away());
    EXPECT_FALSE(button.state().hovered);
    EXPECT_FALSE(button.state().pressed);
    EXPECT_EQ(button.icon()->color, current->text_soft()) << "resting colours before the release";
    button.up(button.away());
    EXPECT_FALSE(button.state().hovered);
    EXPECT_FALSE(button.state().pressed);
    // A release over the button clears the press; the hover stays.
    button.move(button.centre());
    button.down(button.centre());
    button.up(button.centre());
    EXPECT_TRUE(button.state().hovered);
    EXPECT_FALSE(button.state().pressed);
}

TEST(CloseButton, RightAndMiddleButtonsAndReleasesElsewhereChangeNothing) {
    ButtonHarness button([] { return CloseButton{}; });
    button.move(button.centre());
    // The pointer already rests on the button, so a press that fails to register is due to which
    // mouse button was used and not to a missed target.
    for (ui::MouseButton other : {ui::MouseButton::Right, ui::MouseButton::Middle}) {
        button.down(button.centre(), other);
        EXPECT_FALSE(button.state().pressed);
        button.up(button.centre(), other);
    }
    // A left release that began elsewhere changes nothing either.
    button.move(button.away());
    button.down(button.away());
    button.move(button.centre());
    // The state is taken after the held button was dragged in, and the release is compared with it
    // rather than with false: the case fixes what the release does, not what dragging in does.
    const PointerState before = button.state();
    button.up(button.away());
    EXPECT_EQ(button.state().pressed, before.pressed);
}

TEST(CloseButton, ColourRulesForTheCallersIconColourAndActiveBackground) {
    theme::Theme current = theme::resolve_theme(theme::default_theme_config(), false);
    const PointerState resting{};
    // The flags are hovered, then pressed. This one is only hovered; the pressed-only state
    // further down must give the caller's background as well, so either flag alone makes the
    // button active.
    const PointerState active{true, false};
    for (Variant variant : {Variant::Solid, Variant::Outline, Variant::Soft, Variant::Subtle, Variant::Ghost,
                            Variant::Link}) {
        for (ColorRole role : {ColorRole::Primary, ColorRole::Neutral, ColorRole::Error}) {
            CloseButton record;
            record.variant = variant;
            record.color = role;
            // The caller's icon colour holds at rest. When active, a link button shows it at 0.75
            // opacity, while the other variants switch to the table's active icon colour.
            record.icon_color = kCallerIcon;
            const CloseButtonColors colors = close_button_colors(current, role, variant);
            const int v = static_cast<int>(variant);
            EXPECT_EQ(close_button_look(record, colors, resting).icon, kCallerIcon) << v;
            if (variant == Variant::Link) {
                EXPECT_EQ(close_button_look(record, colors, active).icon, kCallerIcon.opacity(0.75f)) << v;
            } else {
                EXPECT_EQ(close_button_look(record, colors, active).icon, colors.active.icon) << v;
            }
            EXPECT_EQ(close_button_look(record, colors, active).background, colors.active.background) << v;
            // Set only now, so the checks above see a record without it. From here on the active
            // background is the caller's, and the resting one still comes from the table.
            record.active_background = kCallerBackground;
            EXPECT_EQ(close_button_look(record, colors, active).background, kCallerBackground) << v;
            EXPECT_EQ(close_button_look(record, colors, PointerState{false, true}).background, kCallerBackground)
                << v;
            EXPECT_EQ(close_button_look(record, colors, resting).background, colors.resting.background) << v;
            // With the caller's active background in place, the icon of these variants keeps the
            // caller's colour instead of taking the table's, which was chosen to go with the
            // table's background.
            if (variant != Variant::Link) {
                EXPECT_EQ(close_button_look(record, colors, active).icon, kCallerIcon) << v;
            }
        }
    }
}

TEST(CloseButton, TheColourTablesForARoleAndForNeutral) {
    const theme::Theme t = theme::resolve_theme(theme::default_theme_config(), false);
    const ui::Hsla c = t.error();
    // For a role, the rows compared here are the role's one colour at different opacities.
    const auto role = [&](Variant variant) { return close_button_colors(t, ColorRole::Error, variant); };
    EXPECT_EQ(role(Variant::Solid).active.background, c.opacity(0.75f));
    EXPECT_EQ(role(Variant::Outline).resting.border, c.opacity(0.5f));
    EXPECT_EQ(role(Variant::Outline).active.border, c);
    EXPECT_EQ(role(Variant::Subtle).resting.border, c.opacity(0.25f));
    EXPECT_EQ(role(Variant::Soft).active.background, c.opacity(0.15f));
    EXPECT_EQ(role(Variant::Ghost).active.background, c.opacity(0.1f));
    EXPECT_EQ(role(Variant::Link).active.icon, c.opacity(0.75f));
    // The border is optional: a soft button has none at all, rather than a transparent one.
    EXPECT_FALSE(role(Variant::Soft).resting.border.has_value());
    // Neutral is compared with the theme's background and text tokens, so its rows do not follow
    // from the role's opacities above and need checks of their own.
    const auto neutral = [&](Variant variant) { return close_button_colors(t, ColorRole::Neutral, variant); };
    EXPECT_EQ(neutral(Variant::Solid).active.background, t.background_inverse().opacity(0.9f));
    EXPECT_EQ(neutral(Variant::Outline).resting.background, t.background());
    EXPECT_EQ(neutral(Variant::Subtle).active.background, t.background_emphasis().opacity(0.75f));
    EXPECT_EQ(neutral(Variant::Ghost).active.icon, t.text_strong());
    EXPECT_EQ(neutral(Variant::Link).resting.icon, t.text_soft());
    EXPECT_EQ(neutral(Variant::Link).active.icon, t.text());
}

TEST(CloseButton, SizeFourWithoutCompactIsAFortyPixelBoxAroundATwentyFourPixelIcon) {
    ButtonHarness button([] {
        CloseButton record;
        record.size = 4;
        record.compact = false;
        return record;
    });
    EXPECT_EQ(button.bounds().size, (ui::Size{40, 40}));
    ASSERT_NE(button.icon(), nullptr);
    EXPECT_EQ(button.icon()->bounds.size, (ui::Size{24, 24}));
    // The padding is equal on both sides: (40 - 24) / 2 = 8. The compact button in the first case
    // has none.
    EXPECT_EQ(button.icon()->bounds.origin.x - button.bounds().origin.x, 8);
}

TEST(CloseButton, TheNodeIsAButtonLabelledCloseOrByTheCallerAndTakesNoFocus) {
    struct Case {
        SharedText label;
        std::string_view key;
        std::string expected;
    };
    // A given label wins over the key and is used word for word, even when it reads like a key.
    // With no label the key is translated, and a key that has no translation is shown as it
    // stands.
    const Case cases[] = {
        {nullptr, "alert.close", "Close"},
        {std::make_shared<const std::string>("alert.close"), "toast.close", "alert.close"},  // not translated
        {nullptr, "no.such.key", "no.such.key"},
    };
    for (const Case& c : cases) {
        ButtonHarness button([&] {
            CloseButton record;
            record.label = c.label;
            record.label_key = c.key;
            return record;
        });
        const ui::AccessibilityNode* node =
            button.harness.window().accessibility_tree().find(ui::AccessibilityRole::Button);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->properties.name, c.expected);
        // Nothing may hold focus after this step: the button can be clicked but is skipped when
        // moving by keyboard.
        button.harness.window().focus_next();
        EXPECT_FALSE(button.harness.window().focused().has_value()) << "no tab stop";
    }
}

TEST(CloseButton, AClickCallsTheHandlerAndDoesNotReachTheParent) {
    // Declared before the harness, since the click handler writes to it by reference.
    int clicks = 0;
    ButtonHarness button([&] {
        CloseButton record;
        record.on_click = std::make_shared<const CloseButton::ClickHandler>(
            [&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; });
        return record;
    });
    button.harness.click(ui::ElementId("close"));
    EXPECT_EQ(clicks, 1);
    // With a handler set, the click ends at the button; the parent's own handler must not run as
    // well.
    EXPECT_EQ(button.parent_clicks, 0);
    // Without a handler the click is the parent's.
    ButtonHarness plain([] { return CloseButton{}; });
    plain.harness.click(ui::ElementId("close"));
    EXPECT_EQ(plain.parent_clicks, 1);
}

}  // namespace
}  // namespace vemo_ui::components::feedback
