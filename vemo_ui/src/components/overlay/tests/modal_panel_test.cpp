// The Modal's panel: which sections it draws and where their borders go, its width and height
// limit (also for limits and windows that leave no room), the close button's place and size in
// both directions, fullscreen, and its accessibility node.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/components/overlay/tests/modal_page.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::overlay {
namespace {

using testing::ModalPage;

// An open Modal changed by `change`.
std::function<Modal(ModalPage&)> open_modal(std::function<void(Modal&)> change) {
    return [change = std::move(change)](ModalPage&) {
        Modal modal{ui::ElementId("dialog")};
        modal.open = true;
        change(modal);
        return modal;
    };
}

TEST(ModalPanelFrame, WidthIsTheViewportLessItsAirUpToTheLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float viewport;
        float max_width;
        float width;
    };
    const Case cases[] = {
        {300, 512, 268},  {20, 512, 0},   {1000, 512, 512},
        {1000, 400, 400}, {1000, nan, 0},  // not a number: no room rather than a clamp without an answer
        {1000, -5, 0},                     // negative: the same
        {0, 512, 0},      {32, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.viewport << " wide, limit " << c.max_width);
        EXPECT_EQ(modal_panel_width(c.viewport, c.max_width), c.width);
    }
    // And as laid out.
    ModalPage narrow(open_modal([](Modal& m) { m.title = "T"; }), {300, 540});
    EXPECT_EQ(narrow.bounds("content")->size.width, 268);
    ModalPage unlimited(open_modal([nan](Modal& m) { m.max_width = nan; }), {300, 540});
    EXPECT_EQ(unlimited.bounds("content")->size.width, 2) << "its border alone";
}

TEST(ModalPanelFrame, HeightLimitLeavesAirAndInsetsAndNeverGoesNegative) {
    EXPECT_EQ(modal_panel_max_height(540, {}), 476);
    EXPECT_EQ(modal_panel_max_height(540, {20, 0, 24, 0}), 432);
    EXPECT_EQ(modal_panel_max_height(50, {}), 0);
    EXPECT_EQ(modal_panel_max_height(70, {20, 0, 24, 0}), 0);

    const auto tall = open_modal([](Modal& m) {
        m.title = "T";
        m.children.push_back(ui::div().id("tall").h(ui::px(2000)));
    });
    ModalPage page(tall);
    EXPECT_EQ(page.bounds("content")->size.height, 476);
    // The body scrolls inside the limit: a wheel over it moves the tall child up.
    const ui::Bounds body = *page.bounds("body");
    EXPECT_LT(body.size.height, 476);
    const float top = page.bounds("tall")->origin.y;
    page.t->native().scroll(body.center(), {ui::ScrollDelta::Unit::Pixels, {0, -100}});
    page.draw();
    EXPECT_EQ(page.bounds("tall")->origin.y, top - 100);

    page.t->native().set_safe_area_insets({20, 0, 24, 0});
    page.refresh();
    EXPECT_EQ(page.bounds("content")->size.height, 432);

    // The whole overlay scrolls instead: no limit, and the body grows with its content.
    ModalPage scrolling(open_modal([](Modal& m) {
        m.overlay_scroll = true;
        m.children.push_back(ui::div().id("tall").h(ui::px(2000)));
    }));
    EXPECT_GT(scrolling.bounds("content")->size.height, 2000);
}

TEST(ModalPanelFrame, ATallPanelInTheScrollingOverlayKeepsItsAirAndScrollsUnderTheWheel) {
    ModalPage page([](ModalPage& p) {
        Modal modal{ui::ElementId("dialog")};
        modal.open = true;
        modal.overlay_scroll = true;
        modal.on_close = p.logging("close");
        modal.children.push_back(ui::div().id("tall").h(ui::px(2000)));
        return modal;
    });
    page.draw();
    ASSERT_TRUE(page.window().focused().has_value());  // the autofocus moved in
    EXPECT_EQ(page.bounds("content")->origin.y, 32);   // 2 rem above it, not scrolled away
    const ui::Point over_the_panel = page.bounds("content")->center();
    page.t->native().scroll({over_the_panel.x, 200}, {ui::ScrollDelta::Unit::Pixels, {0, -100}});
    page.draw();
    EXPECT_EQ(page.bounds("content")->origin.y, 32 - 100);
    page.mouse_down_at({over_the_panel.x, 200});
    EXPECT_TRUE(page.log.empty()) << "a press on the panel does not reach the overlay";
    EXPECT_EQ(page.behind_presses, 0);
}

