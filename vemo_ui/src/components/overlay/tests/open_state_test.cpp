// The open flag whoever owns it: a binding, the caller, or the overlay itself under "value".

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/overlay/overlay.hpp"

namespace vemo_ui::components::overlay {
namespace {

using ui::testing::ElementHarness;
using Log = std::vector<std::string>;

std::string text(bool flag) {
    return flag ? "true" : "false";
}

// A view rendering modal_open_state("modal", …) with what the test sets, keeping the last answer.
struct OpenStateTest : ::testing::Test {
    std::optional<bool> controlled;
    std::optional<OpenBinding> binding;
    bool default_open = false;
    bool with_handler = true;
    Log log;
    std::optional<OpenState> state;
    int renders = 0;
    ui::GlobalElementId local_flag;  // where the overlay's own flag lives
    std::unique_ptr<ElementHarness> t;

    void open_view() {
        t = std::make_unique<ElementHarness>([this](ui::Window& window, ui::App& app) -> ui::AnyElement {
            ++renders;
            local_flag = window.global_id("modal").child("value");
            OpenCallback handler;
            if (with_handler) {
                handler = controllable::value_callback<bool>(
                    [this](const bool& v, ui::Window&, ui::App&) { log.push_back("handler " + text(v)); });
            }
            state = modal_open_state("modal", controlled, binding, default_open, handler, window, app);
            return {};
        });
    }
    void set_open(bool v) {
        const OpenCallback set = state->set_open;
        (void)t->handle.update(t->app(),
                               [&](auto&, ui::Window& window, auto& app) { (*set)(v, window, app); });
        t->draw();
    }
    bool has_local_flag() { return t->window().has_element_state<ui::Entity<bool>>(local_flag); }
};

TEST_F(OpenStateTest, ABindingIsWrittenBeforeTheHandlerAndOnlyForAChange) {
    bool stored = false;
    binding = controllable::value_binding<bool>(
        [&](ui::App&) { return stored; },
        [&](const bool& v, ui::App&) { log.push_back("write " + text(v)); });
    open_view();
    EXPECT_FALSE(state->open);
    EXPECT_FALSE(has_local_flag());
    set_open(false);
    EXPECT_TRUE(log.empty());
    set_open(true);
    EXPECT_EQ(log, (Log{"write true", "handler true"}));

    // Without a handler the binding still hears of it.
    log.clear();
    with_handler = false;
    t->refresh();
    set_open(true);
    EXPECT_EQ(log, (Log{"write true"}));
}

TEST_F(OpenStateTest, AControlledFlagOnlyReportsTheWish) {
    controlled = false;
    with_handler = false;
    open_view();
    set_open(true);  // nobody to tell: nothing at all
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(state->open);
    EXPECT_FALSE(has_local_flag());

    // A caller that ignores the request hears it again on the next press.
    with_handler = true;
    t->refresh();
    set_open(true);
    set_open(true);
    EXPECT_EQ(log, (Log{"handler true", "handler true"}));
    EXPECT_FALSE(state->open);
    set_open(false);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(OpenStateTest, TheOverlaysOwnFlagIsStoredUnderValueAndDrawsAgain) {
    default_open = false;
    open_view();
    EXPECT_FALSE(state->open);
    // A later default changes nothing.
    default_open = true;
    t->refresh();
    EXPECT_FALSE(state->open);

    const int before = renders;
    set_open(true);
    EXPECT_EQ(log, (Log{"handler true"}));
    EXPECT_TRUE(state->open);
    EXPECT_EQ(renders, before + 1);
    EXPECT_TRUE(has_local_flag());

    set_open(true);  // equal: nothing
    EXPECT_EQ(log.size(), 1u);
    set_open(false);
    EXPECT_FALSE(state->open);
    EXPECT_EQ(log, (Log{"handler true", "handler false"}));

    // Without a handler the flag still flips.
    with_handler = false;
    t->refresh();
    set_open(true);
    EXPECT_TRUE(state->open);
}

TEST(ChainCallback, ABindingThatCannotReadIsNoBinding) {
    ui::testing::HeadlessApp h;
    OpenBinding no_read;
    no_read.write = std::make_shared<const std::function<void(const bool&, ui::App&)>>(
        [](const bool&, ui::App&) { ADD_FAILURE() << "written"; });
    const ChainedCallback chained = chain_callback(no_read, true, nullptr, h.app);
    EXPECT_EQ(chained.value, true);
    EXPECT_EQ(chained.callback, nullptr);
    EXPECT_EQ(chain_callback(std::nullopt, std::nullopt, nullptr, h.app).value, std::nullopt);
}

}  // namespace
}  // namespace vemo_ui::components::overlay
