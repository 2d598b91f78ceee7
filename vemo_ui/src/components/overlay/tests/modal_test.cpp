// The Modal over the manual clock: opening from its trigger, the enter and exit motion in frames
// that render no view, the settle callbacks and their pairing, focus moved in and given back, each
// way of dismissing it (and of not), motion turned off, and its layer between the window's content
// and a toast's.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/motion/easing.hpp"
#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/components/overlay/tests/modal_page.hpp"
#include "vemo_ui/src/components/overlay/tests/motion_off_cases.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::overlay {
namespace {

using namespace std::chrono_literals;
using testing::dialog;
using testing::Log;
using testing::ModalPage;

// The dialog with every callback logged.
Modal logged(ModalPage& p, Modal modal) {
    // The tests compare the whole log, so they check the order of the callbacks as well as their
    // number. An open change is logged with its flag, as in "open-change false", the others as a
    // bare word.
    modal.on_open_change = p.logging_open_change();
    modal.on_close = p.logging("close");
    modal.on_dismiss_prevented = p.logging("prevented");
    modal.on_after_enter = p.logging("after-enter");
    modal.on_after_leave = p.logging("after-leave");
    return modal;
}

// False both when no dialog is drawn and when one is drawn without the focus, so a test that must
// tell these apart checks shown() first.
bool dialog_focused(ModalPage& page) {
    const ui::AccessibilityNode* node = page.node(ui::AccessibilityRole::Dialog);
    return node != nullptr && node->focused;
}

TEST(ModalLifecycle, FromTheTriggerThroughTheEnterAndTheExit) {
    // No flag is passed in here, so the Modal keeps its own: the click on the trigger is enough to
    // open it, and escape to close it.
    ModalPage page([](ModalPage& p) {
        Modal modal = logged(p, dialog());
        modal.trigger = action::Button(ui::ElementId("open"), "Open");
        return modal;
    });
    EXPECT_FALSE(page.shown());
    page.t->click("open");
    EXPECT_EQ(page.log, Log{"open-change true"});
    ASSERT_TRUE(page.shown());
    EXPECT_TRUE(dialog_focused(page)) << "focus moves into the panel after the opening cycle";

    // The enter: opacity and scale from (0, 0.95) to (1, 1) on the standard ease-out, in frames
    // that render no view.
    const int renders = page.renders();
    // The clock moves by 100ms before the second and third checks only, so the values are read at
    // 0, 100 and 200ms after opening.
    for (const auto at : {0ms, 100ms, 200ms}) {
        SCOPED_TRACE(at.count());
        if (at > 0ms) {
            page.advance(100ms);
        }
        // Progress is the time over a 200ms enter. At 100ms it is 0.5, so the opacity is the eased
        // value of 0.5 and the scale is 0.95 plus 0.05 times that; at 200ms both reach 1.
        const float eased = motion::ease_out_default(static_cast<float>(at.count()) / 200.0f);
        EXPECT_NEAR(page.panel_opacity(), eased, 1e-3);
        EXPECT_NEAR(page.panel_scale(), 0.95f + 0.05f * eased, 1e-4);
        // The last step is left out because the enter settles there, which renders once and logs
        // "after-enter"; both are checked after the loop.
        if (at < 200ms) {
            EXPECT_EQ(page.renders(), renders);
            EXPECT_EQ(page.log, Log{"open-change true"});
        }
    }
    EXPECT_EQ(page.renders(), renders + 1) << "the settle renders once";
    EXPECT_EQ(page.log, (Log{"open-change true", "after-enter"}));

    // Escape with modifiers held still dismisses.
    page.log.clear();
    // The request is logged at once, the open change before the close, while "after-leave" waits
    // for the exit to finish.
    page.press("shift-escape");
    EXPECT_EQ(page.log, (Log{"open-change false", "close"}));
    page.advance(100ms);
    EXPECT_TRUE(page.shown()) << "the exit is still running";
    // Half of the 200ms exit has run, so the opacity is one minus the eased value of 0.5. The
    // panel has to stay drawn until the exit ends.
    EXPECT_NEAR(page.panel_opacity(), 1 - motion::ease_out_default(0.5f), 1e-3);
    page.advance(100ms);
    EXPECT_EQ(page.log, (Log{"open-change false", "close", "after-leave"}));
    EXPECT_FALSE(page.shown());
    EXPECT_TRUE(page.bounds("trigger"));
    const ui::AccessibilityNode* trigger = page.node(ui::AccessibilityRole::Button, "Open");
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->focused) << "focus is back where it was";
}

