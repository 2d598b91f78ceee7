// The window frame: window-level style applied once per change, the safe area, and the client
// branch's border, radii, shadow and resize handles.

#include "vemo_ui/src/components/window/window_frame.hpp"

#include <gtest/gtest.h>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/components/window/tests/chrome_test_support.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::window {
namespace {

using Kind = ui::WindowOperation::Kind;
using ui::testing::ElementHarness;

// Renders a WindowFrame in a 300 by 200 test window and checks both what it writes to the native
// window and what it draws around its content. The render callback reads this shared set of
// options through the fixture, so a test changes a field and calls rerender() to see only the
// operations caused by that change. Client decorations bring the border, radii, shadow and resize
// handles, and tiling, maximising or a fixed size take some of them away. A probe in the content
// records the safe area it sees, which shows that the insets are used up once.
struct Options {
    CornerStyle corner = CornerStyle::Default;
    WindowBackground background = WindowBackground::Opaque;
    InputRegion input_region = InputRegion::Window;
    ui::StyleRefinement style;
    bool nested = false;
};

// Content that reads the safe area as it renders, inside the frame's scope.
struct Probe {
    ui::Edges* seen;
    // Reads the insets while it is being rendered as a child. Reading them in the callback that
    // builds the frame would happen outside the frame's scope and miss what the frame sets for its
    // content.
    ui::AnyElement render(ui::Window& window, ui::App& app) && {
        *seen = providers::safe_area_insets(window, app);
        return ui::div().id("content").size_full();
    }
};

struct FrameTest : ::testing::Test {
    std::unique_ptr<ElementHarness> t;
    std::shared_ptr<Options> options = std::make_shared<Options>();
    // Starts at -1 on each side, so a comparison with zeros can succeed only after the probe has
    // rendered.
    ui::Edges seen_inside{-1, -1, -1, -1};

    // The decorations are set once the harness exists and take effect with the refresh. The
    // operations recorded on the way are not cleared, because some tests look at them.
    void open(ui::Decorations decorations = {}, ui::WindowOptions window_options = {}) {
        t = std::make_unique<ElementHarness>(
            [this](ui::Window&, ui::App&) -> ui::AnyElement {
                WindowFrame frame;
                frame.corner = options->corner;
                frame.background = options->background;
                frame.input_region = options->input_region;
                frame.style = options->style;
                // A probe that reads the safe area where content sits.
                ui::AnyElement probe = Probe{&seen_inside};
                // Puts the probe one frame deeper, to see whether a second frame would add the
                // insets again.
                if (options->nested) {
                    WindowFrame inner;
                    inner.children.push_back(std::move(probe));
                    frame.children.push_back(std::move(inner));
                } else {
                    frame.children.push_back(std::move(probe));
                }
                return frame;
            },
            ui::Size{300, 200}, window_options);
        t->native().set_decorations(decorations);
        t->refresh();
    }
    // Clears first, so that ops() afterwards holds only what this render wrote. An empty list then
    // means that the frame found nothing changed.
    void rerender() {
        t->native().clear_operations();
        t->refresh();
    }
    std::vector<ui::WindowOperation> ops() { return t->native().operations(); }
    std::vector<Kind> kinds() {
        std::vector<Kind> seen;
        for (const auto& op : ops()) {
            seen.push_back(op.kind);
        }
        return seen;
    }
    std::optional<ui::Bounds> bounds(const ui::ElementId& id) { return t->window().element_bounds(id); }
};

// RGBA pixels with every byte at 255, four bytes each: a side of 128 gives 128 * 128 * 4 = 65536
// bytes.
std::vector<std::uint8_t> opaque(std::uint32_t side) {
    return std::vector<std::uint8_t>(side * side * 4, 255);
}

TEST_F(FrameTest, FirstRenderAppliesEverythingOnceThenNothing) {
    open();
    // The first frame's operations, recorded while opening.
    const auto& first = ops();
    // Opening may record more than these, so only the first four operations and their order are
    // fixed.
    ASSERT_GE(first.size(), 4u);
    std::vector<ui::WindowOperation> expected(4);
    expected[0].kind = Kind::SetClientInset;
    expected[0].value = 0;
    expected[1].kind = Kind::SetBackground;
    expected[1].background = ui::WindowBackground::Opaque;
    expected[2].kind = Kind::SetCornerPreference;
    expected[2].corner = ui::CornerPreference::Default;
    expected[3].kind = Kind::SetInputRegion;
    expected[3].region = ui::InputRegion::Window;
    // Compares whole operations, so the fields left at their defaults in expected have to match as
    // well.
    EXPECT_EQ(std::vector(first.begin(), first.begin() + 4), expected);
    rerender();
    EXPECT_TRUE(ops().empty());
}

TEST_F(FrameTest, ChangingOnlyTheCornerWritesOnlyIt) {
    options->corner = CornerStyle::Round;
    open();
    // Moves past the operations of opening, so the next render starts from a corner that has
    // already been applied.
    rerender();
    options->corner = CornerStyle::Square;
    rerender();
    // Stops here unless there is exactly one operation, since the next line reads the first.
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::SetCornerPreference});
    EXPECT_EQ(ops()[0].corner, ui::CornerPreference::DoNotRound);

    options->background = WindowBackground::Mica;
    options->input_region = InputRegion::Hitboxes;
    rerender();
    // Two changed values give two operations in the order of the first render. The corner,
    // unchanged since the last render, is not written again.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::SetBackground, Kind::SetInputRegion}));
}

