// Key and action dispatch: bindings ranked by context depth reaching listeners on the focus path,
// application handlers around it with their phases, propagation, multi-chord sequences and their
// timeout, and the framework's Tab fallback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace dispatch_test {
struct Copy {
    static constexpr std::string_view name = "dispatch_test::Copy";
};
struct EditorCopy {
    static constexpr std::string_view name = "dispatch_test::EditorCopy";
};
struct Maximize {
    static constexpr std::string_view name = "dispatch_test::Maximize";
};
struct Letter {
    static constexpr std::string_view name = "dispatch_test::Letter";
};
struct FocusNext {
    static constexpr std::string_view name = "dispatch_test::FocusNext";
};
}  // namespace dispatch_test

namespace ui {
namespace {

using namespace std::chrono_literals;
using namespace dispatch_test;
using testing::ElementHarness;
using Log = std::vector<std::string>;

// A dock holding an editor, the editor focused; both listen to Copy.
struct DockAndEditor {
    FocusHandle editor = FocusHandle::create();
    Log log;
    bool editor_propagates = false;
    AnyElement render() {
        return div()
            .key_context("Dock")
            .capture_action<Copy>([this](const Action&, Window&, App&) { log.push_back("dock capture"); })
            .on_action<Copy>([this](const Action&, Window&, App&) { log.push_back("dock bubble"); })
            .on_action<EditorCopy>(
                [this](const Action&, Window&, App&) { log.push_back("dock editor-copy"); })
            .on_action<Maximize>([this](const Action&, Window&, App&) { log.push_back("maximize"); })
            .child(div()
                       .key_context("Editor")
                       .size(px(50))
                       .track_focus(editor)
                       .on_action<Copy>([this](const Action&, Window&, App& app) {
                           log.push_back("editor bubble");
                           if (editor_propagates) {
                               app.propagate();
                           }
                       })
                       .on_action<Letter>([this](const Action&, Window&, App&) { log.push_back("letter"); }));
    }
};

TEST(Dispatch, ActionsTravelCaptureThenBubbleWithApplicationHandlersAround) {
    DockAndEditor tree;
    ElementHarness t([&](Window&, App&) { return tree.render(); });
    t.app().on_action<Copy>([&](const Action&, DispatchPhase phase, App& app) {
        tree.log.push_back(phase == DispatchPhase::Bubble ? "app bubble" : "app capture");
        app.propagate();
    });
    static_assert(static_cast<int>(DispatchPhase::Bubble) == 0);
    tree.editor.focus(t.window());
    t.draw();
    EXPECT_TRUE(t.window().dispatch_action(*boxed_action<Copy>()));
    // The editor's bubble listener stops it.
    EXPECT_EQ(tree.log, (Log{"app capture", "dock capture", "editor bubble"}));
    tree.log.clear();
    tree.editor_propagates = true;
    t.window().dispatch_action(*boxed_action<Copy>());
    EXPECT_EQ(tree.log, (Log{"app capture", "dock capture", "editor bubble", "dock bubble"}));
    // Outside the focus path nothing but the application hears it.
    tree.log.clear();
    t.window().blur();
    t.draw();
    EXPECT_FALSE(t.window().dispatch_action(*boxed_action<Copy>()));  // the handler let it through
    EXPECT_EQ(tree.log, (Log{"app capture", "app bubble"}));
}

TEST(Dispatch, AKeystrokeRunsTheBestRankedBindingThatSomeoneStops) {
    DockAndEditor tree;
    ElementHarness t([&](Window&, App&) { return tree.render(); });
    t.app().bind_keys({new_default_binding<Copy>("secondary-c", "Dock"),
                       new_default_binding<EditorCopy>("secondary-c", "Editor")});
    tree.editor.focus(t.window());
    t.draw();
    // Deeper first: the editor's binding. Its action reaches only the dock, which stops it.
    t.native().keystrokes("ctrl-c");
    EXPECT_EQ(tree.log, (Log{"dock editor-copy"}));
    // With nothing focused the chain is empty: neither binding holds.
    tree.log.clear();
    t.window().blur();
    t.draw();
    t.native().keystrokes("ctrl-c");
    EXPECT_TRUE(tree.log.empty());  // nothing focused: the root's chain is empty
}

TEST(Dispatch, WhenTheBestBindingsActionIsNotStoppedTheNextOneRuns) {
    DockAndEditor tree;
    ElementHarness t([&](Window&, App&) { return tree.render(); });
    // FocusNext (context-free: the whole chain's depth) ranks above Letter (the dock's depth), but
    // nobody on the path handles it.
    t.app().bind_keys({new_default_binding<Letter>("l", "Dock"), new_default_binding<FocusNext>("l")});
    tree.editor.focus(t.window());
    t.draw();
    t.native().keystrokes("l");
    EXPECT_EQ(tree.log, (Log{"letter"}));  // FocusNext reached nobody; Letter came next
}

TEST(Dispatch, TwoChordSequencesWaitForTheSecondChordAndGiveUpAfterASecond) {
    DockAndEditor tree;
    ElementHarness t([&](Window&, App&) { return tree.render(); });
    t.app().bind_keys(
        {new_default_binding<Maximize>("secondary-k m", "Dock"), new_default_binding<Letter>("m", "Editor")});
    tree.editor.focus(t.window());
    t.draw();
    EXPECT_TRUE(t.native().keystrokes("ctrl-k"));
    EXPECT_EQ(t.window().pending_keystrokes().size(), 1u);
    t.native().keystrokes("m");
    EXPECT_EQ(tree.log, (Log{"maximize"}));
    EXPECT_TRUE(t.window().pending_keystrokes().empty());
    // After a second without the second chord the sequence is gone; "m" then counts alone.
    tree.log.clear();
    t.native().keystrokes("ctrl-k");
    t.h.platform.advance_clock(999ms);
    EXPECT_EQ(t.window().pending_keystrokes().size(), 1u);
    t.h.platform.advance_clock(1ms);
    EXPECT_TRUE(t.window().pending_keystrokes().empty());
    t.native().keystrokes("m");
    EXPECT_EQ(tree.log, (Log{"letter"}));
    // A chord that breaks the sequence counts by itself.
    tree.log.clear();
    t.native().keystrokes("ctrl-k");
    t.native().keystrokes("m");
    t.native().keystrokes("ctrl-k x m");
    EXPECT_EQ(tree.log, (Log{"maximize", "letter"}));
}

TEST(Dispatch, TabFallsBackToTheFrameworksFocusMoveWhenItsActionIsNotStopped) {
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "handled" : "not handled");
        FocusHandle a = FocusHandle::create();
        FocusHandle b = FocusHandle::create();
        a.tab_stop(true);
        b.tab_stop(true);
        int heard = 0;
        ElementHarness t([&](Window&, App&) -> AnyElement {
            Div root =
                div().flex_col().child(div().h(px(10)).track_focus(a)).child(div().h(px(10)).track_focus(b));
            if (handled) {
                root.on_action<FocusNext>([&](const Action&, Window&, App&) { ++heard; });
            }
            return root;
        });
        t.app().bind_keys({new_default_binding<FocusNext>("tab")});
        a.focus(t.window());
        t.draw();
        t.native().keystrokes("tab");
        t.draw();
        EXPECT_EQ(heard, handled ? 1 : 0);
        EXPECT_EQ(b.is_focused(t.window()), !handled);
    }
}