TEST(ModalLifecycle, TheTriggerOpensFromTheKeyboard) {
    // A fresh page for each key, so that each starts closed, with an empty log and the focus not
    // yet on the trigger.
    for (const char* key : {"enter", "space"}) {
        SCOPED_TRACE(key);
        ModalPage page([](ModalPage& p) {
            Modal modal = logged(p, dialog());
            modal.trigger = action::Button(ui::ElementId("open"), "Open");
            return modal;
        });
        // The keys go to whatever has the focus, so the trigger must get it first; without that
        // the presses below would prove nothing about it.
        page.press("tab");
        const ui::AccessibilityNode* trigger = page.node(ui::AccessibilityRole::Button, "Open");
        ASSERT_TRUE(trigger != nullptr && trigger->focused);
        page.press("shift-enter");  // with a modifier it is no activation
        EXPECT_TRUE(page.log.empty());
        page.press(key);
        EXPECT_EQ(page.log, Log{"open-change true"});
        EXPECT_TRUE(page.shown());
    }
}

TEST(ModalLifecycle, CreatedOpenShowsAtOnceAndReportsItsEnter) {
    ModalPage page([](ModalPage& p) {
        Modal modal = logged(p, dialog());
        modal.default_open = true;
        return modal;
    });
    ASSERT_TRUE(page.shown());
    // Compared exactly and without moving the clock: a dialog that is open when created skips the
    // enter motion. Its enter is still reported, but no open change, since nothing asked for one.
    EXPECT_EQ(page.panel_opacity(), 1);
    EXPECT_EQ(page.panel_scale(), 1);
    EXPECT_TRUE(dialog_focused(page));
    EXPECT_EQ(page.log, Log{"after-enter"});
}

TEST(ModalLifecycle, WithoutMotionLayersComeAndGoOnTheRenderThatSeesTheChange) {
    for (const testing::MotionOffCase& c : testing::kMotionOffCases) {
        SCOPED_TRACE(c.what);
        // Declared before the page because the builder reads it by reference on each render.
        // Setting it and refreshing is how the owner opens and closes the dialog here.
        bool open = false;
        ModalPage page([&](ModalPage& p) {
            Modal modal = logged(p, dialog());
            modal.open = open;
            modal.animate = c.animate;
            return modal;
        });
        // Applied while the dialog is still closed, so the theme and the App's flag are in place
        // before the first change of the open flag.
        c.apply(page.app());

        open = true;
        page.refresh();
        ASSERT_TRUE(page.shown());
        EXPECT_EQ(page.panel_opacity(), 1);
        EXPECT_EQ(page.panel_scale(), 1);
        // The clock is never advanced in this test, so both reports have to come from the refresh
        // itself. No open change is logged, because the owner changed the flag and the Modal
        // requested nothing.
        EXPECT_EQ(page.log, Log{"after-enter"});
        open = false;
        page.refresh();
        EXPECT_FALSE(page.shown());
        EXPECT_EQ(page.log, (Log{"after-enter", "after-leave"}));
        // A timer still pending would mean that some motion was scheduled although motion is off.
        EXPECT_EQ(page.t->h.platform.manual_clock().pending_timers(), 0u);
    }
}

TEST(ModalLifecycle, EnterAndLeaveComeInPairs) {
    bool open = false;
    ModalPage page([&](ModalPage& p) {
        Modal modal = logged(p, dialog());
        modal.open = open;
        return modal;
    });
    // The flag and the refresh go together: the Modal learns of the new value only when the
    // builder runs again.
    const auto set = [&](bool flag) {
        open = flag;
        page.refresh();
    };
    // Closed half-way through the enter: neither is reported.
    set(true);
    // 100ms is half of the 200ms enter, so it is cut off before it settles.
    page.advance(100ms);
    set(false);
    // Longer than a whole exit, so that a late "after-enter" or "after-leave" would have reached
    // the log by now.
    page.advance(400ms);
    EXPECT_TRUE(page.log.empty());
    EXPECT_FALSE(page.shown());

    // Reopened half-way through the exit: no leave, no second enter; it grows in from 0.95 again.
    set(true);
    page.advance(300ms);
    EXPECT_EQ(page.log, Log{"after-enter"});
    set(false);
    page.advance(100ms);
    set(true);
    // The enter starts over from scale 0.95 and opacity 0 instead of going on from where the exit
    // had got to.
    EXPECT_NEAR(page.panel_scale(), 0.95f, 1e-4);
    EXPECT_NEAR(page.panel_opacity(), 0, 1e-4);
    page.advance(300ms);
    // Still the single entry from the first enter. As no leave was reported in between, the second
    // enter finishes silently, which keeps the two callbacks in pairs.
    EXPECT_EQ(page.log, Log{"after-enter"});
    EXPECT_EQ(page.panel_opacity(), 1);
}

