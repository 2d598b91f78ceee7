// Link intent: which links get one, and the delayed preload of a hover.

#include <gtest/gtest.h>

#include <memory>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/router/src/intent.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using namespace std::chrono_literals;
using intent::IntentState;
using testing::FakeRouter;
using Calls = std::vector<std::string>;

// Tests the intent functions without rendering elements, on a headless app whose clock the tests
// advance by hand. intent_router decides whether a link gets an intent at all, set_hovered starts
// or drops the preload pending in the state, and refresh_intent brings that state up to date as a
// render would. The results are read from the fake router's recorded calls and from the state
// entity.
struct IntentTest : ::testing::Test {
    ui::testing::HeadlessApp h;
    ui::App& app = h.app;
    // Opened through app, which refers into h, so these three members must stay in this order.
    ui::WindowId window = ui::testing::open_blank_window(app);
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    const LinkTarget href{LinkTarget::Href{SharedText("setup")}};

    // Looks the window up on each call and dereferences the result, so it needs the window to be
    // still open.
    ui::Window& win() { return *app.find_window(window); }
    // Builds by hand the state that link_intent would otherwise supply. The focus handle and
    // subscription stay empty because these tests only use hovering.
    LinkIntent make_intent(const LinkTarget& target) {
        return LinkIntent{app.new_entity(IntentState{.target = clone_link_target(target),
                                                     .focus_handle = {},
                                                     .pending = std::nullopt,
                                                     .router = router,
                                                     .focus_subscription = {}}),
                          {}};
    }
    void hover(const LinkIntent& intent, bool hovered) {
        intent.set_hovered(hovered, ui::AnyWindowHandle(window), app);
    }
    Calls preloads() const { return router->calls_starting_with("preload"); }
};

TEST_F(IntentTest, OnlyLocationsAndHrefsWithARouterAndAnAllowingModeGetAnIntent) {
    const LinkTarget url{LinkTarget::Url{SharedText("https://example.com/")}};
    const LinkTarget history{LinkTarget::History{1}};
    // URLs and history steps are refused in each mode, even with a router at hand, and so is an
    // href when no router can be found.
    for (const PreloadMode mode : {PreloadMode::Always, PreloadMode::Never, PreloadMode::RouterDefault}) {
        EXPECT_EQ(intent_router(url, mode, router, win(), app), nullptr);
        EXPECT_EQ(intent_router(history, mode, router, win(), app), nullptr);
        EXPECT_EQ(intent_router(href, mode, nullptr, win(), app), nullptr) << "no router anywhere";
    }
    EXPECT_EQ(intent_router(href, PreloadMode::Never, router, win(), app), nullptr);
    EXPECT_EQ(intent_router(href, PreloadMode::Always, router, win(), app), router);
    // Also covers the loop above: RouterDefault does not ask the router about a target that cannot
    // have an intent anyway.
    EXPECT_TRUE(router->calls.empty()) << "Always does not ask the router";
    router->skip = true;
    EXPECT_EQ(intent_router(href, PreloadMode::RouterDefault, router, win(), app), nullptr);
    router->skip = false;
    EXPECT_EQ(intent_router(href, PreloadMode::RouterDefault, router, win(), app), router);
    // One question for each of the two RouterDefault calls on the href, and none from Never or
    // Always.
    EXPECT_EQ(router->calls, (Calls{"skip_preload", "skip_preload"}));

    // Without a router of the caller's, the window's registered one.
    app.set_global(RouterRegistry{{{window, router}}});
    EXPECT_EQ(intent_router(href, PreloadMode::Always, nullptr, win(), app), router);
}

