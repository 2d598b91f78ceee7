// Active-link test and link following, with and without a router for the window.

#include <gtest/gtest.h>

#include <memory>

#include "ui/testing/headless_app.hpp"
#include "vemo_ui/router/src/link.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using testing::FakeRouter;
using Calls = std::vector<std::string>;

// Checks how links report being active and how they are followed, against a fake router that
// records its calls and a headless platform that records opened URLs. The functions use the router
// passed in, or else look one up in the global RouterRegistry by window. With a router, following
// a link becomes a navigate call whose answer is returned; without one, only URLs are taken, by
// opening them through the platform. The later tests build click events by hand to show which
// clicks are first offered to the router as open_modified.
struct LinkTest : ::testing::Test {
    ui::testing::HeadlessApp h;
    ui::App& app = h.app;
    ui::WindowId window = open();
    // A second window, used to show that a router registered for one window does not serve
    // another.
    ui::WindowId other = open();

    ui::WindowId open() { return ui::testing::open_blank_window(app); }
    ui::Window& win() { return *app.find_window(window); }
    // Makes sure the registry exists, then sets only this window's entry, so routers of other
    // windows stay registered. The returned pointer is shared with the registry, so a test can
    // change the router's answers afterwards.
    std::shared_ptr<FakeRouter> register_router(ui::WindowId id) {
        auto router = std::make_shared<FakeRouter>();
        (void)app.ensure_global<RouterRegistry>();
        app.update_global<RouterRegistry>([&](RouterRegistry& r, ui::App&) { r.routers[id] = router; });
        return router;
    }

    // One target of each kind. The href is relative and needs the current location to be resolved;
    // the location is already complete.
    const LinkTarget href{LinkTarget::Href{SharedText("setup")}};
    const LinkTarget location{LinkTarget::Location{{"/docs", "", "top"}}};
    const LinkTarget url{LinkTarget::Url{SharedText("https://example.com/")}};
    const LinkTarget history{LinkTarget::History{-1}};
};

TEST_F(LinkTest, WithoutARouterNothingAnswersAndOnlyUrlsAreOpened) {
    // Three ways to have no router: no registry at all, an empty one, and one that knows only the
    // other window. The passes share one app, so each builds on the one before.
    for (int setup = 0; setup < 3; ++setup) {
        SCOPED_TRACE(setup);
        if (setup == 1) {
            app.set_global(RouterRegistry{});  // an empty registry
        } else if (setup == 2) {
            (void)register_router(other);  // a router for another window only
        }
        for (const LinkTarget* target : {&href, &location, &url, &history}) {
            // The empty result means that nobody could answer, which is different from false for
            // an inactive link.
            EXPECT_EQ(link_is_active(*target, false, nullptr, win(), app), std::nullopt);
        }
        EXPECT_FALSE(activate_link(href, nullptr, win(), app));
        EXPECT_FALSE(activate_link(location, nullptr, win(), app));
        EXPECT_FALSE(activate_link(history, nullptr, win(), app));
        EXPECT_TRUE(activate_link(url, nullptr, win(), app));
    }
    // One opened URL for each of the three passes; the refused links opened nothing.
    EXPECT_EQ(
        h.platform.opened_urls(),
        (std::vector<std::string>{"https://example.com/", "https://example.com/", "https://example.com/"}));
}

TEST_F(LinkTest, TheWindowsRouterAnswersForTheResolvedLocation) {
    auto router = register_router(window);
    router->active = true;
    EXPECT_EQ(link_is_active(href, true, nullptr, win(), app), true);
    // The relative href first needs the router's location and becomes /docs/intro/setup. The true
    // argument shows up as "exact".
    EXPECT_EQ(router->calls, (Calls{"location", "is_active /docs/intro/setup exact"}));
    router->calls.clear();
    router->active = false;
    EXPECT_EQ(link_is_active(location, false, nullptr, win(), app), false);
    // A complete location is tested as it stands, without asking for the current one, and its
    // "top" part does not appear in the question.
    EXPECT_EQ(router->calls, (Calls{"is_active /docs"}));
    router->calls.clear();
    // URLs and history steps have no active state even with a router, and the router is not asked.
    EXPECT_EQ(link_is_active(url, false, nullptr, win(), app), std::nullopt);
    EXPECT_EQ(link_is_active(history, false, nullptr, win(), app), std::nullopt);
    EXPECT_TRUE(router->calls.empty());
}

TEST_F(LinkTest, ARouterGivenByTheCallerIsUsedWithoutALookup) {
    auto registered = register_router(window);
    auto given = std::make_shared<FakeRouter>();
    // A path of its own makes the two routers distinguishable: "setup" must resolve to
    // /given/setup.
    given->current.path = "/given";
    (void)link_is_active(href, false, given, win(), app);
    EXPECT_EQ(given->calls, (Calls{"location", "is_active /given/setup"}));
    EXPECT_TRUE(registered->calls.empty());
}

