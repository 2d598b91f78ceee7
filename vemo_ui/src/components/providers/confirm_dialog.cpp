/*
 * Asks a yes-or-no question through an entry in the overlay store and turns the entry's close into
 * an awaitable answer. Opening creates the entry, opens it and attaches a waiter; from then on the
 * store's render callback draws the dialog from the shared request. The buttons, the Enter key and
 * dismissal all end in close_overlay, with true, false or a null value, and the waiter passes that
 * on to the handle. Closing and removal are separate steps: the entry is unmounted after the Modal
 * has left, or straight away if it never showed.
 */
#include "vemo_ui/src/components/providers/confirm_dialog.hpp"

#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/overlay/modal.hpp"

namespace vemo_ui::components::providers {

namespace {

// The default props of a confirm entry; other props draw nothing.
struct ConfirmProps {};

// Armed by a plain Enter press inside the dialog; a release of Enter while armed confirms.
struct EnterFlag {
    // Shared, because the key listeners are built anew by each render: a press heard by one
    // render's listener must arm the release heard by a later one's.
    std::shared_ptr<bool> armed = std::make_shared<bool>(false);
};

// Whether the dialog ever rendered open.
struct ShownOnce {
    // Never goes back to false, so the closed renders of an exit aren't taken for an entry that
    // never showed.
    bool shown = false;
};

// Takes the handle by value so that it lives in the coroutine's frame, and the receiver with it,
// while the task is suspended.
ui::Task<bool> await_answer(ConfirmHandle handle) {
    co_return co_await handle;
}

// A null value, as dismissal sends, and a value of another type both give nullopt, which the
// handle reads as false. The pointer form of any_cast returns null on a mismatch instead of
// throwing.
std::optional<bool> answer_in(const OverlayValue& value) {
    if (value) {
        if (const bool* answer = std::any_cast<bool>(value.get())) {
            return *answer;
        }
    }
    return std::nullopt;
}

ui::AnyElement footer(const ConfirmRequest& request, const std::string& base, OverlayId id) {
    const ConfirmOptions& options = request.options;
    // The store and id are captured by value, since the click handlers run after this function has
    // returned.
    const auto answering = [store = request.store, id](bool answer) {
        return [store, id, answer](const ui::ClickEvent&, ui::Window&, ui::App& app) {
            close_overlay(store, id, overlay_value(answer), app);
        };
    };
    action::Button confirm(ui::ElementId(base + "-confirm"), options.confirm_label);
    confirm.with_color(options.color).with_on_click(answering(true));
    if (options.icon) {
        confirm.with_leading_icon(*options.icon);
    }
    action::Button cancel(ui::ElementId(base + "-cancel"), options.cancel_label);
    cancel.with_color(action::ColorRole::Neutral)
        .with_variant(action::ButtonVariant::Outlined)
        .with_on_click(answering(false));
    return ui::div()
        .flex_row()
        .gap(ui::rems(0.5f))
        .child(ui::div().child(std::move(cancel)))
        .child(ui::div().child(std::move(confirm)));
}

}  // namespace

ConfirmHandle open_confirm_dialog(ConfirmOptions options, ui::App& app) {
    OverlayStoreHandle store = overlay_store(app);
    auto request = std::make_shared<const ConfirmRequest>(ConfirmRequest{store, std::move(options)});
    // The callback shares ownership of the request, so the options last as long as the entry can
    // still be rendered.
    auto render = std::make_shared<const OverlayRender>(
        [request](const OverlayValue& props, OverlayId id, bool open, ui::Window& window, ui::App& a) {
            return render_confirm_dialog(*request, props, id, open, window, a);
        });
    const OverlayId id =
        create_overlay(store, std::move(render), overlay_value(ConfirmProps{}), false, true, app);
    open_overlay(store, id, std::nullopt, app);

    auto [sender, receiver] = ui::oneshot<std::optional<bool>>();
    // Mutable because sending consumes the sender: the waiter can answer just once.
    OverlayWaiter waiter = [sender = std::move(sender)](const OverlayValue& value, ui::App&) mutable {
        std::move(sender).send(answer_in(value));
    };
    // A waiter handed back was not attached. Calling it with null sends nullopt, so the handle
    // answers false instead of waiting for a close that would not reach it.
    if (std::optional<OverlayWaiter> back = wait_for_close(store, id, std::move(waiter), app)) {
        (*back)(nullptr, app);
    }
    return ConfirmHandle{id, std::move(receiver)};
}

ui::AnyElement render_confirm_dialog(const ConfirmRequest& request, const OverlayValue& props, OverlayId id,
                                     bool open, ui::Window& window, ui::App&) {
    if (!props || std::any_cast<ConfirmProps>(props.get()) == nullptr) {
        return ui::div();
    }
    // Built from the entry's id, so two confirm dialogs at once share neither element ids nor
    // state.
    const std::string base = "vemo-confirm-" + id.debug_text();
    const std::shared_ptr<bool> armed = window.with_element_state<EnterFlag>(
        window.global_id(ui::ElementId(base + "-enter")), [] { return EnterFlag{}; },
        [](EnterFlag& flag) { return flag.armed; });

    // An entry closed before its first frame never shows: its Modal never enters, so never leaves
    // either, and nothing else would remove it.
    const bool never_shown = window.with_element_state<ShownOnce>(
        window.global_id(ui::ElementId(base)), [] { return ShownOnce{}; },
        [open](ShownOnce& seen) {
            // A first render with open true, then one with false, leaves shown true and the exit
            // runs normally. A first render with false leaves it false, and the entry is removed
            // below.
            seen.shown = seen.shown || open;
            return !seen.shown;
        });
    const OverlayStoreHandle& store = request.store;
    if (never_shown) {
        // Deferred so that the store isn't changed while this entry is still being rendered.
        window.defer([store, id](ui::Window&, ui::App& a) {
            close_overlay(store, id, nullptr, a);
            unmount_overlay(store, id, a);
        });
    }

    overlay::Modal modal{ui::ElementId(base)};
    modal.title = request.options.title;
    modal.description = request.options.description;
    modal.footer = footer(request, base, id);
    modal.footer_end = true;
    modal.open = open;
    modal.dismissible = request.options.dismissible;
    modal.close.reset();
    // Closes without unmounting: the entry goes on rendering with open false, which gives the
    // Modal time for its exit. The null value becomes the answer false.
    modal.on_close = overlay::modal_callback(
        [store, id](ui::Window&, ui::App& a) { close_overlay(store, id, nullptr, a); });
    modal.on_after_leave = overlay::modal_callback([store, id](ui::Window&, ui::App& a) {
        close_overlay(store, id, nullptr, a);
        unmount_overlay(store, id, a);
    });

    // Bubbling up from the focused panel, after it and its buttons had the key. Neither stops it.
    return ui::div()
        .child(std::move(modal))
        .on_key_down([armed](const ui::KeyDownEvent& e, ui::Window&, ui::App&) {
            *armed = e.keystroke.key == "enter" && !e.keystroke.modifiers.any() && !e.is_held;
        })
        .on_key_up([armed, store, id](const ui::KeyUpEvent& e, ui::Window&, ui::App& a) {
            // Another key pressed in between, a modifier or a held repeat has already disarmed the
            // flag. An Enter pressed before the dialog was there never armed it, so its release
            // here confirms nothing. The exchange disarms, so one press confirms at most once.
            if (e.keystroke.key == "enter" && std::exchange(*armed, false)) {
                close_overlay(store, id, overlay_value(true), a);
            }
        });
}

ui::Task<bool> confirm_leave_page(std::optional<std::string> description, ui::App& app) {
    ConfirmOptions options("Leave this page?");
    options.description = std::move(description);
    options.icon = "i-lucide-triangle-alert";
    options.confirm_label = "Leave";
    options.cancel_label = "Stay";
    options.color = action::ColorRole::Error;
    // This function is not a coroutine itself, so the dialog opens during the call; just the wait
    // sits in the task.
    return await_answer(open_confirm_dialog(std::move(options), app));
}

}  // namespace vemo_ui::components::providers
