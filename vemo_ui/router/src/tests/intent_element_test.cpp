// Link intent on a rendered link element: kept as the element's state, preloading on hover after
// 50 ms and at once when focus reaches the link.

#include <gtest/gtest.h>

#include <memory>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/router/src/intent.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using namespace std::chrono_literals;
using testing::FakeRouter;
using ui::px;
using Calls = std::vector<std::string>;

// Renders a small view in a test harness and drives it with mouse moves, focus changes and a clock
// advanced by hand, then compares what the fake router recorded. Each render asks link_intent for
// the link's intent, keeps it in last, and connects its focus handle and hover callback to the
// element only when there is one. Tests change fields of the Link and then refresh, because a
// changed field reaches the intent only at the next render.
struct Link {
    LinkTarget target{LinkTarget::Href{SharedText("setup")}};
    PreloadMode mode = PreloadMode::Always;
    bool shown = true;
    std::shared_ptr<Router> router;
    // Created once and kept outside render, so each render tracks the same handle and focus is not
    // lost between frames.
    ui::FocusHandle inner = ui::FocusHandle::create();
    ui::FocusHandle other = ui::FocusHandle::create();
    bool hover_style = false;
    std::optional<LinkIntent> last{};

    ui::AnyElement render(ui::Window& window, ui::App& app) {
        // Overwriting last also drops the previous copy, so a hidden link leaves no reference to
        // the intent's state here.
        last = shown ? link_intent("link", target, mode, router, window, app) : std::nullopt;
        auto link =
            ui::div().id("link").size(px(60)).child(ui::div().id("inner").size(px(20)).track_focus(inner));
        if (hover_style) {
            std::move(link).hover([](ui::StyleRefinement& s) { s.background = ui::black(); });
        }
        if (last) {
            // The callback outlives this render, so it holds its own copy of the intent instead of
            // a reference to last.
            std::move(link)
                .track_focus(last->focus_handle)
                .on_hover([intent = *last](bool hovered, ui::Window& w, ui::App& a) {
                    intent.set_hovered(hovered, w.handle(), a);
                });
        }
        // The column puts "other" outside the link, so moving the mouse or the focus to it leaves
        // the link.
        return ui::div()
            .flex_col()
            .child(std::move(link))
            .child(ui::div().id("other").size(px(20)).track_focus(other));
    }
};

struct IntentElementTest : ::testing::Test {
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    Link link{.router = router};
    // Declared after router and link because building the harness already renders the link: the
    // tests read link.last without drawing first. It is also destroyed before the link that its
    // callback uses.
    ui::testing::ElementHarness t{
        [this](ui::Window& w, ui::Context<ui::testing::TreeView>& cx) { return link.render(w, cx); }};

    // The prefix leaves out the other recorded calls, such as "skip_preload".
    Calls preloads() const { return router->calls_starting_with("preload"); }
    // Moves focus and then draws a frame, so that callers count preloads after the change has gone
    // through a frame.
    void focus(const ui::FocusHandle& handle) {
        (void)t.handle.update(t.app(),
                              [&](ui::testing::TreeView&, ui::Window& w, auto&) { handle.focus(w); });
        t.draw();
    }
};

TEST_F(IntentElementTest, TheIntentIsKeptAcrossRendersAndGoesWithTheLink) {
    ASSERT_TRUE(link.last.has_value());
    const ui::EntityId first = link.last->state.id();
    EXPECT_TRUE(link.last->focus_handle.is_tab_stop());
    t.refresh();
    EXPECT_EQ(link.last->state.id(), first);
    EXPECT_TRUE(router->calls.empty()) << "an unchanged render asks nothing of the router";

    // A new target must be written into the existing state; a new entity would lose a pending
    // preload and the focus handle.
    link.target = {LinkTarget::Location{{"/other", "", ""}}};
    t.refresh();
    EXPECT_EQ(link.last->state.id(), first);
    EXPECT_TRUE(same_link_target(link.last->state.read(t.app()).target, link.target));

    // Only a weak handle is kept, since a strong one in the test would itself keep the state
    // alive.
    const auto weak = link.last->state.downgrade();
    t.native().mouse_move(t.center_of("link"));
    ASSERT_TRUE(link.last->state.read(t.app()).pending.has_value()) << "a preload waits";
    link.shown = false;
    // This render replaces link.last with nothing and builds the link without its hover callback,
    // which drops the copies of the intent made by the view.
    t.refresh();
    t.h.platform.run_until_parked();
    EXPECT_FALSE(weak.upgrade()) << "the state outlived the link";
    // Goes well past the 50 ms delay, so a preload that had survived its state would show up here.
    t.h.platform.advance_clock(100ms);
    EXPECT_TRUE(preloads().empty()) << "the released state's preload ran";
}

