/*
 * Keeps the toast list in one reactive signal, from which readers take copies. Closing a toast
 * only marks and stamps its record, so that it can still be drawn leaving; pruning happens inside
 * a later dismissal, not on a timer.
 */
#include "vemo_ui/src/components/toasts/toast_list.hpp"

#include <algorithm>

#include "ui/runtime/app.hpp"
#include "vemo_ui/use/src/signal_for_type.hpp"

namespace vemo_ui::components::toasts {

std::vector<ToastRecord> read_toast_list(ui::App& app) {
    return vemo_reactive::signal_for_type<ToastList>(app).get(app).records;
}

void dismiss_toast(std::string_view id, ui::App& app) {
    const vemo_reactive::Signal<ToastList> list = vemo_reactive::signal_for_type<ToastList>(app);
    // The write reports a change whether or not anything closed, so readers always draw again.
    list.update(app, [&](ToastList& value) {
        const ui::Instant now = app.clock().now();
        // Pruned before the search, because erasing would invalidate the iterator that the search
        // returns.
        prune_dismissed_toasts(value.records, now);
        const auto found = std::find_if(value.records.begin(), value.records.end(),
                                        [&](const ToastRecord& record) { return record.id_text() == id; });
        if (found != value.records.end() && found->open) {
            found->open = false;
            found->dismissed_at = now;
        }
    });
}

void prune_dismissed_toasts(std::vector<ToastRecord>& records, ui::Instant now) {
    std::erase_if(records, [now](const ToastRecord& record) {
        // A record without a stamp is kept. With a stamp at 1000 ms, a record is kept at 1199 ms
        // and dropped at 1200 ms.
        return record.dismissed_at && *record.dismissed_at <= now && now - *record.dismissed_at >= kToastExit;
    });
}

}  // namespace vemo_ui::components::toasts
