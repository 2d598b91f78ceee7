// The title bar: its control groups and paddings by style, its drag area, and the listeners of the
// styles that move the window themselves.

#include "vemo_ui/src/components/window/title_bar.hpp"

#include <gtest/gtest.h>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/window/tests/chrome_test_support.hpp"

namespace vemo_ui::components::window {
namespace {

using testing::center;
using ui::testing::ElementHarness;
using Kind = ui::WindowOperation::Kind;
using Button = ui::WindowButtonLayout::Button;

// Renders a TitleBar in a test window 400 px wide and checks where it puts its control groups and
// which window operations it asks for. Bar carries the inputs of one case; open() copies them into
// the render callback, sets the desktop's button layout and the full screen state, then renders
// again so that bounds are read from the final state. The tests feed raw mouse events to the
// native test window and compare the operations it recorded. That record grows until it is
// cleared, so a test that counts operations clears it after open() and before its input.
constexpr float kWidth = 400;

// The constructor takes the style and the controls, which vary most; inert and options are set on
// the object afterwards by the few tests that need them.
struct Bar {
    explicit Bar(ChromeStyle style = ChromeStyle::Windows,
                 std::vector<WindowControl> shown = {WindowControl::Minimize, WindowControl::Maximize,
                                                     WindowControl::Close})
        : chrome(style), controls(std::move(shown)) {}
    ChromeStyle chrome;
    std::vector<WindowControl> controls;
    bool inert = false;
    ui::WindowOptions options;
};

struct TitleBarTest : ::testing::Test {
    std::unique_ptr<ElementHarness> t;

