/*
 * Runs an application-wide Toaster against the App's toast list and checks that the two stay in
 * step. Tests append records to the list and draw; the host reads the list, and a close, by button
 * or by timer, dismisses the record there before the caller's listener is told. The wrapper that
 * joins dismissal and listener is also called directly, and a change of options must reach the
 * host within one frame.
 */
#include "vemo_ui/src/components/toasts/toast_host.hpp"

#include <gtest/gtest.h>

#include "vemo_ui/src/components/toasts/tests/toaster_fixture.hpp"

namespace vemo_ui::components::toasts {
namespace {

using feedback::Toaster;
using feedback::ToasterPosition;
using feedback::testing::append_toast;
using feedback::testing::toast;
using feedback::testing::ToasterHarness;
using namespace std::chrono_literals;

Toaster app_wide() {
    Toaster options("app-toaster");
    options.app_wide = true;
    return options;
}

// False for a closed record and for an id that is not listed. The first record with the id
// decides.
bool open_in_list(ui::App& app, std::string_view id) {
    for (const ToastRecord& record : read_toast_list(app)) {
        if (record.id_text() == id) {
            return record.open;
        }
    }
    return false;
}

TEST(ToastHost, AnEmptyListDrawsOneEmptyRegionAndNoSecondHost) {
    Toaster options = app_wide();
    options.toasts = {toast("ignored", 0)};  // an application-wide Toaster draws the list, not these
    ToasterHarness shown(std::move(options));
    const auto regions = shown.window().accessibility_tree().find_all(ui::AccessibilityRole::Region);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions.front()->bounds.size.height, 0);
    EXPECT_EQ(shown.status_nodes(), 0u);

    append_toast(shown.app(), toast("listed", 0));
    // Nothing told the Toaster about the new record; the draw alone must show it.
    shown.harness.draw();
    EXPECT_EQ(shown.status_nodes(), 1u) << "the list changed: the host drew again";
    EXPECT_NE(shown.window().accessibility_tree().find(ui::AccessibilityRole::Status, "Toast listed"),
              nullptr);
    EXPECT_EQ(shown.window().accessibility_tree().find_all(ui::AccessibilityRole::Region).size(), 1u);
}

TEST(ToastHost, ClosingDismissesInTheListWithoutAListenerOfItsOwn) {
    ToasterHarness shown(app_wide());
    // The close button needs the record's close value. The timer of 1000 ms cannot be what closes
    // the toast, as the click comes after 250 ms and the test ends at 450 ms.
    ToastRecord record = toast("a", 1000);
    record.close = feedback::ToastClose{};
    append_toast(shown.app(), std::move(record));
    shown.harness.draw();
    shown.advance(250ms);  // in place
    shown.harness.click(ui::ElementId("close"));
    // The record is closed in the list at once, while its node stays on screen for the 200 ms of
    // the exit.
    EXPECT_FALSE(open_in_list(shown.app(), "a"));
    // Leaving, then gone; its exit played on the host's own Toaster.
    EXPECT_EQ(shown.status_nodes(), 1u);
    shown.advance(200ms);
    shown.harness.refresh();
    EXPECT_EQ(shown.status_nodes(), 0u);
}

TEST(ToastHost, TheCallersListenerHearsAfterTheDismissalWithTheSameArguments) {
    Toaster options = app_wide();
    std::vector<std::string> heard;
    ui::App* app = nullptr;
    // Looks the toast up in the list during the call, so the recorded text shows whether the
    // dismissal came first. The strings and the App pointer are declared before the harness, which
    // holds this callback by reference to them.
    options.on_open_change = std::make_shared<const feedback::OpenChangeCallback>([&](const std::string& id,
                                                                                      bool open, ui::Window&,
                                                                                      ui::App& a) {
        heard.push_back(id + (open ? " open" : " closed") + (open_in_list(a, id) ? " (listed open)" : ""));
        app = &a;
    });
    ToasterHarness shown(std::move(options));
    append_toast(shown.app(), toast("a", 1000));
    shown.harness.draw();
    shown.advance(1000ms);
    EXPECT_EQ(heard, std::vector<std::string>{"a closed"}) << "the timer ran out; dismissed first";
    EXPECT_EQ(app, &shown.app());

    // An open report is only passed on: nothing is dismissed.
    append_toast(shown.app(), toast("b", 0));
    // Calls the wrapper by hand, as the host's own events only produced a closing report so far.
    const auto wrapper = dismissing_open_change(shown.options.on_open_change);
    (*wrapper)("b", true, shown.window(), shown.app());
    EXPECT_EQ(heard.back(), "b open (listed open)");
    EXPECT_TRUE(open_in_list(shown.app(), "b"));
    // A wrapper without a listener of its own only dismisses.
    (*dismissing_open_change(nullptr))("b", false, shown.window(), shown.app());
    EXPECT_FALSE(open_in_list(shown.app(), "b"));
    // Still the two reports from before: the wrapper built on a null listener had nobody to tell.
    EXPECT_EQ(heard.size(), 2u);
}

TEST(ToastHost, ANewPositionMovesTheRegionInTheSameRender) {
    ToasterHarness shown(app_wide());
    append_toast(shown.app(), toast("a", 0));
    shown.harness.draw();
    ASSERT_EQ(shown.region()->left(), 240);
    // One frame: the Toaster hands the host its new options and the host draws with them.
    shown.options.position = ToasterPosition::TopLeft;
    (void)shown.harness.handle.update(
        shown.app(),
        [](ui::testing::TreeView&, ui::Window&, ui::Context<ui::testing::TreeView>& cx) { cx.notify(); });
    // A single frame, because a second one would hide a host that picks up its options one render
    // late.
    shown.harness.draw_once();
    EXPECT_EQ(shown.region()->origin, (ui::Point{16, 16}));
}

}  // namespace
}  // namespace vemo_ui::components::toasts