TEST(Dispatch, TypedTextReachesTheFocusedElementAndBubbles) {
    FocusHandle field = FocusHandle::create();
    Log log;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div()
            .on_text_input([&](const TextInputEvent& e, Window&, App&) { log.push_back("outer " + e.text); })
            .child(div().size(px(10)).track_focus(field).on_text_input(
                [&](const TextInputEvent& e, Window&, App&) { log.push_back("field " + e.text); }));
    });
    t.native().type_text("a");
    EXPECT_TRUE(log.empty());  // nothing focused: the path is the window's root alone
    field.focus(t.window());
    t.draw();
    t.native().type_text("ä");
    EXPECT_EQ(log, (Log{"field ä", "outer ä"}));
}

TEST(Dispatch, KeyListenersRunAlongTheFocusPathInBothPhases) {
    FocusHandle inner = FocusHandle::create();
    Log log;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        const auto note = [&](std::string what) {
            return [&log, what](const KeyDownEvent&, Window&, App&) { log.push_back(what); };
        };
        return div()
            .capture_key_down(note("outer capture"))
            .on_key_down(note("outer bubble"))
            .child(div()
                       .size(px(10))
                       .track_focus(inner)
                       .capture_key_down(note("inner capture"))
                       .on_key_down(note("inner bubble")))
            .child(div().size(px(10)).on_key_down(note("sibling")));
    });
    inner.focus(t.window());
    t.draw();
    t.native().key_down("a");
    EXPECT_EQ(log, (Log{"outer capture", "inner capture", "inner bubble", "outer bubble"}));
}

}  // namespace
}  // namespace ui
