// Tab and Shift-Tab in a window with the library's default keymap: the focus actions reach their
// handlers along the focus path, and when none stops them the framework moves focus through the
// tab order. The listener below stands in for a focus-trapping modal: it answers the two focus
// actions in the bubble phase and keeps focus inside its container.

#include "vemo_ui/src/actions/catalogue.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"

#include "ui/testing/element_harness.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vemo_ui::actions {
namespace {

using ui::testing::ElementHarness;
using Indent = CatalogueAction<action_index("code_editor::Indent")>;
using Log = std::vector<std::string>;

void register_library_bindings(ui::App& app) {
    register_text_input_bindings(app);
    register_markdown_bindings(app);
    register_code_editor_bindings(app);
    register_focus_bindings(app);
    register_dock_bindings(app);
    register_file_explorer_bindings(app);
    register_flow_bindings(app);
}

ui::FocusHandle tab_stop() {
    ui::FocusHandle handle = ui::FocusHandle::create();
    handle.tab_stop(true);
    return handle;
}

// Moves focus one stop inside `stops`, wrapping; what a trap does with the container's stops.
void cycle_within(const std::vector<ui::FocusHandle>& stops, ui::Window& window, int step) {
    const auto count = static_cast<int>(stops.size());
    for (int at = 0; at < count; ++at) {
        if (stops[static_cast<std::size_t>(at)].is_focused(window)) {
            stops[static_cast<std::size_t>((at + step + count) % count)].focus(window);
            return;
        }
    }
    stops.front().focus(window);
}

// Stops before, inside and after an optional trapping container; the inner ones may carry the code
// editor's key context.
struct Page {
    ui::FocusHandle before = tab_stop();
    ui::FocusHandle first_inside = tab_stop();
    ui::FocusHandle last_inside = tab_stop();
    ui::FocusHandle after = tab_stop();
    bool trapping = false;
    bool inside_is_editor = false;
    Log log;

    ui::AnyElement render() {
        auto inside = [&](const ui::FocusHandle& handle) {
            ui::Div stop = ui::div().h(ui::px(10)).track_focus(handle);
            if (inside_is_editor) {
                stop.key_context("CodeEditor")
                    .on_action<Indent>(
                        [this](const ui::Action&, ui::Window&, ui::App&) { log.push_back("indent"); });
            }
            return stop;
        };
        ui::Div container = ui::div().flex_col().child(inside(first_inside)).child(inside(last_inside));
        if (trapping) {
            const auto trap = [this](int step) {
                return [this, step](const ui::Action& action, ui::Window& window, ui::App& app) {
                    const bool next = action.type_id() == ui::action_type_id<vemo_focus::FocusNext>;
                    log.push_back(next ? "trap next" : "trap previous");
                    app.stop_propagation();
                    cycle_within({first_inside, last_inside}, window, step);
                };
            };
            container.on_action<vemo_focus::FocusNext>(trap(1)).on_action<vemo_focus::FocusPrevious>(
                trap(-1));
        }
        return ui::div()
            .flex_col()
            .child(ui::div().h(ui::px(10)).track_focus(before))
            .child(std::move(container))
            .child(ui::div().h(ui::px(10)).track_focus(after));
    }
};

class FocusTraversal : public ::testing::Test {
  protected:
    // The window's root view renders `page`; the application has the library's 216 bindings.
    std::unique_ptr<ElementHarness> open(Page& page) {
        auto t = std::make_unique<ElementHarness>([&page](ui::Window&, ui::App&) { return page.render(); });
        register_library_bindings(t->app());
        // Hears every focus action first, and lets it go on.
        t->app().on_action<vemo_focus::FocusNext>(
            [&page](const ui::Action&, ui::DispatchPhase phase, ui::App& app) {
                if (phase == ui::DispatchPhase::Capture) {
                    page.log.push_back("dispatched next");
                }
                app.propagate();
            });
        t->app().on_action<vemo_focus::FocusPrevious>(
            [&page](const ui::Action&, ui::DispatchPhase phase, ui::App& app) {
                if (phase == ui::DispatchPhase::Capture) {
                    page.log.push_back("dispatched previous");
                }
                app.propagate();
            });
        return t;
    }

    static void press(ElementHarness& t, const char* chord) {
        t.native().keystrokes(chord);
        t.draw();
    }
};

TEST_F(FocusTraversal, WithoutATrapTabMovesFocusThroughTheTabOrder) {
    Page page;
    auto t = open(page);
    page.before.focus(t->window());
    t->draw();
    const auto focused = [&] { return t->window().focused(); };
    press(*t, "tab");
    EXPECT_EQ(focused(), page.first_inside.id());
    press(*t, "tab");
    EXPECT_EQ(focused(), page.last_inside.id());
    press(*t, "tab");
    EXPECT_EQ(focused(), page.after.id());  // out of the container: nothing holds it
    press(*t, "tab");
    EXPECT_EQ(focused(), page.before.id());  // wrapped
    press(*t, "shift-tab");
    EXPECT_EQ(focused(), page.after.id());
    // Each press went out as the focus action its default binding names.
    EXPECT_EQ(page.log, (Log{"dispatched next", "dispatched next", "dispatched next", "dispatched next",
                             "dispatched previous"}));
}

TEST_F(FocusTraversal, ATrapThatStopsTheFocusActionsKeepsFocusWhereItPutsIt) {
    Page page;
    page.trapping = true;
    auto t = open(page);
    page.last_inside.focus(t->window());
    t->draw();
    const auto focused = [&] { return t->window().focused(); };
    press(*t, "tab");
    EXPECT_EQ(focused(), page.first_inside.id());  // wrapped inside, not on to `after`
    press(*t, "shift-tab");
    EXPECT_EQ(focused(), page.last_inside.id());  // wrapped back inside, not to `before`
    press(*t, "shift-tab");
    EXPECT_EQ(focused(), page.first_inside.id());
    EXPECT_EQ(page.log, (Log{"dispatched next", "trap next", "dispatched previous", "trap previous",
                             "dispatched previous", "trap previous"}));
}

// In a code editor, "tab" ranks the focus action above the editor's indent.
TEST_F(FocusTraversal, InACodeEditorTheFocusActionComesBeforeIndent) {
    for (const bool trapping : {true, false}) {
        SCOPED_TRACE(trapping ? "trapped" : "not trapped");
        Page page;
        page.trapping = trapping;
        page.inside_is_editor = true;
        auto t = open(page);
        page.first_inside.focus(t->window());
        t->draw();
        press(*t, "tab");
        if (trapping) {
            // The trap stopped the focus action; indent never ran.
            EXPECT_EQ(page.log, (Log{"dispatched next", "trap next"}));
            EXPECT_EQ(t->window().focused(), page.last_inside.id());
        } else {
            // Nobody stopped the focus action, so the next-ranked binding ran; focus stays.
            EXPECT_EQ(page.log, (Log{"dispatched next", "indent"}));
            EXPECT_EQ(t->window().focused(), page.first_inside.id());
        }
    }
}

}  // namespace
}  // namespace vemo_ui::actions
