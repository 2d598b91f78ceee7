// The history bindings pressed in a window: Alt+Left and Alt+Right only with the focus inside a
// "Router" context, the Back and Forward keys everywhere.

#include <gtest/gtest.h>

#include <memory>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/router/src/history.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using testing::FakeRouter;
using ui::px;
using Calls = std::vector<std::string>;

// A window with two focusable boxes, one inside a "Router" key context and one beside it, and a
// fake router registered for that window.
struct HistoryKeysTest : ::testing::Test {
    // Both handles stand before `t` because its render callback reads them through `this`, and
    // members are initialised in declaration order.
    ui::FocusHandle in_router = ui::FocusHandle::create();
    ui::FocusHandle outside = ui::FocusHandle::create();
    ui::testing::ElementHarness t{[this](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
        return ui::div()
            .flex_col()
            .child(ui::div().id("router").key_context("Router").child(
                ui::div().id("in-router").size(px(20)).track_focus(in_router)))
            .child(ui::div().id("outside").size(px(20)).track_focus(outside));
    }};
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();

    HistoryKeysTest() {
        register_router_bindings(t.app());
        // The registry shares the fixture's router, so a test can change its answers and read its
        // calls after registration. The key must be this window's id for the handlers to find it.
        t.app().set_global(RouterRegistry{{{t.handle.window_id(), router}}});
    }
    void focus(const ui::FocusHandle& handle) {
        (void)t.handle.update(t.app(),
                              [&](ui::testing::TreeView&, ui::Window& w, auto&) { handle.focus(w); });
        // Drawn again so that the next keystrokes meet a tree that reflects the new focus.
        t.draw();
    }
    // Leaves out the can_go_back and can_go_forward questions, so tests can compare the steps
    // alone.
    Calls steps() const { return router->calls_starting_with("go"); }
};

TEST_F(HistoryKeysTest, AltArrowsStepOnlyInsideARouter) {
    focus(outside);
    t.native().keystrokes("alt-left alt-right");
    EXPECT_TRUE(steps().empty());
    // The same keys as before, so only the focus can account for the two steps.
    focus(in_router);
    t.native().keystrokes("alt-left alt-right");
    EXPECT_EQ(steps(), (Calls{"go -1", "go 1"}));
}

TEST_F(HistoryKeysTest, TheBackAndForwardKeysStepEverywhere) {
    t.native().keystrokes("back");  // nothing focused
    focus(outside);
    t.native().keystrokes("forward");
    focus(in_router);
    t.native().keystrokes("back");
    EXPECT_EQ(steps(), (Calls{"go -1", "go 1", "go -1"}));
}

TEST_F(HistoryKeysTest, ARouterAtTheStartOfItsHistoryIsNotStepped) {
    router->back = false;
    focus(in_router);
    // alt-left asks once and back asks twice, which makes the three questions expected below.
    t.native().keystrokes("alt-left back");
    EXPECT_TRUE(steps().empty());
    // "back" inside a router matches two bindings; the propagated action goes on to the second.
    EXPECT_EQ(router->calls, (Calls{"can_go_back", "can_go_back", "can_go_back"}));
}

}  // namespace
}  // namespace vemo_router