TEST_F(FrameTest, DwmValuesAndRadii) {
    struct Case {
        CornerStyle corner;
        std::uint32_t dwm;
        float radius;
    };
    // The numbers are the DWM corner preferences, where 1 is no rounding, 2 is round and 3 is
    // round small. Default and Round differ there but share the radius 8.
    for (const Case& c : {Case{CornerStyle::Default, 0, 8}, Case{CornerStyle::Round, 2, 8},
                          Case{CornerStyle::RoundSmall, 3, 4}, Case{CornerStyle::Square, 1, 0}}) {
        EXPECT_EQ(dwm_corner_preference(c.corner), c.dwm);
        EXPECT_EQ(corner_radius(c.corner), c.radius);
    }
}

TEST_F(FrameTest, IconChanges) {
    open();
    const auto pixels = opaque(128);
    t->native().clear_operations();
    ASSERT_TRUE(set_window_icon(RgbaImage{128, 128, pixels}, t->app()));
    // Read before the draw, so the check below counts the frame that writes the icon and the
    // further one it asks for.
    const std::uint64_t frames = t->window().frames_drawn();
    t->draw();
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::SetIcon});
    EXPECT_EQ(ops()[0].image_id, window_icon(t->app())->id);
    EXPECT_EQ(t->native().icon(), window_icon(t->app()));
    EXPECT_GE(t->window().frames_drawn(), frames + 2) << "the icon change asks for another frame";

    rerender();
    EXPECT_TRUE(ops().empty());

    // Clearing the global leaves the window's icon alone.
    t->app().remove_global<WindowIcon>();
    // An empty WindowIcon replaces the one just removed. The frame must take it as nothing to
    // write, not as an order to clear the icon.
    t->app().set_global(WindowIcon{});
    rerender();
    EXPECT_TRUE(ops().empty());
    EXPECT_NE(t->native().icon(), nullptr);

    // The pixels are the same as at the start, but they are set anew after the clearing, so the
    // icon is written once more.
    ASSERT_TRUE(set_window_icon(RgbaImage{128, 128, pixels}, t->app()));
    t->native().clear_operations();
    t->draw();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::SetIcon});
}

