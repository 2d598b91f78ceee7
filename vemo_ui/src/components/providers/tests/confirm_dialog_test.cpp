// Confirm dialogs in a window with an OverlayProvider: ids, every way of answering (and of not),
// the exit and the entry's removal, the leave-page question, stacking, an entry closed before it
// was ever drawn, and Enter confirming only as a plain press and release inside the dialog.

#include "vemo_ui/src/components/providers/confirm_dialog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "vemo_ui/src/components/providers/tests/confirm_page.hpp"

namespace vemo_ui::components::providers {
namespace {

using namespace std::chrono_literals;
using testing::ConfirmPage;

// With the default 640 by 540 page this lies 20 px in from the left edge and 20 px above the
// bottom, which the tests count on being clear of the panel. A page built with another size may
// need another point.
constexpr ui::Point kBackdrop{20, 520};

// Id of the first dialog opened in a page. Each test builds its own ConfirmPage, so numbering
// starts at 1 again, and the button ids are this text plus "-confirm" or "-cancel".
const char* kFirst = "vemo-confirm-OverlayId(1)";

// Finds the panel by its quad, the one with the bounds of "content" and the theme's background,
// then reads the opacity of the layer it is drawn on. The fade lives in the layer, so the colour
// match still holds halfway through an exit. The base is used only in the failure message. The
// fallback of -1 would satisfy a "less than 1" check, so it is ADD_FAILURE that makes a missing
// panel fail the test.
float panel_opacity(ConfirmPage& page, const ui::ElementId& base) {
    const auto content = page.window().element_bounds(ui::ElementId("content"));
    for (const ui::Quad& quad : page.t->scene().quads()) {
        if (content && quad.bounds == *content && quad.background == page.theme().background()) {
            return page.t->scene().layers()[quad.layer].world_opacity;
        }
    }
    ADD_FAILURE() << "no panel drawn for " << base.to_string();
    return -1;
}

TEST(ConfirmDialog, TheFirstDialogsIdsAndNoCloseButton) {
    ConfirmPage page;
    const auto answer = page.ask();
    // The empty suffix stands for the dialog's own id.
    for (const std::string suffix : {"", "-confirm", "-cancel"}) {
        EXPECT_TRUE(page.bounds(ui::ElementId(kFirst + suffix))) << suffix;
    }
    EXPECT_FALSE(page.bounds("close"));
    const ui::AccessibilityNode* dialog = page.node(ui::AccessibilityRole::Dialog, "Remove the app?");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->focused) << "focus moved into it";
    // The clock has not moved since the dialog opened, so an entry animation starting from a lower
    // opacity would show up here.
    EXPECT_EQ(panel_opacity(page, kFirst), 1) << "full size and opacity on its first frame";
    EXPECT_FALSE(answer->value.has_value());
}

TEST(ConfirmDialog, EachAnswerThenTheExitThenTheEntryIsGone) {
    struct Row {
        const char* what;
        std::function<void(ConfirmPage&)> act;
        bool answer;
    };
    // Every row settles the answer, so the expected value is a plain bool: only the confirm button
    // gives true, and the three ways of backing out give false.
    const Row rows[] = {
        {"Confirm", [](ConfirmPage& p) { p.t->click(std::string(kFirst) + "-confirm"); }, true},
        {"Cancel", [](ConfirmPage& p) { p.t->click(std::string(kFirst) + "-cancel"); }, false},
        {"Escape",
         [](ConfirmPage& p) {
             p.key_down("escape");
             p.key_up("escape");
         },
         false},
        {"the backdrop", [](ConfirmPage& p) { p.press_at(kBackdrop); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ConfirmPage page;
        const auto answer = page.ask();
        row.act(page);
        // No clock time passes between the act and this check, so the answer has to arrive when
        // the exit starts, not when it ends.
        EXPECT_EQ(answer->value, row.answer);
        // A second answer (a double click) changes nothing.
        page.t->click(std::string(kFirst) + (row.answer ? "-cancel" : "-confirm"));
        // The click before this went to the button with the opposite meaning, so a second answer
        // that got through would flip the value.
        EXPECT_EQ(answer->value, row.answer);
        ASSERT_EQ(page.store().entries.size(), 1u) << "closing: drawn for its exit";
        // The first 100 ms must land inside the exit, with the panel partly faded. The next 100 ms
        // brings the total to 200 ms, by which time the entry must have left the store.
        page.advance(100ms);
        EXPECT_LT(panel_opacity(page, kFirst), 1);
        page.advance(100ms);
        EXPECT_TRUE(page.store().entries.empty());
        EXPECT_FALSE(page.bounds(kFirst));
        // Two outcomes pass: focus is back on the page's button, or nothing in the window has it.
        EXPECT_TRUE(page.focused("Page") || !page.window().focused()) << "focus is not left in a gone dialog";
        // The next dialog gets the next id.
        page.ask();
        // The store is empty at this point, yet the new id is 2: ids are not reused once an entry
        // is removed.
        EXPECT_TRUE(page.bounds("vemo-confirm-OverlayId(2)"));
    }
}

TEST(ConfirmDialog, WithMotionOffTheEntryGoesWithTheRenderThatClosesIt) {
    ConfirmPage page;
    // Set before the dialog opens, so that both its opening and its closing run under reduced
    // motion.
    page.app().set_reduced_motion(true);
    const auto answer = page.ask();
    page.t->click(std::string(kFirst) + "-confirm");
    EXPECT_EQ(answer->value, true);
    // The clock is never advanced here, so an exit that still waited for time to pass would leave
    // the entry in the store.
    EXPECT_TRUE(page.store().entries.empty());
}

TEST(ConfirmDialog, NotDismissibleWaitsForAButton) {
    ConfirmPage page;
    ConfirmOptions options("Remove the app?");
    options.dismissible = false;
    const auto answer = page.ask(options);
    page.key_down("escape");
    page.key_up("escape");
    page.press_at(kBackdrop);
    // Longer than the 200 ms in which a closing dialog disappears elsewhere in these tests, so one
    // that had begun to close would be gone by the next checks.
    page.advance(300ms);
    EXPECT_FALSE(answer->value.has_value());
    EXPECT_TRUE(page.bounds(kFirst));
    page.t->click(std::string(kFirst) + "-cancel");
    EXPECT_EQ(answer->value, false);
}

TEST(ConfirmDialog, AnEntryClosedBeforeItsFirstFrameIsRemoved) {
    ConfirmPage page;
    // Opened directly because page.ask() draws before it returns, and the entry must be closed
    // while no frame has shown it. Keeping the handle also lets the test read the channel itself.
    ConfirmHandle handle = open_confirm_dialog(ConfirmOptions("Remove the app?"), page.app());
    // The null argument closes the entry without giving a value.
    close_overlay(overlay_store(page.app()), handle.id, nullptr, page.app());
    page.t->draw();
    EXPECT_TRUE(page.store().entries.empty());
    EXPECT_FALSE(page.bounds(kFirst));
    // Two wrappers surround the optional<bool> that was sent. Each is asserted before it is
    // dereferenced, since reading through an empty one would be undefined.
    const auto got = handle.answer.try_recv();
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, std::nullopt) << "answered without a value, which reads as false";
}

TEST(ConfirmDialog, AHandleWhoseSenderWentAnswersFalse) {
    ConfirmPage page;
    // The channel is made by hand and no dialog is opened, so id 7 belongs to no entry. Moving the
    // sender into an inner scope destroys it at the closing brace, before anything awaits the
    // receiver.
    auto [sender, receiver] = ui::oneshot<std::optional<bool>>();
    { auto dropped = std::move(sender); }
    auto answer = std::make_shared<testing::Answer>();
    page.app()
        .spawn(testing::record_answer(ConfirmHandle{OverlayId{7}, std::move(receiver)}, answer))
        .detach();
    page.t->draw();
    EXPECT_EQ(answer->value, false);
}

TEST(ConfirmDialog, LeavePageAsksWithAnErrorColouredLeave) {
    ConfirmPage page;
    auto answer = std::make_shared<testing::Answer>();
    // The page's ask() is bypassed because confirm_leave_page opens its own dialog and yields the
    // answer itself. It is still the first dialog in this page, so kFirst names it.
    page.app()
        .spawn([answer](ui::App& app) -> ui::Task<void> {
            answer->value = co_await confirm_leave_page("Your changes are not saved.", app);
        })
        .detach();
    page.t->draw();
    ASSERT_NE(page.node(ui::AccessibilityRole::Dialog, "Leave this page?"), nullptr);
    ASSERT_NE(page.node(ui::AccessibilityRole::Button, "Stay"), nullptr);
    ASSERT_NE(page.node(ui::AccessibilityRole::Button, "Leave"), nullptr);
    const ui::Bounds leave = *page.bounds(std::string(kFirst) + "-confirm");
    const ui::Bounds stay = *page.bounds(std::string(kFirst) + "-cancel");
    EXPECT_LT(stay.origin.x, leave.origin.x) << "Stay, then Leave at the end";
    // The fill is the error colour (the Button nudges its rest colours by at most 1/255).
    const auto near = [](ui::Hsla a, ui::Hsla b) {
        // Compared as RGB because a nudge of 1/255 in a channel can shift the hue or saturation of
        // a near-grey colour much further. A channel of 200 against 201 passes, while 200 against
        // 203 does not.
        const ui::Rgba x = ui::to_rgba(a);
        const ui::Rgba y = ui::to_rgba(b);
        return std::abs(x.r - y.r) < 2.0f / 255 && std::abs(x.g - y.g) < 2.0f / 255 &&
               std::abs(x.b - y.b) < 2.0f / 255 && std::abs(x.a - y.a) < 2.0f / 255;
    };
    bool error_fill = false;
    for (const ui::Quad& quad : page.t->scene().quads()) {
        // More than one quad may share the button's bounds, so a single one with the error fill is
        // enough.
        error_fill = error_fill || (quad.bounds == leave && near(quad.background, page.theme().error()));
    }
    EXPECT_TRUE(error_fill);
    const auto icon = page.bounds("i-lucide-triangle-alert");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(leave.contains(icon->center()));
    EXPECT_LT(icon->center().x, leave.center().x) << "the icon before the label";
    page.t->click(std::string(kFirst) + "-confirm");
    EXPECT_EQ(answer->value, true);
}

TEST(ConfirmDialog, TwoDialogsStackInCreationOrder) {
    ConfirmPage page;
    const auto first = page.ask("First?");
    const auto second = page.ask("Second?");
    // Both panels carry the id "content", so all bounds under that id are counted. This also
    // establishes that both dialogs are drawn before their order is compared.
    ASSERT_EQ(page.window().all_element_bounds(ui::ElementId("content")).size(), 2u);
    const auto& nodes = page.window().accessibility_tree().nodes();
    // Gives a title's index in the accessibility tree, whose order is taken as the drawing order.
    // A title that is not found gives the size of the list.
    const auto place = [&](const char* title) {
        return std::ranges::find_if(
                   nodes, [&](const ui::AccessibilityNode& n) { return n.properties.name == title; }) -
               nodes.begin();
    };
    EXPECT_LT(place("First?"), place("Second?")) << "drawn in creation order";
    // The second dialog's backdrop lies over the first panel: the pointer goes to the second.
    page.press_at(kBackdrop);
    EXPECT_EQ(second->value, false);
    EXPECT_FALSE(first->value.has_value());
    // Lets the second dialog finish its exit, so that it no longer covers the first one's buttons.
    // The first keeps its id although another dialog came and went.
    page.advance(200ms);
    page.t->click(std::string(kFirst) + "-confirm");
    EXPECT_EQ(first->value, true);
}

// Enter confirms when it is pressed and released inside the dialog with nothing else in between.
TEST(ConfirmDialog, EnterConfirmsOnlyAsAPlainPressAndRelease) {
    // The first function runs on the bare page and the second once the dialog is up. An empty
    // answer means that the dialog must still be waiting afterwards.
    struct Row {
        const char* what;
        std::function<void(ConfirmPage&)> before_opening;
        std::function<void(ConfirmPage&)> keys;
        std::optional<bool> answer;
    };
    // Checks the focus before each press, so a button that already has it gets no Tab. The limit
    // of six keeps a button that cannot be reached from looping forever.
    const auto tab_to = [](ConfirmPage& p, const char* button) {
        for (int i = 0; i < 6 && !p.focused(button); ++i) {
            p.key_down("tab");
            p.key_up("tab");
        }
        ASSERT_TRUE(p.focused(button));
    };
    const auto nothing = [](ConfirmPage&) {};
    // The first row is the plain case, with focus left where opening put it. Each row expecting no
    // answer breaks one condition: a modifier, a repeat, a press made before opening, or another
    // key in between. The last two move focus to a button, which then decides the answer.
    const Row rows[] = {
        {"enter down, enter up", nothing,
         [](ConfirmPage& p) {
             p.key_down("enter");
             p.key_up("enter");
         },
         true},
        {"ctrl-enter", nothing,
         [](ConfirmPage& p) {
             p.key_down("ctrl-enter");
             p.key_up("ctrl-enter");
         },
         std::nullopt},
        {"enter held until it repeats", nothing,
         [](ConfirmPage& p) {
             p.key_down("enter");
             // The second press is flagged as held, which marks it as a key repeat and not a fresh
             // press.
             p.key_down("enter", true);
             p.key_up("enter");
         },
         std::nullopt},
        {"enter pressed before the dialog opened", [](ConfirmPage& p) { p.key_down("enter"); },
         [](ConfirmPage& p) { p.key_up("enter"); }, std::nullopt},
        {"another key pressed in between", nothing,
         [](ConfirmPage& p) {
             p.key_down("enter");
             p.key_down("a");
             p.key_up("enter");
         },
         std::nullopt},
        {"on Cancel: its click answers", nothing,
         [&](ConfirmPage& p) {
             // If the dialog's own Enter handling answered ahead of the focused button, the result
             // would be true instead of false.
             tab_to(p, "Cancel");
             p.key_down("enter");
             p.key_up("enter");
         },
         false},
        {"on Confirm: its click answers", nothing,
         [&](ConfirmPage& p) {
             tab_to(p, "Confirm");
             p.key_down("enter");
             p.key_up("enter");
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ConfirmPage page;
        // Must come before ask(), so that a key pressed here goes down while no dialog exists and
        // only its release reaches the dialog.
        row.before_opening(page);
        const auto answer = page.ask();
        row.keys(page);
        EXPECT_EQ(answer->value, row.answer);
    }
}

}  // namespace
}  // namespace vemo_ui::components::providers
