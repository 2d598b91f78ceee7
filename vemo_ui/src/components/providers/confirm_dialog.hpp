#pragma once

// Confirm dialogs: a store overlay (overlay_store.hpp) showing a Modal with a title, an optional
// description, Cancel and Confirm, and no close button. A plain press and release of Enter inside
// the dialog confirms too. The caller gets a handle to await: true when the user confirmed, false
// when they cancelled or dismissed it (Escape, the backdrop).
//
// The entry is open before its first frame, so the dialog shows at once; only its exit is animated,
// after which the entry goes. Element ids: "vemo-confirm-" and the entry's OverlayId debug text
// (the base), then "-confirm", "-cancel" and "-enter" (the Enter flag's state) after it.

#include <coroutine>
#include <expected>
#include <optional>
#include <string>

#include "ui/tasks/oneshot.hpp"
#include "ui/tasks/task.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/providers/overlay_store.hpp"

namespace vemo_ui::components::providers {

struct ConfirmOptions {
    explicit ConfirmOptions(std::string title_) : title(std::move(title_)) {}

    std::string title;
    std::optional<std::string> description;
    std::optional<std::string> icon;  // before the Confirm label
    std::string confirm_label = "Confirm";
    std::string cancel_label = "Cancel";
    action::ColorRole color = action::ColorRole::Primary;  // the Confirm button's
    bool dismissible = true;                               // Escape and the backdrop answer false
};

// What a confirm entry's render callback holds.
struct ConfirmRequest {
    OverlayStoreHandle store;
    ConfirmOptions options;
};

// The answer to await. `co_await handle` gives true when the user confirmed; false when they
// cancelled or dismissed the dialog, and also when no answer can come (the sender went).
struct ConfirmHandle {
    OverlayId id;
    ui::OneshotReceiver<std::optional<bool>> answer;

    auto operator co_await() & {
        return Awaiter<decltype(answer.operator co_await())>{answer.operator co_await()};
    }
    auto operator co_await() && {
        return Awaiter<decltype(answer.operator co_await())>{answer.operator co_await()};
    }

  private:
    template <class Inner>
    struct Awaiter {
        Inner inner;
        bool await_ready() { return inner.await_ready(); }
        template <class Handle>
        bool await_suspend(Handle awaiting) {
            return inner.await_suspend(awaiting);
        }
        bool await_resume() {
            const std::expected<std::optional<bool>, ui::Dropped> got = inner.await_resume();
            return got.has_value() && got->value_or(false);
        }
    };
};

// Creates the entry, opens it and waits for its close; the answer is false at once when the waiter
// can't be attached.
ConfirmHandle open_confirm_dialog(ConfirmOptions options, ui::App& app);

// The render callback of a confirm entry: the dialog for `open`, or an empty container when the
// entry was opened with props of its own.
ui::AnyElement render_confirm_dialog(const ConfirmRequest& request, const OverlayValue& props, OverlayId id,
                                     bool open, ui::Window& window, ui::App& app);

// "Leave this page?" with the description under it, "Stay" and "Leave" (in the error colour, the
// warning triangle before it). The dialog opens at once; the task answers.
ui::Task<bool> confirm_leave_page(std::optional<std::string> description, ui::App& app);

}  // namespace vemo_ui::components::providers
