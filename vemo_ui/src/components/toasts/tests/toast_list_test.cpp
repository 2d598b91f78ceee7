/*
 * Checks how the App's toast list is read, dismissed from and pruned, with a small view standing
 * in the place of the host. Tests append and dismiss through the App, move the clock, and then
 * draw, so that the view reads the list again and its render count shows whether the change
 * reached it. A dismissal does three things these tests hold apart: it stamps the first record
 * with the id if that is still open, drops records closed 200 ms ago or longer, and makes readers
 * draw again.
 */
#include "vemo_ui/src/components/toasts/toast_list.hpp"

#include <gtest/gtest.h>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/toasts/tests/toaster_fixture.hpp"

namespace vemo_ui::components::toasts {
namespace {

using feedback::testing::append_toast;
using feedback::testing::toast;
using namespace std::chrono_literals;

// Writes order and open state into one list of strings, so a single comparison covers both.
std::vector<std::string> ids(const std::vector<ToastRecord>& records) {
    std::vector<std::string> out;
    for (const ToastRecord& record : records) {
        out.push_back(record.id_text() + (record.open ? "" : "-closed"));
    }
    return out;
}

// A view that reads the list as the toast host does, counting its renders.
struct ListReader {
    // Filled by the view's render, so both members stand before the harness that runs it.
    std::vector<ToastRecord> seen;
    int renders = 0;
    ui::testing::ElementHarness harness;
    ListReader()
        : harness([this](ui::Window&, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
              ++renders;
              seen = read_toast_list(cx.app());
              return ui::div();
          }) {}
    ui::App& app() { return harness.app(); }
    // Draws as well as moving the clock, so a render count must be taken after this call and not
    // before it.
    void advance(ui::Duration d) {
        harness.h.platform.advance_clock(d);
        harness.draw();
    }
};

TEST(ToastList, TheFirstReadMakesAnEmptyListThatDismissalsThenWorkOn) {
    ListReader reader;
    EXPECT_TRUE(reader.seen.empty());
    append_toast(reader.app(), toast("a"));
    reader.harness.draw();
    ASSERT_EQ(ids(reader.seen), std::vector<std::string>{"a"});
    dismiss_toast("a", reader.app());
    reader.harness.draw();
    // Closed records are read too: hiding them is the Toaster's work.
    EXPECT_EQ(ids(reader.seen), std::vector<std::string>{"a-closed"});
    // The clock moves only when a test advances it, so the stamp can be compared for equality.
    EXPECT_EQ(reader.seen.front().dismissed_at, reader.app().clock().now());
}

TEST(ToastList, ASecondDismissalKeepsTheFirstStampYetPrunesAndRefreshesReaders) {
    ListReader reader;
    append_toast(reader.app(), toast("old"));
    append_toast(reader.app(), toast("a"));
    dismiss_toast("old", reader.app());
    // Sets the two ages apart: after the 60 ms below, "old" has been closed for 150 + 60 = 210 ms
    // and "a" for 60 ms, on either side of the 200 ms limit.
    reader.advance(150ms);
    dismiss_toast("a", reader.app());
    const ui::Instant first = reader.app().clock().now();
    reader.advance(60ms);
    const int renders = reader.renders;
    dismiss_toast("a", reader.app());
    reader.harness.draw();
    EXPECT_EQ(reader.renders, renders + 1) << "the readers draw again";
    // "old", closed 210 ms ago, is pruned; "a" keeps the stamp of its first dismissal.
    ASSERT_EQ(ids(reader.seen), std::vector<std::string>{"a-closed"});
    // Had the second call stamped it again, the time would be 60 ms later and the record would
    // live that much longer.
    EXPECT_EQ(reader.seen.front().dismissed_at, first);
}

TEST(ToastList, OnlyTheFirstOfTwoRecordsWithOneIdCloses) {
    ListReader reader;
    append_toast(reader.app(), toast("same"));
    append_toast(reader.app(), toast("same"));
    append_toast(reader.app(), toast("Same"));  // ids compare byte for byte
    // One call closes one record, so the second "same" stays open although its id matches.
    dismiss_toast("same", reader.app());
    reader.harness.draw();
    EXPECT_EQ(ids(reader.seen), (std::vector<std::string>{"same-closed", "same", "Same"}));
}

TEST(ToastList, AnUnknownIdClosesNothingButStillPrunesAndRefreshes) {
    ListReader reader;
    append_toast(reader.app(), toast("a"));
    append_toast(reader.app(), toast("b"));
    dismiss_toast("a", reader.app());
    // Exactly at the limit, where a record already counts as old enough to go.
    reader.advance(200ms);
    const int renders = reader.renders;
    dismiss_toast("nobody", reader.app());
    reader.harness.draw();
    EXPECT_EQ(reader.renders, renders + 1);
    EXPECT_EQ(ids(reader.seen), std::vector<std::string>{"b"});
}

TEST(ToastList, PruningDropsWhatClosed200MsOrMoreAgoAndKeepsTheOrder) {
    // One hour in, so that the oldest stamp, an hour earlier, is still not before the clock's
    // zero.
    const ui::Instant now = ui::Instant(std::chrono::hours(1));
    const auto closed = [](std::string id, ui::Instant at) {
        ToastRecord record = toast(std::move(id));
        record.open = false;
        record.dismissed_at = at;
        return record;
    };
    // Open and closed records alternate, so a removal that disturbed the order would show. One
    // nanosecond separates "exactly-200", which goes, from "just-under", which stays.
    std::vector<ToastRecord> records{
        toast("open-1"),
        closed("exactly-200", now - 200ms),
        closed("just-under", now - 199999999ns),
        closed("long-ago", now - 1h),
        toast("open-2"),
        closed("later", now + 1s),  // a stamp after now is kept
        closed("now", now),
    };
    prune_dismissed_toasts(records, now);
    EXPECT_EQ(ids(records), (std::vector<std::string>{"open-1", "just-under-closed", "open-2", "later-closed",
                                                      "now-closed"}));
}

TEST(ToastList, TheRecordBeingDismissedIsNeverPrunedByThatCall) {
    ListReader reader;
    append_toast(reader.app(), toast("a"));
    append_toast(reader.app(), toast("b"));
    append_toast(reader.app(), toast("c"));
    dismiss_toast("b", reader.app());
    reader.advance(300ms);
    // "b" has been closed for 300 ms and goes, while "c" is stamped in the same call and so has an
    // age of 0.
    dismiss_toast("c", reader.app());
    reader.harness.draw();
    // b went from the middle; c, stamped with this call's now, stays.
    EXPECT_EQ(ids(reader.seen), (std::vector<std::string>{"a", "c-closed"}));
}

}  // namespace
}  // namespace vemo_ui::components::toasts
