// What a click on a Button does: the order of its handlers, the busy state of loading_auto, the
// router link, and the cases where the button or the App goes away while a handler runs.

#include "vemo_ui/src/components/action/button_click.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vemo_ui/router/src/tests/fake_router.hpp"
#include "vemo_ui/src/components/action/tests/button_test_support.hpp"

namespace vemo_ui::components::action {
namespace {

using namespace std::chrono_literals;
using testing::button;
using testing::ButtonWindow;

// The log is borrowed and must be set before the first click, since run writes through the pointer
// without a check. Whatever pending holds at the time is what is_pending answers.
struct RecordingTarget final : ActionTarget {
    std::vector<std::string>* log = nullptr;
    bool pending = false;
    void run(ui::Window&, ui::App&) override { log->push_back("run"); }
    bool is_pending(ui::Window&) override { return pending; }
};

// A handler whose task lasts 100 ms of the manual clock.
AsyncClickHandler slow_handler(std::vector<std::string>& log) {
    // The first entry is logged during the click itself. The inner coroutine takes the App and the
    // log as parameters and not as captures, because its lambda is a temporary that is gone once
    // the task is returned, while parameters live in the coroutine's frame. Both are references,
    // so the log must outlive the task.
    return [&log](const ui::ClickEvent&, ui::Window&, ui::App& app) -> ui::Task<void> {
        log.push_back("async");
        return [](ui::App& a, std::vector<std::string>& into) -> ui::Task<void> {
            co_await a.timer(100ms);
            into.push_back("async done");
        }(app, log);
    };
}

// Reads the state from the accessibility tree, where a busy button is reported as disabled. A
// button that is missing also counts as not busy.
bool busy(ButtonWindow& w, const char* name) {
    const ui::AccessibilityNode* node = w.node(ui::AccessibilityRole::Button, name);
    return node != nullptr && node->properties.disabled;
}

TEST(ButtonClick, RunsTheHandlersInOrderAndLoadingAutoStaysBusyUntilTheTaskEnds) {
    // Declared before the window because the builder and the handlers hold it by reference, and
    // locals are destroyed in reverse order.
    std::vector<std::string> log;
    auto target = std::make_shared<RecordingTarget>();
    target->log = &log;
    ButtonWindow w([&] {
        return ui::AnyElement(
            button("b", "Go")
                .with_loading_auto()
                .with_on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) { log.push_back("click"); })
                .with_on_click_async(slow_handler(log))
                .with_action_target(target));
    });
    w.h.click("b");
    // The target runs within the click and does not wait for the task, whose closing entry is
    // still absent.
    EXPECT_EQ(log, (std::vector<std::string>{"click", "async", "run"}));
    EXPECT_TRUE(busy(w, "Go"));
    w.h.click("b");
    EXPECT_EQ(log.size(), 3u) << "a second click while busy runs nothing";
    // Moving the manual clock ends the timer; the draw then brings the cleared flag into the tree
    // that busy reads.
    w.h.h.platform.advance_clock(100ms);
    w.h.draw();
    EXPECT_EQ(log.back(), "async done");
    EXPECT_FALSE(busy(w, "Go"));
    w.h.click("b");
    // Four entries from the first round plus three from this click, whose own task is still
    // waiting.
    EXPECT_EQ(log.size(), 7u) << "clickable again";
}

TEST(ButtonClick, WithoutLoadingAutoTheTaskRunsButTheButtonNeverLooksBusy) {
    std::vector<std::string> log;
    ButtonWindow w([&] { return ui::AnyElement(button("b", "Go").with_on_click_async(slow_handler(log))); });
    w.h.click("b");
    // The task is still waiting on its timer here, so an idle button means the flag was not
    // raised, not that the work had finished.
    EXPECT_FALSE(busy(w, "Go"));
    w.h.h.platform.advance_clock(100ms);
    w.h.draw();
    EXPECT_EQ(log, (std::vector<std::string>{"async", "async done"}));
}