TEST(ModalPanelSections, EachUnderItsConditionWithItsBorders) {
    struct Row {
        const char* what;
        std::function<void(Modal&)> change;
        bool header;
        bool body;
        bool body_border;
        bool footer;
        bool footer_border;
        bool close;
    };
    const auto body = [](Modal& m) { m.children.push_back(ui::div().id("line").h(ui::px(20))); };
    const auto footer = [](Modal& m) { m.footer = ui::div().id("foot").w(ui::px(40)).h(ui::px(20)); };
    const Row rows[] = {
        {"no title, description, close or header: no header; the footer's border follows the body",
         [&](Modal& m) {
             m.close.reset();
             body(m);
             footer(m);
         },
         false, true, false, true, true, false},
        {"only a footer: no border above it",
         [&](Modal& m) {
             m.close.reset();
             footer(m);
         },
         false, false, false, true, false, false},
        {"a close button alone still makes the header row", [](Modal&) {}, true, false, false, false, false,
         true},
        {"the caller's header: no close button",
         [&](Modal& m) {
             m.header = ui::div().id("own-header").h(ui::px(20));
             body(m);
         },
         true, true, true, false, false, false},
        {"a title, a body and a footer, each with its border",
         [&](Modal& m) {
             m.title = "Title";
             body(m);
             footer(m);
         },
         true, true, true, true, true, true},
        {"show_body without children",
         [](Modal& m) {
             m.close.reset();
             m.show_body = true;
         },
         false, true, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModalPage page(open_modal(row.change));
        const ui::Bounds panel = *page.bounds("content");
        const float inner_top = panel.origin.y + 1;  // inside the panel's border
        EXPECT_EQ(page.bounds("body").has_value(), row.body);
        EXPECT_EQ(page.bounds("close").has_value(), row.close);
        EXPECT_EQ(page.bounds("foot").has_value(), row.footer);
        // The first section below the header starts 64 px down when there is a header.
        float first = panel.origin.y + panel.size.height - 1;
        if (row.body) {
            first = page.bounds("body")->origin.y;
            EXPECT_EQ(page.quad_of("body") != nullptr && page.quad_of("body")->border_widths.top == 1,
                      row.body_border);
        } else if (row.footer) {
            first = page.bounds("foot")->origin.y - 16;  // the row's padding
        }
        EXPECT_EQ(first - inner_top, row.header ? 64 : 0);
        if (row.footer) {
            // The footer row: the bordered box around the footer's content, if any.
            const ui::Bounds foot = *page.bounds("foot");
            bool bordered = false;
            for (const ui::Quad& quad : page.t->scene().quads()) {
                bordered =
                    bordered || (quad.border_widths.top == 1 && quad.bounds.origin.x == panel.origin.x + 1 &&
                                 quad.bounds.origin.y == foot.origin.y - 17);
            }
            EXPECT_EQ(bordered, row.footer_border);
        }
    }
}

TEST(ModalPanelSections, ContentReplacesEverySection) {
    ModalPage page(open_modal([](Modal& m) {
        m.title = "Title";
        m.description = "More";
        m.children.push_back(ui::div().id("line").h(ui::px(20)));
        m.footer = ui::div().id("foot").h(ui::px(20));
        m.content = ui::div().id("own").h(ui::px(30));
    }));
    EXPECT_TRUE(page.bounds("own"));
    for (const char* gone : {"body", "foot", "close", "line"}) {
        EXPECT_FALSE(page.bounds(gone)) << gone;
    }
    EXPECT_EQ(page.bounds("content")->size.height, 32);  // its one child and the border
}

TEST(ModalPanelSections, TheTitleNamesTheDialog) {
    ModalPage page(open_modal([](Modal& m) {
        m.title = "Remove the app?";
        m.description = "Its files go too.";
    }));
    const ui::AccessibilityNode* dialog = page.node(ui::AccessibilityRole::Dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->properties.name, "Remove the app?");
    // Without a title the dialog has no name.
    ModalPage untitled(open_modal([](Modal&) {}));
    ASSERT_NE(untitled.node(ui::AccessibilityRole::Dialog), nullptr);
    EXPECT_FALSE(untitled.node(ui::AccessibilityRole::Dialog)->properties.name.has_value());
    // The close button is named by its label key in the current locale.
    EXPECT_NE(untitled.node(ui::AccessibilityRole::Button, "Close"), nullptr);
}

TEST(ModalPanelClose, AMediumSquareAtTheEndEdgeOfTheHeaderRow) {
    ModalPage ltr(open_modal([](Modal& m) { m.title = "Title"; }));
    const ui::Bounds panel = *ltr.bounds("content");
    const ui::Bounds close = *ltr.bounds("close");
    // 16 px inside the panel's 1 px border from the top and the right: centred in the 64 px row.
    EXPECT_EQ(close.size, (ui::Size{32, 32}));
    EXPECT_EQ(close.origin.y - (panel.origin.y + 1), 16);
    EXPECT_EQ((panel.origin.x + panel.size.width - 1) - (close.origin.x + close.size.width), 16);

    // Under a right-to-left locale the end is the left edge, whatever the platform says.
    auto arabic = std::make_shared<providers::ProviderContext>();
    arabic->locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
    ModalPage rtl(open_modal([](Modal& m) { m.title = "Title"; }), {640, 540},
                  [arabic](ui::AnyElement page) -> ui::AnyElement {
                      return providers::ProviderScope{
                          arabic, ui::div().size_full().rtl().child(std::move(page)), nullptr};
                  });
    const ui::Bounds rtl_panel = *rtl.bounds("content");
    EXPECT_EQ(rtl_panel.origin.x, (640 - 512) / 2) << "centred in the window, in either direction";
    const ui::Bounds rtl_close = *rtl.bounds("close");
    EXPECT_EQ(rtl_close.origin.x - (rtl_panel.origin.x + 1), 16);
    EXPECT_EQ(rtl_close.origin.y - (rtl_panel.origin.y + 1), 16);
    EXPECT_NE(rtl.node(ui::AccessibilityRole::Button, "إغلاق"), nullptr);
}

TEST(ModalPanelFrame, FullscreenFillsTheWindowWithoutTheFrame) {
    ModalPage page(open_modal([](Modal& m) {
        m.title = "Title";
        m.fullscreen = true;
        m.max_width = 100;
        m.children.push_back(ui::div().id("tall").h(ui::px(2000)));
    }));
    EXPECT_EQ(*page.bounds("content"), (ui::Bounds{{0, 0}, {640, 540}}));
    const ui::Quad* quad = page.panel_quad();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->border_widths, ui::Edges{});
    EXPECT_EQ(quad->corner_radii, ui::Corners{});
    EXPECT_TRUE(page.t->scene().shadows().empty());
    // Safe-area insets pad it once: the panel still fills the window, its content inside them.
    const float top_without_insets = page.bounds("tall")->origin.y;
    page.t->native().set_safe_area_insets({20, 8, 24, 12});
    page.refresh();
    EXPECT_EQ(*page.bounds("content"), (ui::Bounds{{0, 0}, {640, 540}}));
    EXPECT_EQ(page.bounds("tall")->origin.y, top_without_insets + 20);

    // The standard panel has all of them: radius 4/3 of the theme's, two shadows, a 1 px border.
    ModalPage framed(open_modal([](Modal& m) { m.title = "Title"; }));
    const ui::Quad* box = framed.panel_quad();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->border_widths, ui::Edges::all(1));
    EXPECT_EQ(box->border_color, framed.theme().border());
    EXPECT_FLOAT_EQ(box->corner_radii.top_left, framed.theme().radius_px * 4 / 3);
    EXPECT_EQ(framed.t->scene().shadows().size(), 2u);
}

}  // namespace
}  // namespace vemo_ui::components::overlay