TEST_F(IntentElementTest, HoveringPreloadsAfterFiftyMillisecondsAndLeavingEarlyCancels) {
    // The pointer leaves at 30 ms and the clock then runs to 130 ms. An uncancelled preload would
    // have run at 50 ms.
    t.native().mouse_move(t.center_of("link"));
    t.h.platform.advance_clock(30ms);
    t.native().mouse_move(t.center_of("other"));
    t.h.platform.advance_clock(100ms);
    EXPECT_TRUE(preloads().empty());
    t.native().mouse_move(t.center_of("link"));
    t.h.platform.advance_clock(60ms);
    EXPECT_EQ(preloads(), Calls{"preload setup"});
}

TEST_F(IntentElementTest, ALinkWithAHoverStyleStillPreloadsAfterTheHoverFrame) {
    link.hover_style = true;
    t.refresh();
    // The render count shows that the next draw restyles the link without calling render, the case
    // in which the hover must survive with the callback of an earlier render.
    const int renders = t.view().renders;
    t.native().mouse_move(t.center_of("link"));
    t.draw();  // restyled for the hover without rendering the view
    EXPECT_EQ(t.view().renders, renders);
    // No time has passed since the pointer entered, so exactly 50 ms is enough unless the extra
    // frame restarted or cancelled the delay.
    t.h.platform.advance_clock(50ms);
    EXPECT_EQ(preloads(), Calls{"preload setup"});
}

TEST_F(IntentElementTest, FocusReachingTheLinkPreloadsAtOnce) {
    focus(link.last->focus_handle);
    EXPECT_EQ(preloads(), Calls{"preload setup"});
    // Focus moves from the link to an element inside it, so it never left the link and the count
    // stays at one.
    focus(link.inner);  // inside the link: no new gain
    EXPECT_EQ(preloads().size(), 1u);
    focus(link.other);
    // Focus was outside, so this counts as a new gain although the link's own handle is not the
    // focused one; the count goes from one to two.
    focus(link.inner);  // back into the link, at an element inside it
    EXPECT_EQ(preloads().size(), 2u);
    EXPECT_TRUE(t.app().foreground_executor().live_tasks() == 0) << "focus preloads leave nothing pending";
}

TEST_F(IntentElementTest, NoIntentWithoutARouterOrForUrlsOrWhenTheModeForbidsIt) {
    const struct {
        const char* name;
        LinkTarget target;
        PreloadMode mode;
        bool router;
        // What the fake router answers when asked whether to skip preloading. It matters only for
        // RouterDefault.
        bool skip;
    } cases[] = {
        {"no router", {LinkTarget::Href{SharedText("a")}}, PreloadMode::Always, false, false},
        {"a URL", {LinkTarget::Url{SharedText("https://example.com/")}}, PreloadMode::Always, true, false},
        {"a history step", {LinkTarget::History{-1}}, PreloadMode::Always, true, false},
        {"Never", {LinkTarget::Href{SharedText("a")}}, PreloadMode::Never, true, false},
        {"RouterDefault, skipped",
         {LinkTarget::Href{SharedText("a")}},
         PreloadMode::RouterDefault,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.target = c.target;
        link.mode = c.mode;
        // With a null router the link could still find one registered for the window; this fixture
        // registers none.
        link.router = c.router ? router : nullptr;
        router->skip = c.skip;
        t.refresh();
        EXPECT_FALSE(link.last.has_value());
    }
    // Counterpart of the last case: the same target and mode get an intent once the router no
    // longer asks to skip. It also shows that a link can regain an intent after renders without
    // one.
    link.mode = PreloadMode::RouterDefault;
    link.target = {LinkTarget::Href{SharedText("a")}};
    link.router = router;
    router->skip = false;
    t.refresh();
    EXPECT_TRUE(link.last.has_value());
}

}  // namespace
}  // namespace vemo_router