TEST(ButtonClick, APendingTargetMakesALoadingAutoButtonBusy) {
    std::vector<std::string> log;
    auto target = std::make_shared<RecordingTarget>();
    target->log = &log;
    target->pending = true;
    ButtonWindow w(
        [&] { return ui::AnyElement(button("b", "Go").with_loading_auto().with_action_target(target)); });
    EXPECT_TRUE(busy(w, "Go"));
    w.h.click("b");
    EXPECT_TRUE(log.empty());
    // A plain bool notifies nobody, so the refresh is needed to make the button ask its target
    // again.
    target->pending = false;
    w.h.refresh();
    EXPECT_FALSE(busy(w, "Go"));
}

TEST(ButtonClick, DisabledAndLoadingButtonsRunNothing) {
    int clicks = 0;
    const auto count = [&](const ui::ClickEvent&, ui::Window&, ui::App&) { ++clicks; };
    ButtonWindow w([&] {
        return ui::AnyElement(ui::div()
                                  .flex_row()
                                  .child(button("d", "D").with_disabled().with_on_click(count))
                                  .child(button("l", "L").with_loading().with_on_click(count)));
    });
    w.h.click("d");
    w.h.click("l");
    // Both buttons share the counter, so zero covers the disabled and the loading one together.
    EXPECT_EQ(clicks, 0);
}

TEST(ButtonClick, ALinkRunsTheHandlerBeforeNavigatingAndEveryButtonNavigatesOnce) {
    auto router = std::make_shared<vemo_router::testing::FakeRouter>();
    std::vector<std::string> log;
    ButtonWindow w([&] {
        return ui::AnyElement(button("b", "Docs")
                                  .with_link(vemo_router::LinkTarget{vemo_router::LinkTarget::Href{"guide"}})
                                  .with_router(router)
                                  .with_on_click([&](const ui::ClickEvent&, ui::Window&, ui::App&) {
                                      // Records how many navigations the router has seen when the
                                      // handler runs; 0 shows that the handler comes before the
                                      // link.
                                      log.push_back(
                                          "click, navigated " +
                                          std::to_string(router->calls_starting_with("navigate").size()));
                                  }));
    });
    w.h.click("b");
    EXPECT_EQ(log, (std::vector<std::string>{"click, navigated 0"}));
    EXPECT_EQ(router->calls_starting_with("navigate").size(), 1u);
    w.h.click("b", ui::MouseButton::Right);
    // The count is cumulative: one from the left click and one from this right click.
    EXPECT_EQ(router->calls_starting_with("navigate").size(), 2u) << "a right click navigates once";
}

// The button leaves the tree while its handler runs: its state goes with it, and the handler's end
// finds nothing to clear.
TEST(ButtonClick, AButtonGoneBeforeItsTaskEndsIsLeftAlone) {
    std::vector<std::string> log;
    // The builder reads this by reference, so changing it and refreshing takes the button out of
    // the tree.
    bool shown = true;
    ButtonWindow w([&] {
        if (!shown) {
            return ui::AnyElement(ui::div());
        }
        return ui::AnyElement(button("b", "Go").with_loading_auto().with_on_click_async(slow_handler(log)));
    });
    w.h.click("b");
    shown = false;
    w.h.refresh();
    w.h.refresh();
    w.h.h.platform.advance_clock(100ms);
    w.h.draw();
    // The task is not tied to the button: it runs to its end although the button has gone.
    EXPECT_EQ(log.back(), "async done");
    shown = true;
    // The button returns under the same id, so busy state left over from the first one would show
    // here.
    w.h.refresh();
    EXPECT_FALSE(busy(w, "Go")) << "a new button starts idle";
}

// The App goes away with the handler's task pending: the task is cancelled, nothing stops.
TEST(ButtonClick, AnAppReleasedBeforeTheTaskEndsCancelsIt) {
    std::vector<std::string> log;
    {
        // The inner scope destroys the window and its App while the log stays alive to be checked.
        ButtonWindow w([&] {
            return ui::AnyElement(
                button("b", "Go").with_loading_auto().with_on_click_async(slow_handler(log)));
        });
        w.h.click("b");
        EXPECT_TRUE(busy(w, "Go"));
    }
    // A task that had resumed would have added a second entry.
    EXPECT_EQ(log, (std::vector<std::string>{"async"}));
}

}  // namespace
}  // namespace vemo_ui::components::action