TEST_F(FrameTest, SafeAreaPadsTheContentOnceAndInsideSeesZeros) {
    options->style.padding_top = ui::px(3);
    open();
    // All zero: the caller's padding stays.
    EXPECT_EQ(bounds("content")->origin, (ui::Point{0, 3}));
    EXPECT_EQ(seen_inside, ui::Edges{});

    // Only the bottom inset is set. The insets alone would make the top padding 0, but the
    // caller's 3 wins, which leaves a height of 200 - 3 - 7 = 190.
    t->native().set_safe_area_insets({0, 0, 7, 0});
    rerender();
    // One inset set: all four paddings come from the insets (the caller's style still wins).
    EXPECT_EQ(bounds("content")->origin, (ui::Point{0, 3}));
    EXPECT_EQ(bounds("content")->size.height, 200 - 3 - 7);
    EXPECT_EQ(seen_inside, ui::Edges{});

    options->style = {};
    options->nested = true;
    // The sides run top, right, bottom, left. Left 8 and top 5 give the origin (8, 5), and the
    // size is 300 - 8 - 6 = 286 by 200 - 5 - 7 = 188. A second padding by the inner frame would
    // double these steps.
    t->native().set_safe_area_insets({5, 6, 7, 8});
    rerender();
    // The outer frame pads once; the inner one sees zeros and adds nothing.
    EXPECT_EQ(bounds("content")->origin, (ui::Point{8, 5}));
    EXPECT_EQ(bounds("content")->size, (ui::Size{300 - 8 - 6, 200 - 5 - 7}));
    EXPECT_EQ(seen_inside, ui::Edges{});
}

TEST_F(FrameTest, SystemDecorationsAddNoHandles) {
    open();
    EXPECT_FALSE(bounds("vemoui-window-frame"));
    EXPECT_FALSE(bounds("resize-top"));
    // The content fills the whole window, so the frame keeps no room for a border or a shadow.
    EXPECT_EQ(bounds("content")->size, (ui::Size{300, 200}));
}

TEST_F(FrameTest, ClientDecorationsDrawBorderRadiiShadowAndHandles) {
    open({ui::WindowDecorations::Client, {}});
    std::optional<float> inset;
    // Keeps the last inset written, because the list may still hold the 0 from a render before the
    // client decorations were set.
    for (const auto& op : ops()) {
        if (op.kind == Kind::SetClientInset) {
            inset = op.value;
        }
    }
    EXPECT_EQ(inset, 10);
    // The inset of 10 on each side leaves 300 - 20 = 280 by 200 - 20 = 180. The content starts one
    // px further in, at (11, 11), behind the border.
    const ui::Bounds content{{10, 10}, {280, 180}};
    EXPECT_EQ(bounds("content")->origin, (ui::Point{11, 11}));
    const ui::Scene& scene = t->window().last_scene();
    ASSERT_EQ(scene.shadows().size(), 1u);
    // Without this flag the loop would also pass when no quad has the expected bounds.
    bool bordered = false;
    for (const ui::Quad& quad : scene.quads()) {
        if (quad.bounds == content) {
            bordered = true;
            EXPECT_EQ(quad.border_widths, (ui::Edges{1, 1, 1, 1}));
            EXPECT_EQ(quad.corner_radii, ui::Corners::all(8));
            EXPECT_EQ(quad.border_color, theme::theme(t->app())->border());
        }
    }
    EXPECT_TRUE(bordered);
    for (const char* handle :
         {"resize-top", "resize-bottom", "resize-left", "resize-right", "resize-top-left", "resize-top-right",
          "resize-bottom-left", "resize-bottom-right"}) {
        EXPECT_TRUE(bounds(handle)) << handle;
    }
    // The corner handles take 20 px at each end, so the top one starts at x 20 and is 300 - 40 =
    // 260 wide. It is as deep as the inset, 10 px.
    EXPECT_EQ(*bounds("resize-top"), (ui::Bounds{{20, 0}, {260, 10}}));
    EXPECT_EQ(*bounds("resize-bottom-right"), (ui::Bounds{{280, 180}, {20, 20}}));

    struct Press {
        const char* handle;
        ui::ResizeEdge edge;
    };
    for (const Press& p :
         {Press{"resize-top", ui::ResizeEdge::Top}, Press{"resize-left", ui::ResizeEdge::Left},
          Press{"resize-bottom-right", ui::ResizeEdge::BottomRight},
          Press{"resize-top-right", ui::ResizeEdge::TopRight}}) {
        t->native().clear_operations();
        // Presses at the handle's centre, for the bottom right one at (290, 190), and expects the
        // matching edge from the press alone, without any move.
        t->native().mouse_down(testing::center(*bounds(p.handle)));
        t->native().mouse_up(testing::center(*bounds(p.handle)));
        ASSERT_EQ(kinds(), std::vector<Kind>{Kind::StartResize}) << p.handle;
        EXPECT_EQ(ops()[0].edge, p.edge) << p.handle;
    }
    // A press on the content resizes nothing.
    t->native().clear_operations();
    t->native().mouse_down({150, 100});
    EXPECT_TRUE(ops().empty());
}

