// The router's actions and bindings beside the library's, as initialisation installs them: the
// start-up list and the registry read the router's two first, and the router's six bindings come
// last, after the library's 216.

#include <gtest/gtest.h>

#include "ui/actions/builtin_actions.hpp"
#include "ui/testing/headless_app.hpp"
#include "vemo_ui/router/src/history.hpp"
#include "vemo_ui/src/actions/catalogue.hpp"
#include "vemo_ui/src/init/init.hpp"

namespace vemo_ui::init {
namespace {

TEST(LibraryKeymap, TheRegistryHolds194ActionsWithTheRoutersTwoFirst) {
    ui::testing::HeadlessApp h;
    const ui::ActionRegistry& registry = h.app.action_registry();
    ASSERT_EQ(registry.size(), 194u);  // the library's 190, the router's 2, the framework's 2
    const auto names = registry.names();
    EXPECT_EQ(names[0], "router::GoForward");
    EXPECT_EQ(names[1], "router::GoBack");
    // Then the library's in the reverse of their start-up order, and the framework's two last.
    const auto& catalogue = actions::catalogue;
    EXPECT_EQ(names[2], catalogue[catalogue.size() - 1].name);
    EXPECT_EQ(names[191], catalogue[0].name);
    EXPECT_EQ(names[193], ui::NoAction::name);
}

TEST(LibraryKeymap, InitialisationLeaves222BindingsWithTheRoutersSixLast) {
    ui::testing::HeadlessApp h;
    init_component_library(h.app);
    const auto bindings = h.app.keymap().bindings();
    ASSERT_EQ(bindings.size(), 222u);
    EXPECT_EQ(bindings[0].action().name(), "vemo_text_input::Backspace");
    EXPECT_EQ(bindings[216].keystrokes()[0].to_string(), "alt-left");
    EXPECT_EQ(bindings[216].action().name(), "router::GoBack");
    EXPECT_EQ(bindings[221].action().name(), "router::GoForward");
}

}  // namespace
}  // namespace vemo_ui::init
