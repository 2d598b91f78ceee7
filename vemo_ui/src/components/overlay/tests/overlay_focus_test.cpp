// Overlay focus on a page: a stop before the overlay, the overlay with two stops inside, a stop
// after it. Focus moves in when the overlay opens, back when it closes, and with the trap Tab and
// Shift-Tab stay inside.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/actions/catalogue.hpp"
#include "vemo_ui/src/actions/default_keymap.hpp"
#include "vemo_ui/src/components/overlay/overlay.hpp"

namespace vemo_ui::components::overlay {
namespace {

using ui::testing::ElementHarness;
using Log = std::vector<std::string>;

ui::FocusHandle tab_stop() {
    ui::FocusHandle handle = ui::FocusHandle::create();
    handle.tab_stop(true);
    return handle;
}

ui::Div stop(const ui::FocusHandle& handle) {
    return ui::div().h(ui::px(10)).track_focus(handle);
}

class OverlayFocusTest : public ::testing::Test {
  protected:
    // The page's switches, read by every render.
    bool uses_focus = true;  // off: the overlay's id is not rendered at all
    bool open = false;
    bool autofocus = true;
    bool trap = true;
    std::optional<ui::FocusHandle> restore_to;
    // On the next render, before the overlay: focus this (as another component might).
    std::optional<ui::FocusHandle> taken_first;

    ui::FocusHandle before = tab_stop();
    ui::FocusHandle first = tab_stop();
    ui::FocusHandle last = tab_stop();
    ui::FocusHandle after = tab_stop();
    std::optional<ui::FocusHandle> overlay;
    std::optional<ui::FocusId> focused_at_render;  // at the first render after it was reset
    Log log;
    std::unique_ptr<ElementHarness> t;

    void open_page() {
        t = std::make_unique<ElementHarness>(
            [this](ui::Window& window, ui::App& app) { return render(window, app); });
        vemo_ui::actions::register_focus_bindings(t->app());
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) {
        if (taken_first) {
            window.defer([handle = *taken_first](ui::Window& w, ui::App&) { handle.focus(w); });
            taken_first.reset();
        }
        if (uses_focus) {
            overlay = use_overlay_focus("focus", open, autofocus, restore_to, window, app);
        }
        if (!focused_at_render) {
            focused_at_render = window.focused();
        }
        // Hears the focus actions that bubble past the overlay, and lets them go on.
        const auto outer = [this](const char* what) {
            return [this, what](const ui::Action&, ui::Window&, ui::App& a) {
                log.push_back(what);
                a.propagate();
            };
        };
        ui::Div page = ui::div()
                           .flex_col()
                           .on_action<vemo_focus::FocusNext>(outer("outer next"))
                           .on_action<vemo_focus::FocusPrevious>(outer("outer previous"));
        page.child(stop(before));
        if (uses_focus && open) {
            page.child(track_overlay_focus(ui::div().flex_col().child(stop(first)).child(stop(last)),
                                           *overlay, trap));
        }
        page.child(stop(after));
        return page;
    }

    void focus(const ui::FocusHandle& handle) {
        (void)t->handle.update(t->app(), [&](auto&, ui::Window& w, auto&) { handle.focus(w); });
        t->draw();
    }
    void blur() {
        (void)t->handle.update(t->app(), [&](auto&, ui::Window& w, auto&) { w.blur(); });
        t->draw();
    }
    // A frame that renders no view (hover, motion): the remembered focus must outlive it.
    void frame_without_render() {
        (void)t->handle.update(t->app(), [](auto&, ui::Window& w, auto&) { w.request_animation_frame(); });
        t->draw();
    }
    void set_open(bool flag) {
        open = flag;
        t->refresh();
    }
    void press(const char* chord) {
        t->native().keystrokes(chord);
        t->draw();
    }
    std::optional<ui::FocusId> focused() { return t->window().focused(); }
};

TEST_F(OverlayFocusTest, OpeningMovesFocusInAfterTheFrame) {
    open_page();
    focus(before);
    focused_at_render.reset();
    set_open(true);
    EXPECT_EQ(focused_at_render, before.id());  // the render itself left focus alone
    EXPECT_EQ(focused(), overlay->id());

    // Without autofocus focus stays, and is still given back from inside.
    uses_focus = false;
    t->refresh();
    uses_focus = true;
    autofocus = false;
    set_open(false);
    focus(before);
    set_open(true);
    EXPECT_EQ(focused(), before.id());
    focus(first);
    set_open(false);
    EXPECT_EQ(focused(), before.id());
}

TEST_F(OverlayFocusTest, ClosingGivesFocusBackWhenItIsStillWhereItWas) {
    struct Row {
        const char* what;
        char then;  // before closing: 'i' focus inside, 'o' focus the stop after, 'n' blur
        bool restore_to_after = false;
        bool taken_first = false;  // the stop after is focused on the closing render, before the step runs
        char expected;             // 'b' before, 'a' after, 'i' inside
    };
    const Row rows[] = {
        {"focus inside returns", 'i', false, false, 'b'},
        {"moved outside, it stays", 'o', false, false, 'a'},
        {"nothing focused returns", 'n', false, false, 'b'},
        {"nothing focused, but taken first", 'n', false, true, 'a'},
        {"restore_to wins", 'i', true, false, 'a'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restore_to.reset();
        open = false;
        open_page();
        if (row.restore_to_after) {
            restore_to = after;
        }
        focus(before);
        set_open(true);
        frame_without_render();
        switch (row.then) {
            case 'i':
                focus(first);
                break;
            case 'o':
                focus(after);
                break;
            default:
                blur();
        }
        if (row.taken_first) {
            taken_first = after;
        }
        set_open(false);
        const ui::FocusHandle& expected = row.expected == 'b' ? before : row.expected == 'a' ? after : first;
        EXPECT_EQ(focused(), expected.id());
    }
}

TEST_F(OverlayFocusTest, AnOverlayCreatedOpenIsOpening) {
    uses_focus = false;
    open = true;
    open_page();
    focus(before);
    uses_focus = true;  // the first render under the overlay's id, already open
    t->refresh();
    EXPECT_EQ(focused(), overlay->id());
    focus(last);
    set_open(false);
    EXPECT_EQ(focused(), before.id());
}

TEST_F(OverlayFocusTest, ARememberedElementThatIsGoneIsNotFocused) {
    auto gone = std::make_unique<ui::FocusHandle>(tab_stop());
    open_page();
    focus(*gone);
    set_open(true);
    gone.reset();  // its last handle: the element is no more
    focus(first);
    set_open(false);
    EXPECT_EQ(focused(), first.id());
}

TEST_F(OverlayFocusTest, TheTrapKeepsTabAndShiftTabInsideAndStopsThem) {
    open_page();
    set_open(true);
    focus(last);
    press("tab");
    EXPECT_EQ(focused(), first.id());
    press("shift-tab");
    EXPECT_EQ(focused(), last.id());
    press("tab");
    press("shift-tab");
    EXPECT_EQ(focused(), last.id());
    EXPECT_TRUE(log.empty());  // the outer listener heard neither
}

TEST_F(OverlayFocusTest, WithoutTheTrapTabLeaves) {
    trap = false;
    open_page();
    set_open(true);
    focus(last);
    press("tab");
    EXPECT_EQ(focused(), after.id());
    focus(first);
    press("shift-tab");
    EXPECT_EQ(focused(), before.id());
    EXPECT_EQ(log, (Log{"outer next", "outer previous"}));
}

}  // namespace
}  // namespace vemo_ui::components::overlay
