// The router's history actions: their registrations, their six bindings and the handlers that step
// the active window's router.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "ui/actions/builtin_actions.hpp"
#include "ui/testing/headless_app.hpp"
#include "vemo_ui/router/src/history.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using testing::FakeRouter;
using Calls = std::vector<std::string>;

// Checks the registry's order and what it holds for both actions. Only the two newest names and
// the oldest are pinned, so registrations in between do not matter.
TEST(RouterActions, AreRegisteredAtStartUpForwardFirstWithTheirDocumentation) {
    ui::testing::HeadlessApp h;
    const ui::ActionRegistry& registry = h.app.action_registry();
    // Pushed after the framework's two, GoBack then GoForward: the registry reads them newest first.
    const auto names = registry.names();
    // Stops the test here if names are missing, since the indexing below relies on them.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "router::GoForward");
    EXPECT_EQ(names[1], "router::GoBack");
    EXPECT_EQ(names[names.size() - 1], ui::NoAction::name);
    EXPECT_EQ(registry.documentation("router::GoBack"), "Goes back one history entry.");
    EXPECT_EQ(registry.documentation("router::GoForward"), "Goes forward one history entry.");
    for (const std::string_view name : {"router::GoBack", "router::GoForward"}) {
        const ui::ActionRegistration* registration = registry.find(name);
        ASSERT_NE(registration, nullptr);
        EXPECT_TRUE(registration->deprecated_aliases.empty());
        EXPECT_EQ(registration->deprecation_message, std::nullopt);
        ui::ActionSchemaGenerator generator;
        // No schema is offered, as neither action takes parameters.
        EXPECT_EQ(registration->json_schema(generator), std::nullopt);
    }
    EXPECT_EQ(registry.find("router::GoBack")->type_id, ui::action_type_id<router::GoBack>);
}

// The JSON value is ignored: null, an object with "steps" and an array all build an action equal
// to the plain one.
TEST(RouterActions, AreBuiltFromAnyJsonAsThePlainAction) {
    ui::testing::HeadlessApp h;
    for (auto value :
         {nlohmann::json(), nlohmann::json::object({{"steps", 3}}), nlohmann::json::array({1, 2})}) {
        auto action = h.app.build_action("router::GoForward", std::move(value));
        ASSERT_TRUE(action.has_value());
        EXPECT_TRUE(ui::is_action<router::GoForward>(**action));
        EXPECT_EQ((*action)->name(), "router::GoForward");
        // Equality is checked both ways, because an equals that always said yes would pass this
        // line alone.
        EXPECT_TRUE((*action)->equals(*ui::boxed_action<router::GoForward>()));
        EXPECT_FALSE((*action)->equals(*ui::boxed_action<router::GoBack>()));
    }
}

// A headless application with the history bindings registered but no window and no router. Tests
// open windows and register routers as they need them, and can look up bindings without pressing
// keys.
struct HistoryTest : ::testing::Test {
    ui::testing::HeadlessApp h;
    // Refers into `h`, which must therefore be declared first.
    ui::App& app = h.app;

    HistoryTest() { register_router_bindings(app); }

    ui::WindowId open() { return ui::testing::open_blank_window(app); }
    // Enters a new fake router for the window, replacing an earlier one, and returns it so the
    // test can set its answers and read its calls.
    std::shared_ptr<FakeRouter> register_router(ui::WindowId id) {
        auto router = std::make_shared<FakeRouter>();
        (void)app.ensure_global<RouterRegistry>();
        // The global must exist before it is updated, hence the ensure_global call just before.
        app.update_global<RouterRegistry>([&](RouterRegistry& r, ui::App&) { r.routers[id] = router; });
        return router;
    }
    void deactivate(ui::WindowId id) { h.platform.window(id)->set_active(false); }