// Where a press lands: well outside the panel, over the window's content.
constexpr ui::Point kOutside{20, 500};

TEST(ModalDismissal, EachVariantDismissesOnceOrNotAtAll) {
    struct Row {
        const char* what;
        std::function<void(Modal&)> change;
        bool overlay;               // an "overlay" element is drawn
        bool backdrop;              // the tinted backdrop is drawn
        int closes_on_left_press;   // outside the panel
        int behind_presses;         // how many of those reached the content
        int closes_on_right_press;  // outside the panel: only the non-modal panel's listener hears it
        bool escape_closes = true;
        // Null means that this entry is not checked for the row, not that it must be absent.
        const char* prevented = nullptr;
    };
    // After the change come overlay, backdrop, closes on a left press, presses reaching the
    // content and closes on a right press. The plain non-modal row reads false, false, 1, 1, 1: no
    // layers, and the left press both dismisses and reaches the content.
    const Row rows[] = {
        {"modal with a backdrop", [](Modal&) {}, true, true, 1, 0, 0},
        {"modal without a backdrop still blocks and dismisses", [](Modal& m) { m.backdrop = false; }, true,
         false, 1, 0, 0},
        {"not modal: no overlay; the press reaches the content", [](Modal& m) { m.modal = false; }, false,
         false, 1, 1, 1},
        {"not modal, the overlay scrolling: one dismissal, the content not reached",
         [](Modal& m) {
             m.modal = false;
             m.overlay_scroll = true;
         },
         true, false, 1, 0, 0},
        {"not dismissible", [](Modal& m) { m.dismissible = false; }, true, true, 0, 0, 0, false, "prevented"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Controlled and kept open by its owner, so that every dismissal shows in the log.
        ModalPage page([&](ModalPage& p) {
            Modal modal = dialog();
            modal.open = true;
            modal.on_close = p.logging("close");
            modal.on_dismiss_prevented = p.logging("prevented");
            // Runs last, so a row can override what was set above it.
            row.change(modal);
            return modal;
        });
        EXPECT_EQ(page.bounds("overlay").has_value(), row.overlay);
        // The backdrop is recognised by its colour alone: the raised background at three quarters
        // of its alpha, matched exactly against the quads of the scene.
        ui::Hsla tint = page.theme().background_raised();
        tint.a *= 0.75f;
        bool tinted = false;
        for (const ui::Quad& quad : page.t->scene().quads()) {
            tinted = tinted || quad.background == tint;
        }
        EXPECT_EQ(tinted, row.backdrop);

        // Counts one word and ignores the other entries, so a row needs to state only the
        // callbacks it is about.
        const auto count = [&](const char* what) { return std::ranges::count(page.log, std::string(what)); };
        page.mouse_down_at(kOutside, ui::MouseButton::Right);
        EXPECT_EQ(count("close"), row.closes_on_right_press);
        page.log.clear();
        // Taken after the right press, so that whatever that press added to the counter stays out
        // of the difference.
        const int behind_before = page.behind_presses;
        page.mouse_down_at(kOutside);
        EXPECT_EQ(count("close"), row.closes_on_left_press);
        EXPECT_EQ(page.behind_presses - behind_before, row.behind_presses);
        page.log.clear();
        page.press("escape");
        EXPECT_EQ(count("close"), row.escape_closes ? 1 : 0);
        if (row.prevented != nullptr) {
            EXPECT_EQ(count(row.prevented), 1);
        }
        EXPECT_TRUE(page.shown()) << "its owner keeps it open, though on_close ran";
        // A press on the panel itself dismisses nothing.
        page.log.clear();
        // The log must be empty altogether, so in the row that is not dismissible a press on the
        // panel does not count as a prevented dismissal either.
        page.mouse_down_at(page.bounds("content")->center());
        EXPECT_TRUE(page.log.empty());
    }
}

TEST(ModalDismissal, ATriggerInAModalOwnedByItsCallerReportsTheWishOnly) {
    ModalPage page([](ModalPage& p) {
        Modal modal = logged(p, dialog());
        modal.open = true;  // the owner ignores every change
        return modal;
    });
    // Drops whatever showing the dialog has logged, leaving only what escape causes.
    page.log.clear();
    page.press("escape");
    EXPECT_EQ(page.log, (Log{"open-change false", "close"}));
    // Longer than the 200ms exit, so a dialog that had wrongly begun to leave would be gone by
    // now.
    page.advance(300ms);
    EXPECT_TRUE(page.shown());
}

TEST(ModalFocus, TabCyclesInsideAModalAndLeavesANonModalPanel) {
    for (const bool trap : {true, false}) {
        SCOPED_TRACE(trap ? "modal" : "not modal");
        ModalPage page([trap](ModalPage&) {
            Modal modal = dialog();
            modal.open = true;
            modal.modal = trap;
            modal.footer = ui::div()
                               .flex_row()
                               .child(action::Button(ui::ElementId("first"), "First"))
                               .child(action::Button(ui::ElementId("second"), "Second"));
            return modal;
        });
        // Gives the focus somewhere to go outside the panel; the modal case would prove little
        // without a stop there.
        page.before.tab_stop(true);
        page.refresh();
        ASSERT_TRUE(dialog_focused(page));
        bool left = false;
        // Four steps forward pass the two footer buttons and the close button and go beyond the
        // end, and three steps back test the other direction. The focus is looked at after each
        // chord, because it may leave and come back.
        for (const char* chord : {"tab", "tab", "tab", "tab", "shift-tab", "shift-tab", "shift-tab"}) {
            page.press(chord);
            left = left || page.focused() == page.before.id();
        }
        EXPECT_EQ(left, !trap);
    }
}

TEST(ModalLayering, AboveTheContentBelowAToastReadingTheDeclaringLocale) {
    // A colour of its own, by which the toast's quad is found again in the scene.
    const ui::Hsla toast{0.5f, 1, 0.5f, 1};
    auto arabic = std::make_shared<providers::ProviderContext>();
    arabic->locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
    ModalPage page(
        [](ModalPage&) {
            Modal modal = dialog();
            modal.open = true;
            return modal;
        },
        {640, 540},
        [&](ui::AnyElement content) -> ui::AnyElement {
            // What a toast region draws: a window-anchored layer of priority 10.
            ui::AnyElement region =
                ui::deferred(ui::anchored().position({0, 0}).child(
                                 ui::div().id("toast").w(ui::px(640)).h(ui::px(540)).bg(toast)))
                    .priority(10);
            // The scope surrounds both the page with its dialog and the toast, so the locale is
            // declared outside the layer in which the dialog is drawn.
            return providers::ProviderScope{
                arabic, ui::div().size_full().child(std::move(content)).child(std::move(region)), nullptr};
        });
    const auto& quads = page.t->scene().quads();
    // Gives the number of quads when nothing matches, which is why both results are checked
    // against the size before they are compared with each other.
    const auto index_of = [&](auto&& match) { return std::ranges::find_if(quads, match) - quads.begin(); };
    // Matched by address, not by colour, so the list above has to be a reference to the scene's
    // own quads; a copy would never match.
    const auto panel = index_of([&](const ui::Quad& q) { return &q == page.panel_quad(); });
    const auto toast_quad = index_of([&](const ui::Quad& q) { return q.background == toast; });
    ASSERT_LT(panel, static_cast<long>(quads.size()));
    ASSERT_LT(toast_quad, static_cast<long>(quads.size()));
    EXPECT_LT(panel, toast_quad);
    // Drawn later, in its own layer, it still reads the locale where it was declared.
    EXPECT_NE(page.node(ui::AccessibilityRole::Button, "إغلاق"), nullptr);
}

}  // namespace
}  // namespace vemo_ui::components::overlay