    // The callback holds its own copy of b, so it can run again after open() has returned. The
    // layout and the full screen state can be set only once the harness exists, so the refresh at
    // the end is what lets the bar render with them. A layout of nullopt stands for a desktop that
    // gives none.
    void open(Bar b, std::optional<ui::WindowButtonLayout> layout = std::nullopt, bool fullscreen = false) {
        t = std::make_unique<ElementHarness>(
            [b](ui::Window&, ui::App&) -> ui::AnyElement {
                TitleBar bar("bar");
                bar.chrome = b.chrome;
                bar.controls = b.controls;
                bar.inert = b.inert;
                // One probe only reacts to hovering, the other takes clicks.
                bar.start.push_back(
                    ui::div().id("start-probe").w(ui::px(10)).h(ui::px(10)).hover([](ui::StyleRefinement& s) {
                        s.opacity = 0.9f;
                    }));
                // The handler does nothing. Having one is enough to make the element take presses,
                // and that is what cuts it out of the drag area.
                bar.end.push_back(ui::div()
                                      .id("end-probe")
                                      .w(ui::px(10))
                                      .h(ui::px(10))
                                      .on_click([](const ui::ClickEvent&, ui::Window&, ui::App&) {}));
                return ui::div().w(ui::px(kWidth)).flex_col().child(std::move(bar));
            },
            ui::Size{kWidth, 200}, b.options);
        t->h.platform.set_window_button_layout(layout);
        t->native().set_fullscreen(fullscreen);
        t->refresh();
    }
    ui::Window& window() { return t->window(); }
    std::optional<ui::Bounds> bounds(const ui::ElementId& id) { return window().element_bounds(id); }
    // Assigns buttons to a group by position: a button counts when its left edge lies within the
    // group's width, the right end excluded. The labels come back in the order of the fixed list
    // below, not in screen order, so the expectations say nothing about the order inside a group.
    // A group that was not drawn gives an empty list.
    std::vector<std::string> buttons(const char* group) {
        std::vector<std::string> labels;
        const auto box = bounds(group);
        if (!box) {
            return labels;
        }
        for (const char* label : {"Minimize", "Maximize", "Close"}) {
            const auto button = bounds(label);
            if (button && button->origin.x >= box->origin.x &&
                button->origin.x < box->origin.x + box->size.width) {
                labels.push_back(label);
            }
        }
        return labels;
    }
    // The bar begins at x 0, so the left edge of the first probe is the padding itself. This holds
    // only while no control group stands before the probe.
    float left_padding() { return bounds("start-probe")->origin.x; }
    // Measures from the outermost item on the right, which is the control group if there is one
    // and the end probe otherwise. A probe that ends at x 388 gives 400 - 388 = 12.
    float right_padding() {
        const auto right = bounds("window-controls-right");
        const ui::Bounds last = right ? *right : *bounds("end-probe");
        return kWidth - (last.origin.x + last.size.width);
    }
    // The middle of the 400 by 40 bar, on the bare stretch between the probes and the buttons.
    ui::Point bar_point() { return {200, 20}; }
    // Keeps only the kinds, in the order recorded, so that a test can compare a whole sequence and
    // also notice an operation too many.
    std::vector<Kind> operations() {
        std::vector<Kind> kinds;
        for (const auto& op : t->native().operations()) {
            kinds.push_back(op.kind);
        }
        return kinds;
    }
};

TEST_F(TitleBarTest, GroupsAndPaddingsByStyle) {
    // Splits the buttons over both sides, so a bar that ignored the layout and put everything on
    // the right would fail.
    const ui::WindowButtonLayout gnome{{Button::Close}, {Button::Minimize, Button::Maximize}};
    struct Case {
        const char* what;
        Bar bar;
        std::optional<ui::WindowButtonLayout> layout;
        bool fullscreen;
        std::vector<std::string> left, right;
        // A negative left_padding means that the case does not check it: with a group on the left,
        // the probe's position includes the group's width.
        float left_padding, right_padding;
    };
    // Leaves out Maximize although the layout above names it, so the bar has to show only the
    // buttons that are in both lists.
    const std::vector<WindowControl> min_close = {WindowControl::Minimize, WindowControl::Close};
    // Controls at the right edge take the padding's place: 0 with a group there, 12 without one.
    // Full screen removes the Windows buttons, so 0 becomes 12, while on Mac it takes the left
    // padding from 72 to 0 and leaves the right one alone.
    const Case cases[] = {
        {"windows", Bar(), std::nullopt, false, {}, {"Minimize", "Maximize", "Close"}, 12, 0},
        {"windows, minimise and close",
         Bar(ChromeStyle::Windows, min_close),
         std::nullopt,
         false,
         {},
         {"Minimize", "Close"},
         12,
         0},
        {"windows, full screen", Bar(), std::nullopt, true, {}, {}, 12, 12},
        {"windows, no controls",
         Bar(ChromeStyle::Windows, std::vector<WindowControl>{}),
         std::nullopt,
         false,
         {},
         {},
         12,
         12},
        {"linux, the desktop's layout",
         Bar(ChromeStyle::Linux),
         gnome,
         false,
         {"Close"},
         {"Minimize", "Maximize"},
         -1,
         0},
        {"linux, layout filtered",
         Bar(ChromeStyle::Linux, min_close),
         gnome,
         false,
         {"Close"},
         {"Minimize"},
         -1,
         0},
        {"linux, no layout",
         Bar(ChromeStyle::Linux, min_close),
         std::nullopt,
         false,
         {},
         {"Minimize", "Close"},
         12,
         0},
        {"mac", Bar(ChromeStyle::Mac), std::nullopt, false, {}, {}, 72, 12},
        {"mac, full screen", Bar(ChromeStyle::Mac), std::nullopt, true, {}, {}, 0, 12},
    };
    for (const Case& c : cases) {
        open(c.bar, c.layout, c.fullscreen);
        EXPECT_EQ(buttons("window-controls-left"), c.left) << c.what;
        EXPECT_EQ(buttons("window-controls-right"), c.right) << c.what;
        // buttons() returns an empty list for an empty group as well as for one that was not
        // drawn. Asking for the bounds tells them apart: a group without buttons must not be laid
        // out at all.
        EXPECT_EQ(bounds("window-controls-left").has_value(), !c.left.empty()) << c.what;
        EXPECT_EQ(bounds("window-controls-right").has_value(), !c.right.empty()) << c.what;
        if (c.left_padding >= 0) {
            EXPECT_EQ(left_padding(), c.left_padding) << c.what;
        }
        EXPECT_EQ(right_padding(), c.right_padding) << c.what;
        // The size must not depend on the style, the controls or full screen.
        EXPECT_EQ(bounds("bar")->size, (ui::Size{kWidth, 40})) << c.what;
    }
}

TEST_F(TitleBarTest, WindowsBarIsTheDragAreaAroundItsCaptionButtons) {
    open(Bar());
    EXPECT_EQ(t->native().window_control_area_at(bar_point()), ui::WindowControlArea::Drag);
    // The button lies inside the bar, so its own area has to win over the bar's Drag.
    EXPECT_EQ(t->native().window_control_area_at(center(*bounds("Close"))), ui::WindowControlArea::Close);
    EXPECT_NE(window().accessibility_tree().find(ui::AccessibilityRole::TitleBar), nullptr);
    // The platform moves the window: the bar itself starts nothing.
    t->native().clear_operations();
    t->native().mouse_down(bar_point());
    t->native().mouse_move({210, 20});
    t->native().mouse_up({210, 20});
    EXPECT_TRUE(operations().empty());
}

// The platform answers "draggable" for the drag area: over anything in the bar that takes presses
// itself it must hear "nothing", or a press there would move the window instead of clicking.
TEST_F(TitleBarTest, ElementsThatTakePressesAreNoPartOfTheDragArea) {
    for (ChromeStyle chrome : {ChromeStyle::Windows, ChromeStyle::Linux}) {
        // Both styles run through the same lines, so the trace tells which one failed.
        SCOPED_TRACE(static_cast<int>(chrome));
        open(Bar{chrome});
        const auto area_at = [&](const char* id) {
            return t->native().window_control_area_at(center(*bounds(id)));
        };
        EXPECT_EQ(t->native().window_control_area_at(bar_point()), ui::WindowControlArea::Drag);
        // A hover style alone does not take presses, so the bar stays draggable across this probe.
        EXPECT_EQ(area_at("start-probe"), ui::WindowControlArea::Drag);
        EXPECT_EQ(area_at("end-probe"), std::nullopt);
        if (chrome == ChromeStyle::Linux) {
            // The Linux buttons handle their clicks themselves and so report no area. The Windows
            // ones leave the click to the caption area, which is why Close answers with its own
            // area below.
            EXPECT_EQ(area_at("Minimize"), std::nullopt);
            EXPECT_EQ(area_at("Close"), std::nullopt);
        } else {
            EXPECT_EQ(area_at("Close"), ui::WindowControlArea::Close);
        }
    }
}

TEST_F(TitleBarTest, InertBarIsNoDragArea) {
    for (ChromeStyle chrome : {ChromeStyle::Windows, ChromeStyle::Linux, ChromeStyle::Mac}) {
        Bar b{chrome};
        b.inert = true;
        open(b);
        EXPECT_EQ(t->native().window_control_area_at(bar_point()), std::nullopt);
        // Client decorations and a window menu are the conditions for showing the menu on a right
        // press. With both met, the silence below can only come from the bar being inert.
        t->native().set_decorations({ui::WindowDecorations::Client, {}});
        t->native().set_window_controls({.window_menu = true});
        t->refresh();
        t->native().clear_operations();
        // Goes through the three gestures in turn: press and move, double press, and right press.
        t->native().mouse_down(bar_point());
        t->native().mouse_move({210, 20});
        t->native().mouse_up({210, 20});
        t->native().click(bar_point());
        t->native().click(bar_point());
        t->native().mouse_down(bar_point(), ui::MouseButton::Right);
        EXPECT_TRUE(operations().empty()) << static_cast<int>(chrome);
    }
}

TEST_F(TitleBarTest, PressThenMoveStartsOneMove) {
    open(Bar(ChromeStyle::Linux));
    t->native().clear_operations();
    t->native().mouse_down(bar_point());
    // Two moves follow one press, yet only one StartMove may come out, so the first move has to
    // use up the press.
    t->native().mouse_move({205, 20});
    t->native().mouse_move({210, 20});
    EXPECT_EQ(operations(), std::vector<Kind>{Kind::StartMove});
    t->native().mouse_up({210, 20});

    // Far from the first press, so that this one is not counted as its second.
    t->native().clear_operations();
    t->native().mouse_down({60, 20});
    t->native().mouse_up({60, 20});
    // The button is already up when the pointer moves, so the earlier press must no longer count.
    t->native().mouse_move({65, 20});
    EXPECT_TRUE(operations().empty());
}

TEST_F(TitleBarTest, DoublePressZoomsOnlyAResizableWindow) {
    open(Bar(ChromeStyle::Linux));
    t->native().clear_operations();
    t->native().click(bar_point());
    // The second click at the same point makes it a double press. The exact list also shows that
    // the two clicks started no move.
    t->native().click(bar_point());
    EXPECT_EQ(operations(), std::vector<Kind>{Kind::Zoom});
    // The second press cleared should-move: moving afterwards starts nothing.
    t->native().clear_operations();
    t->native().mouse_move({230, 20});
    EXPECT_TRUE(operations().empty());

    Bar fixed{ChromeStyle::Linux};
    // The same clicks and the same move now give nothing at all: no Zoom, and no StartMove in its
    // place.
    fixed.options.is_resizable = false;
    open(fixed);
    t->native().clear_operations();
    t->native().click(bar_point());
    t->native().click(bar_point());
    t->native().mouse_move({230, 20});
    EXPECT_TRUE(operations().empty());
}

TEST_F(TitleBarTest, MacDoublePressIsTheDesktopsAction) {
    open(Bar(ChromeStyle::Mac));
    t->native().clear_operations();
    t->native().click(bar_point());
    t->native().click(bar_point());
    // The bar passes the double press on under its own kind instead of asking for Zoom, so the
    // desktop decides what it does.
    EXPECT_EQ(operations(), std::vector<Kind>{Kind::TitlebarDoubleClick});
}

TEST_F(TitleBarTest, RightPressShowsTheMenuOnlyWithClientDecorationsAndAMenu) {
    struct Case {
        ui::WindowDecorations decorations;
        bool menu;
        bool shown;
    };
    // The second and third cases each take away one condition of the first, so neither is enough
    // alone.
    for (const Case& c :
         {Case{ui::WindowDecorations::Client, true, true}, Case{ui::WindowDecorations::Client, false, false},
          Case{ui::WindowDecorations::Server, true, false}}) {
        open(Bar(ChromeStyle::Linux));
        t->native().set_decorations({c.decorations, {}});
        t->native().set_window_controls({.window_menu = c.menu});
        // The decorations and the controls changed after open() had rendered, so the bar must
        // render again before the press.
        t->refresh();
        t->native().clear_operations();
        t->native().mouse_down(bar_point(), ui::MouseButton::Right);
        t->native().mouse_up(bar_point(), ui::MouseButton::Right);
        EXPECT_EQ(operations(), c.shown ? std::vector<Kind>{Kind::ShowWindowMenu} : std::vector<Kind>{});
        if (c.shown) {
            // The menu has to open where the pointer was pressed, not at a fixed corner of the
            // bar.
            EXPECT_EQ(t->native().operations()[0].position, bar_point());
        }
    }
}

TEST_F(TitleBarTest, LinuxButtonPressDoesNotStartADrag) {
    open(Bar(ChromeStyle::Linux));
    t->native().clear_operations();
    const ui::Point close = center(*bounds("Close"));
    t->native().mouse_down(close);
    // The pointer moves with the button still held, which on the bare bar would start a move. The
    // press has to stay with the Close button and not reach the bar's listeners.
    t->native().mouse_move({close.x + 3, close.y});
    EXPECT_TRUE(operations().empty());
}

}  // namespace
}  // namespace vemo_ui::components::window