    // The action the keymap gives `keys` with the focus inside `contexts`, if any.
    const ui::Action* action_for(std::string_view keys, std::vector<std::string_view> contexts) {
        // The result is dereferenced below without a check, so `keys` has to be valid keystroke
        // text. The same holds for each context.
        auto typed = ui::parse_keystrokes(keys);
        std::vector<ui::KeyContext> chain;
        // The chain keeps the order given, which the callers write from the outermost context to
        // the innermost.
        for (const std::string_view context : contexts) {
            chain.push_back(*ui::KeyContext::parse(context));
        }
        const auto ranked = app.keymap().bindings_for_input(*typed, chain);
        // The front match is the one that wins. Null means no binding applies, and callers that
        // dereference the result rely on a match.
        return ranked.matched.empty() ? nullptr : &ranked.matched.front()->action();
    }
};

// Pins the keymap's full list in order. The Back and Forward keys appear twice, once without a
// context and once for "Router", which is why one press inside a router can reach two bindings.
TEST_F(HistoryTest, SixBindingsTwoInsideARouterThenFourOfWhichTwoEverywhere) {
    const auto bindings = app.keymap().bindings();
    ASSERT_EQ(bindings.size(), 6u);
    const struct {
        const char* keys;
        std::string_view action;
        const char* context;  // nullptr: everywhere
    } expected[] = {
        {"alt-left", "router::GoBack", "Router"}, {"alt-right", "router::GoForward", "Router"},
        {"back", "router::GoBack", nullptr},      {"forward", "router::GoForward", nullptr},
        {"back", "router::GoBack", "Router"},     {"forward", "router::GoForward", "Router"},
    };
    // `expected` has six rows, and the size check above keeps this index within them.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        SCOPED_TRACE(expected[i].keys);
        ASSERT_EQ(bindings[i].keystrokes().size(), 1u);
        EXPECT_EQ(bindings[i].keystrokes()[0].to_string(), expected[i].keys);
        EXPECT_EQ(bindings[i].action().name(), expected[i].action);
        if (expected[i].context == nullptr) {
            // A binding for everywhere has no predicate at all, rather than one that is always
            // true.
            EXPECT_EQ(bindings[i].predicate(), nullptr);
        } else {
            ASSERT_NE(bindings[i].predicate(), nullptr);
            EXPECT_EQ(bindings[i].predicate()->to_string(), expected[i].context);
        }
    }
    EXPECT_EQ(bindings[0].predicate(), bindings[0].predicate()) << "shared between copies";
}

TEST_F(HistoryTest, AltLeftActsOnlyInsideARouterAndTheBackKeyEverywhere) {
    EXPECT_EQ(action_for("alt-left", {"Window", "Pane"}), nullptr);
    EXPECT_EQ(action_for("alt-right", {}), nullptr);
    // "Router" need not be the innermost context: the focus may sit in a "Link" within it.
    const ui::Action* inside = action_for("alt-left", {"Window", "Router", "Link"});
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(ui::is_action<router::GoBack>(*inside));
    EXPECT_TRUE(ui::is_action<router::GoForward>(*action_for("alt-right", {"Router"})));
    // No context, unrelated contexts and a router: the Back and Forward keys must resolve to the
    // same actions in all three.
    for (const auto& chain : {std::vector<std::string_view>{}, {"Window", "Pane"}, {"Router"}}) {
        const ui::Action* back = action_for("back", chain);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(ui::is_action<router::GoBack>(*back));
        EXPECT_TRUE(ui::is_action<router::GoForward>(*action_for("forward", chain)));
    }
}

// The keymap only supplies the actions here. Dispatching them globally leaves the focus out of it,
// so the choice of router rests on the active window alone.
TEST_F(HistoryTest, ABindingDispatchedStepsTheActiveWindowsRouter) {
    const auto first = open();
    const auto second = open();  // active
    auto first_router = register_router(first);
    auto second_router = register_router(second);
    EXPECT_TRUE(app.dispatch_global_action(*action_for("alt-left", {"Router"})));
    EXPECT_TRUE(app.dispatch_global_action(*action_for("forward", {})));
    // Each step is preceded by its own question: back gives "can_go_back" then "go -1", forward
    // "can_go_forward" then "go 1".
    EXPECT_EQ(second_router->calls, (Calls{"can_go_back", "go -1", "can_go_forward", "go 1"}));
    EXPECT_TRUE(first_router->calls.empty());
}