TEST_F(FrameTest, TopTiledDropsTheTopBorderPaddingRadiiShadowAndHandles) {
    open({ui::WindowDecorations::Client, {.top = true}});
    // The left side keeps its inset and border, 10 + 1 = 11. The tiled top loses both, so the
    // content begins at y 0.
    EXPECT_EQ(bounds("content")->origin, (ui::Point{11, 0}));
    const ui::Scene& scene = t->window().last_scene();
    // One tiled side is enough to drop the whole shadow, not just the part along that side.
    EXPECT_TRUE(scene.shadows().empty());
    bool bordered = false;
    for (const ui::Quad& quad : scene.quads()) {
        // Without the top inset the framed area starts at y 0 and is 200 - 10 = 190 high.
        if (quad.bounds == ui::Bounds{{10, 0}, {280, 190}}) {
            bordered = true;
            EXPECT_EQ(quad.border_widths, (ui::Edges{0, 1, 1, 1}));
            // The corners run from the top left clockwise: the two that touch the tiled side
            // become square and the bottom two keep 8.
            EXPECT_EQ(quad.corner_radii, (ui::Corners{0, 0, 8, 8}));
        }
    }
    EXPECT_TRUE(bordered);
    for (const char* gone : {"resize-top", "resize-top-left", "resize-top-right"}) {
        EXPECT_FALSE(bounds(gone)) << gone;
    }
    for (const char* kept : {"resize-bottom", "resize-left", "resize-right", "resize-bottom-left"}) {
        EXPECT_TRUE(bounds(kept)) << kept;
    }
}

TEST_F(FrameTest, MaximisedOrFullScreenKeepsTheLookWithoutHandles) {
    for (bool fullscreen : {false, true}) {
        open({ui::WindowDecorations::Client, {}});
        if (fullscreen) {
            t->native().set_fullscreen(true);
        } else {
            t->native().set_maximized(true);
        }
        t->refresh();
        EXPECT_FALSE(bounds("resize-top")) << fullscreen;
        EXPECT_FALSE(bounds("resize-bottom-right")) << fullscreen;
        // Unlike tiling, maximising and full screen leave the shadow in the scene and remove only
        // the handles.
        EXPECT_EQ(t->window().last_scene().shadows().size(), 1u) << fullscreen;
    }
}

TEST_F(FrameTest, AFixedSizeWindowHasNoHandles) {
    ui::WindowOptions fixed;
    fixed.is_resizable = false;
    open({ui::WindowDecorations::Client, {}}, fixed);
    EXPECT_FALSE(bounds("resize-left"));
}

TEST_F(FrameTest, TranslucentBackgroundsLeaveTheContentClear) {
    options->background = WindowBackground::Mica;
    open();
    for (const ui::Quad& quad : t->window().last_scene().quads()) {
        // A quad in the theme's opaque background colour would cover the translucent material, so
        // none may have it.
        EXPECT_NE(quad.background, theme::theme(t->app())->background());
    }
}

}  // namespace
}  // namespace vemo_ui::components::window
