#pragma once

// The toast list: every toast of an application, oldest first, held by one signal of the
// application's reactive graph (made empty on first use, kept for the graph's life). The toast host
// reads it on every render; dismissals close a record and drop those whose exit is over. Records
// stay in the list once closed, until a later dismissal finds them at least 200 ms old. UI thread
// only.

#include <string_view>
#include <vector>

#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/feedback/toast_record.hpp"

namespace ui {
class App;
}  // namespace ui

namespace vemo_ui::components::toasts {

using feedback::ToastRecord;

// The signal's value type (the graph keeps one signal per value type).
struct ToastList {
    std::vector<ToastRecord> records;
};

// How long a closed toast is still drawn leaving: the length of its exit slide.
inline constexpr ui::Duration kToastExit = std::chrono::milliseconds(200);

// A copy of every record, closed ones too, in list order. Read while a view renders, it makes the
// view draw again after the list's next change.
std::vector<ToastRecord> read_toast_list(ui::App& app);

// Closes the first record whose id is `id` (byte for byte), stamping it with the clock's now;
// one already closed keeps its first stamp. Prunes with the same now first, and reports the list
// changed whatever happened, so its readers draw again.
void dismiss_toast(std::string_view id, ui::App& app);

// Drops, in place and keeping the order of the rest, the records closed 200 ms or more before
// `now` (a stamp later than `now` is kept).
void prune_dismissed_toasts(std::vector<ToastRecord>& records, ui::Instant now);

}  // namespace vemo_ui::components::toasts
