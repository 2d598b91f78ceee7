/*
 * Builds a page in a test harness and drives it the way a user would, through native key and mouse
 * events and a clock moved by hand. Opening a dialog starts a task that waits on its handle and
 * writes the result into an Answer shared with the test. The input and clock helpers draw before
 * they return, so a check made right after one sees the resulting frame. Lookups read the window's
 * current element bounds and accessibility tree.
 */
#pragma once

// A headless window whose content sits in an OverlayProvider, for the store's dialogs: a page
// Button under it, and confirm dialogs opened from the test whose answers are recorded as they
// come.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/runtime/app.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/providers/confirm_dialog.hpp"
#include "vemo_ui/src/components/providers/overlay_provider.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::providers::testing {

// Shared between the test and the waiting task, so it stays alive whichever of them lets go first.
struct Answer {
    std::optional<bool> value;  // none: still pending
};

// Both parameters are taken by value because the coroutine is suspended at co_await long after its
// caller has returned, when references could dangle.
inline ui::Task<void> record_answer(ConfirmHandle handle, std::shared_ptr<Answer> answer) {
    answer->value = co_await handle;
}

class ConfirmPage {
  public:
    explicit ConfirmPage(ui::Size size = {640, 540}, std::unique_ptr<ui::TextSystem> text_system = nullptr)
        : t(std::make_unique<ui::testing::ElementHarness>(
              [](ui::Window&, ui::App&) {
                  OverlayProvider provider("page-overlay-provider");
                  provider.children.push_back(
                      ui::div().p(ui::px(8)).child(action::Button(ui::ElementId("page-button"), "Page")));
                  return provider;
              },
              size, ui::WindowOptions{}, std::move(text_system))) {
        // Both registrations need the app, which exists only once the harness is built. The
        // refresh then renders the page again with them in place.
        icon::init_icon_registry(app());
        actions::register_focus_bindings(app());
        t->refresh();
    }

    std::unique_ptr<ui::testing::ElementHarness> t;

    ui::App& app() { return t->app(); }
    ui::Window& window() { return t->window(); }
    const theme::Theme& theme() { return *theme::theme(app()); }
    const OverlayStore& store() { return overlay_store(app()).read(app()); }

    // Opens a dialog and draws: the answer fills in when the user gives it.
    std::shared_ptr<Answer> ask(ConfirmOptions options) {
        // The dialog is opened first, because the waiting task takes over its handle. The draw
        // comes last, so the dialog is on screen when the caller gets the still pending answer.
        ConfirmHandle handle = open_confirm_dialog(std::move(options), app());
        auto answer = std::make_shared<Answer>();
        app().spawn(record_answer(std::move(handle), answer)).detach();
        t->draw();
        return answer;
    }
    std::shared_ptr<Answer> ask(std::string title = "Remove the app?") {
        return ask(ConfirmOptions(std::move(title)));
    }

    std::optional<ui::Bounds> bounds(const ui::ElementId& id) { return window().element_bounds(id); }
    // Returns the first match in tree order, and an empty name matches any name. The pointer
    // refers into the window's tree, so use it before the next draw.
    const ui::AccessibilityNode* node(ui::AccessibilityRole role, std::string_view name = {}) {
        for (const ui::AccessibilityNode& n : window().accessibility_tree().nodes()) {
            if (n.properties.role == role && (name.empty() || n.properties.name == name)) {
                return &n;
            }
        }
        return nullptr;
    }
    // False both when no button has this name and when it exists without focus.
    bool focused(std::string_view button) {
        const ui::AccessibilityNode* n = node(ui::AccessibilityRole::Button, button);
        return n != nullptr && n->focused;
    }
    void advance(ui::Duration by) {
        // The clock moves before the draw, so the frame shows animations at the new time.
        t->h.platform.advance_clock(by);
        t->draw();
    }
    void key_down(const char* chord, bool held = false) {
        t->native().key_down(chord, held);
        t->draw();
    }
    void key_up(const char* chord) {
        t->native().key_up(chord);
        t->draw();
    }
    void press_at(ui::Point at) {
        // Press and release go out with no draw between them, so both meet the same layout.
        t->native().mouse_down(at);
        t->native().mouse_up(at);
        t->draw();
    }
};

}  // namespace vemo_ui::components::providers::testing