// With exactly one window open there is no doubt which is meant, so it is stepped even while
// inactive.
TEST_F(HistoryTest, WithoutAnActiveWindowTheOnlyOpenOneIsStepped) {
    const auto only = open();
    auto router = register_router(only);
    deactivate(only);
    // Guards the premise: were the window still active, the test would pass without reaching the
    // fallback.
    ASSERT_FALSE(app.active_window().has_value());
    EXPECT_TRUE(app.dispatch_global_action(*ui::boxed_action<router::GoBack>()));
    EXPECT_EQ(router->calls, (Calls{"can_go_back", "go -1"}));
}

// A false result from dispatch_global_action means that no handler consumed the action. The cases
// run in order on one application, each building on the windows and routers left by the one
// before.
TEST_F(HistoryTest, NothingToStepLetsTheActionPropagate) {
    // No window at all.
    EXPECT_FALSE(app.dispatch_global_action(*ui::boxed_action<router::GoBack>()));

    // Two open windows and none active.
    const auto a = open();
    // Opening `b` makes it the active window, so deactivating it alone leaves none active.
    const auto b = open();
    auto router_a = register_router(a);
    auto router_b = register_router(b);
    deactivate(b);
    ASSERT_FALSE(app.active_window().has_value());
    EXPECT_FALSE(app.dispatch_global_action(*ui::boxed_action<router::GoBack>()));
    EXPECT_TRUE(router_a->calls.empty());
    EXPECT_TRUE(router_b->calls.empty());

    // The active window has no router.
    h.platform.window(a)->set_active(true);
    // `b` keeps its router, which would agree to a step, yet the action is not taken: an active
    // window without a router does not fall back to another window's.
    app.update_global<RouterRegistry>([&](RouterRegistry& r, ui::App&) { r.routers.erase(a); });
    EXPECT_FALSE(app.dispatch_global_action(*ui::boxed_action<router::GoForward>()));

    // A router at the start of its history: asked, never stepped.
    auto router = register_router(a);
    // Only `back` is off at first. `forward` follows before its own dispatch, so each action meets
    // a refusal in its own direction.
    router->back = false;
    EXPECT_FALSE(app.dispatch_global_action(*ui::boxed_action<router::GoBack>()));
    router->forward = false;
    EXPECT_FALSE(app.dispatch_global_action(*ui::boxed_action<router::GoForward>()));
    // One question per action and no "go" line. The list starts empty because register_router made
    // a new fake for `a`.
    EXPECT_EQ(router->calls, (Calls{"can_go_back", "can_go_forward"}));
}

// A global handler can be called in both phases, and acting in each would step twice for one key
// press. The Capture calls must not even question the router.
TEST_F(HistoryTest, OnlyTheBubblePhaseCallSteps) {
    const auto w = open();
    auto router = register_router(w);
    handle_go_back(*ui::boxed_action<router::GoBack>(), ui::DispatchPhase::Capture, app);
    handle_go_forward(*ui::boxed_action<router::GoForward>(), ui::DispatchPhase::Capture, app);
    EXPECT_TRUE(router->calls.empty());
    // The same action in the Bubble phase does step, which shows that the phase alone held the
    // earlier calls back.
    handle_go_forward(*ui::boxed_action<router::GoForward>(), ui::DispatchPhase::Bubble, app);
    EXPECT_EQ(router->calls, (Calls{"can_go_forward", "go 1"}));
}

// Each handler accepts its own action type only, and ends the process with a message naming the
// handler otherwise. No window is needed, since the process ends before a missing router could
// matter.
TEST_F(HistoryTest, AHandlerGivenAnotherActionStops) {
    // In this style the child process runs the test from its start instead of continuing from a
    // fork, which matters when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(handle_go_back(*ui::boxed_action<router::GoForward>(), ui::DispatchPhase::Bubble, app),
                 "the router::GoBack handler was given another action");
    EXPECT_DEATH(handle_go_forward(*ui::boxed_action<ui::NoAction>(), ui::DispatchPhase::Bubble, app),
                 "the router::GoForward handler was given another action");
}

}  // namespace
}  // namespace vemo_router