TEST_F(IntentTest, AHoverPreloadsAfterFiftyMilliseconds) {
    const LinkIntent intent = make_intent(href);
    hover(intent, true);
    h.platform.advance_clock(30ms);
    // Leaving at 30 ms drops the pending preload; the clock then reaches 130 ms without a call.
    hover(intent, false);
    h.platform.advance_clock(100ms);
    EXPECT_TRUE(preloads().empty()) << "left within 50 ms";

    hover(intent, true);
    h.platform.advance_clock(60ms);
    EXPECT_EQ(preloads(), Calls{"preload setup"});
    // The pointer is still over the link, and staying there must not start a second preload.
    h.platform.advance_clock(500ms);
    EXPECT_EQ(preloads(), Calls{"preload setup"}) << "one preload per entry";
    EXPECT_TRUE(intent.state.read(app).pending.has_value())
        << "the finished task stays until the next change";
    // Leaving clears the slot even when its task has already finished, so a filled slot alone does
    // not mean that a preload is still to come.
    hover(intent, false);
    EXPECT_FALSE(intent.state.read(app).pending.has_value());
}

TEST_F(IntentTest, EnteringAgainRestartsTheDelay) {
    const LinkIntent intent = make_intent(href);
    // Entered at 0 ms, left at 20 and entered again at 30, so the preload is due at 80 ms. At 79
    // ms nothing has run, although the first entry would have been due at 50; the last millisecond
    // triggers it.
    hover(intent, true);
    h.platform.advance_clock(20ms);
    hover(intent, false);
    h.platform.advance_clock(10ms);
    hover(intent, true);
    h.platform.advance_clock(49ms);
    EXPECT_TRUE(preloads().empty());
    h.platform.advance_clock(1ms);
    EXPECT_EQ(preloads(), Calls{"preload setup"});
}

TEST_F(IntentTest, APendingPreloadKeepsWhatItCopiedWhileRendersUpdateTheState) {
    const LinkIntent intent = make_intent(href);
    // The pending preload takes its copies of the target and router here, before the state is
    // changed below.
    hover(intent, true);
    const LinkTarget next{LinkTarget::Location{{"/next", "", ""}}};
    auto other = std::make_shared<FakeRouter>();
    intent.state.update(app,
                        [&](IntentState& s, ui::Context<IntentState>&) { refresh_intent(s, next, other); });
    h.platform.advance_clock(50ms);
    // The call names the old target and reached the old router, while the state already holds the
    // new pair for the next hover.
    EXPECT_EQ(preloads(), Calls{"preload setup"});
    EXPECT_TRUE(same_link_target(intent.state.read(app).target, next));
    EXPECT_EQ(intent.state.read(app).router, other);
}

TEST_F(IntentTest, AnUnchangedRenderLeavesTheStateAlone) {
    // Long enough for the text to live in shared storage, so its data pointer tells whether the
    // stored copy was kept or replaced.
    const LinkTarget long_href{LinkTarget::Href{SharedText("a/long/href/that/is/shared/not/inline")}};
    const LinkIntent intent = make_intent(long_href);
    const char* stored = std::get<LinkTarget::Href>(intent.state.read(app).target.kind).text.view().data();
    // Same characters in a separate allocation: equal by value but at another address.
    const LinkTarget equal{LinkTarget::Href{SharedText("a/long/href/that/is/shared/not/inline")}};
    intent.state.update(app, [&](IntentState& s, ui::Context<IntentState>&) {
        // Equal target and same router, so nothing is written and the stored text keeps its
        // address.
        refresh_intent(s, equal, router);
        EXPECT_EQ(std::get<LinkTarget::Href>(s.target.kind).text.view().data(), stored)
            << "the copy was replaced";
        refresh_intent(s, equal, std::make_shared<FakeRouter>());  // another router object: new copies
        // A different router replaces both copies, even with an equal target. The new target
        // shares its text with the one passed in, hence the equal addresses.
        EXPECT_EQ(std::get<LinkTarget::Href>(s.target.kind).text.view().data(),
                  std::get<LinkTarget::Href>(equal.kind).text.view().data());
    });
}

TEST_F(IntentTest, APreloadDueAfterItsWindowClosedDoesNothing) {
    const LinkIntent intent = make_intent(href);
    // The delay starts while the window is open, and the window closes before it ends. The task
    // must cope with a window that is gone when it wakes, although the intent and its router are
    // still alive.
    hover(intent, true);
    (void)ui::AnyWindowHandle(window).update(app, [](ui::Window& w, ui::App&) { w.close(); });
    h.platform.advance_clock(100ms);
    EXPECT_TRUE(preloads().empty());
}

}  // namespace
}  // namespace vemo_router