TEST_F(LinkTest, WithARouterEveryKindOfLinkIsNavigated) {
    auto router = register_router(window);
    EXPECT_TRUE(activate_link(href, nullptr, win(), app));
    // With a router present, a URL goes to the router too instead of straight to the platform.
    EXPECT_TRUE(activate_link(url, nullptr, win(), app));
    // From here the router refuses, and activate_link passes the refusal on. The calls are still
    // recorded, so all four appear below.
    router->takes_navigation = false;
    EXPECT_FALSE(activate_link(history, nullptr, win(), app));
    EXPECT_FALSE(activate_link(location, nullptr, win(), app));
    EXPECT_EQ(router->calls, (Calls{"navigate setup", "navigate https://example.com/", "navigate history(-1)",
                                    "navigate /docs#top"}));
    EXPECT_TRUE(h.platform.opened_urls().empty());
}

}  // namespace
}  // namespace vemo_router

namespace vemo_router {
namespace {

// Sets Control only on the release, so the tests using it show that modifiers are read from the up
// event.
ui::ClickEvent mouse_click(ui::MouseButton down, ui::MouseButton up, bool control_at_release = false) {
    ui::ClickEvent click;
    click.down.button = down;
    click.up.button = up;
    click.up.modifiers.control = control_at_release;
    return click;
}

// Carries no button choice of its own; the keyboard flag alone marks it as coming from a key.
ui::ClickEvent keyboard_click() {
    ui::ClickEvent click;
    click.keyboard = true;
    return click;
}

TEST_F(LinkTest, WithoutARouterOnlyAPlainOrControlClickOnAUrlOpensIt) {
    using ui::MouseButton;
    // The released button decides: pressed middle and released left counts as a plain click, while
    // a middle release is refused with or without Control.
    const struct {
        const char* name;
        ui::ClickEvent click;
        bool url_taken;
    } cases[] = {
        {"plain", mouse_click(MouseButton::Left, MouseButton::Left), true},
        {"control", mouse_click(MouseButton::Left, MouseButton::Left, true), true},
        {"middle", mouse_click(MouseButton::Middle, MouseButton::Middle), false},
        {"middle with control", mouse_click(MouseButton::Middle, MouseButton::Middle, true), false},
        {"pressed middle, released left", mouse_click(MouseButton::Middle, MouseButton::Left), true},
        {"keyboard", keyboard_click(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform's list grows across the cases, so each case compares with its length
        // beforehand.
        const std::size_t opened = h.platform.opened_urls().size();
        EXPECT_EQ(route_click(url, nullptr, c.click, win(), app), c.url_taken);
        EXPECT_EQ(h.platform.opened_urls().size(), opened + (c.url_taken ? 1 : 0));
        // Other kinds of link are refused for each of these clicks, as there is no router to take
        // them.
        EXPECT_FALSE(route_click(href, nullptr, c.click, win(), app));
        EXPECT_FALSE(route_click(history, nullptr, c.click, win(), app));
    }
}

TEST_F(LinkTest, AModifiedClickIsOfferedToTheRouterFirst) {
    using ui::MouseButton;
    auto router = register_router(window);
    const ui::ClickEvent middle = mouse_click(MouseButton::Middle, MouseButton::Middle);
    const ui::ClickEvent control = mouse_click(MouseButton::Left, MouseButton::Left, true);

    // When the router accepts a modified click, the click is taken and no navigate call follows.
    router->takes_modified = true;
    EXPECT_TRUE(route_click(href, nullptr, middle, win(), app));
    EXPECT_TRUE(route_click(location, nullptr, control, win(), app));
    EXPECT_EQ(router->calls, (Calls{"open_modified setup", "open_modified /docs#top"}));
    router->calls.clear();

    router->takes_modified = false;
    EXPECT_FALSE(route_click(href, nullptr, middle, win(), app)) << "a refused middle click is not taken";
    EXPECT_TRUE(route_click(href, nullptr, control, win(), app))
        << "a refused Control click follows the link";
    // The middle click ends after its refused offer. The Control click makes the same offer and
    // then falls back to navigate, which gives three calls for two clicks.
    EXPECT_EQ(router->calls, (Calls{"open_modified setup", "open_modified setup", "navigate setup"}));
    router->calls.clear();

    // URLs and history steps are never offered; a keyboard click is never modified.
    EXPECT_TRUE(route_click(url, nullptr, control, win(), app));
    // A middle click on a history step is neither offered nor followed, so it leaves no call in
    // the list below.
    EXPECT_FALSE(route_click(history, nullptr, middle, win(), app));
    ui::ClickEvent keyboard = keyboard_click();
    keyboard.up.modifiers.control = true;  // Control held on Enter: still not modified
    EXPECT_TRUE(route_click(href, nullptr, keyboard, win(), app));
    // Both clicks held Control and takes_modified is still false, yet there is no open_modified
    // call: the URL and the keyboard click went directly to navigate.
    EXPECT_EQ(router->calls, (Calls{"navigate https://example.com/", "navigate setup"}));
    EXPECT_TRUE(h.platform.opened_urls().empty());
}

}  // namespace
}  // namespace vemo_router
