/*
 * Keeps the shared state of a transaction and carries it from start to completion.
 * start_transaction records each open window's frame count, arranges for a frame without an
 * adopter to end the transaction, and makes it current. end_transaction stops it being current
 * and, if it has callbacks, spawns a task that waits for the end instant and then runs them. Once
 * a transaction is handed out, its state is written through Change, whose flag must be released
 * before callbacks run.
 */
#include "vemo_ui/src/components/motion/transaction.hpp"

#include <utility>

#include "ui/core/contract.hpp"
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"

namespace vemo_ui::components::motion {

Transaction::Change::Change(State& state) : state_(state) {
    ui::expect(!state.changing, "a transaction was changed while another change of it was in progress");
    state.changing = true;
}

Transaction::Transaction(Transition transition) : state_(std::make_shared<State>()) {
    state_->transition = std::move(transition);
}

Transition Transaction::transition() const {
    return state_->transition;
}

void Transaction::on_complete(Callback callback) {
    Change(*state_)->callbacks.push_back(std::move(callback));
}

void Transaction::extend_end(ui::Instant end) {
    Change state(*state_);
    if (!state->end || *state->end < end) {
        state->end = end;
    }
}

std::optional<ui::Instant> Transaction::end() const {
    return state_->end;
}

bool Transaction::schedule_end() {
    Change state(*state_);
    return !std::exchange(state->end_scheduled, true);
}

bool Transaction::end_scheduled() const {
    return state_->end_scheduled;
}

bool Transaction::ended() const {
    return state_->ended;
}

bool Transaction::outlived_first_frame(const ui::Window& window) const {
    for (const auto& [id, frames] : state_->frames_at_start) {
        if (id == window.id()) {
            // A window that had drawn 7 frames when the transaction opened gives false until it
            // has drawn its eighth.
            return window.frames_drawn() > frames;
        }
    }
    return window.frames_drawn() > 0;  // opened since: its first frame was the one to adopt in
}

std::optional<Transaction> current_transaction(const ui::App& app) {
    const CurrentTransaction* current = app.try_global<CurrentTransaction>();
    return current != nullptr ? current->transaction : std::nullopt;
}

Transaction start_transaction(Transition transition, ui::App& app) {
    Transaction transaction(std::move(transition));
    for (const ui::AnyWindowHandle& handle : app.windows()) {
        if (ui::Window* window = app.find_window(handle.window_id())) {
            transaction.state_->frames_at_start.emplace_back(window->id(), window->frames_drawn());
            // The first frame drawn without an adopter ends it, so its callbacks need nobody to look.
            window->after_next_frame([transaction](ui::Window& drawn, ui::App&) {
                // Each window that was open has this hook, so the first of them to draw with no
                // adopter ends the transaction, and the ended flag turns the later calls into
                // nothing. Once an end is scheduled, ending is left to the adopter.
                if (!transaction.end_scheduled()) {
                    end_transaction(transaction, drawn);
                }
            });
        }
    }
    app.set_global(CurrentTransaction{transaction});
    return transaction;
}

void end_transaction(const Transaction& transaction, ui::Window& window) {
    std::optional<ui::Instant> end;
    bool has_callbacks = false;
    {
        // This scope closes before the app is touched, so the change flag is down again when the
        // global is set and the task spawned.
        Transaction::Change state(*transaction.state_);
        if (std::exchange(state->ended, true)) {
            return;
        }
        end = std::exchange(state->end, std::nullopt);
        has_callbacks = !state->callbacks.empty();
    }
    ui::App& app = window.app();
    // A newer transaction may have replaced this one and must stay current.
    if (const auto current = current_transaction(app); current && current->same_as(transaction)) {
        app.set_global(CurrentTransaction{});
    }
    if (!has_callbacks) {
        return;
    }
    app.spawn_in(window.handle(),
                 [transaction, end](ui::AnyWindowHandle handle, ui::App& a) -> ui::Task<void> {
                     // Without an end instant the wait is skipped; a false result from the wait
                     // leaves the callbacks uncalled.
                     if (end && !co_await frame_clock::drive_window_animation(handle, *end, a)) {
                         co_return;
                     }
                     (void)handle.update(a, [&transaction](ui::Window& w, ui::App& b) {
                         // Taken out before the loop, with the Change gone by the end of the
                         // statement, so a callback that touches this transaction neither trips
                         // the one-change check nor alters the list being run.
                         std::vector<Transaction::Callback> callbacks =
                             std::exchange(Transaction::Change(*transaction.state_)->callbacks, {});
                         for (Transaction::Callback& callback : callbacks) {
                             callback(w, b);
                         }
                     });
                 })
        .detach();
}

}  // namespace vemo_ui::components::motion
