#pragma once

// Transactions: the animations that one batch of state changes starts, grouped. While a transaction
// is current, elements without a transition of their own adopt its transition; the first element
// that adopts it in a frame schedules its end, and once the last of those animations has ended its
// completion callbacks run, in order, inside a window update.
//
// Lifecycle: current (start_transaction) → end scheduled (the first adopting element, which defers
// end_transaction to the end of the update cycle) → ended (no longer current; also after the first
// frame a window draws with no adopter) → completed (the callbacks ran after the end instant, or
// were dropped with their window). Ending twice does nothing.
//
// A Transaction is a shared handle (copies name the same transaction), used on the UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/runtime/app.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/motion/transition.hpp"

namespace vemo_ui::components::motion {

class Transaction {
  public:
    using Callback = std::function<void(ui::Window&, ui::App&)>;

    explicit Transaction(Transition transition = {});

    // The transition that adopting elements use.
    Transition transition() const;
    // Adds a callback to run once the transaction's animations have ended (one-shot, in order).
    void on_complete(Callback callback);
    // An animation started under the transaction ends at `end`: the end instant becomes the latest.
    void extend_end(ui::Instant end);
    std::optional<ui::Instant> end() const;
    // Sets the end-scheduled flag; true when this call set it (the caller then defers the end).
    bool schedule_end();
    bool end_scheduled() const;
    bool ended() const;
    // A frame of `window` was drawn since the transaction opened: an element that adopts it only now
    // comes too late (the changes it was opened for were drawn without it).
    bool outlived_first_frame(const ui::Window& window) const;
    bool same_as(const Transaction& other) const { return state_ == other.state_; }

  private:
    friend void end_transaction(const Transaction& transaction, ui::Window& window);
    friend Transaction start_transaction(Transition transition, ui::App& app);

    struct State {
        Transition transition;
        std::vector<Callback> callbacks;
        std::optional<ui::Instant> end;
        bool end_scheduled = false;
        bool ended = false;
        bool changing = false;  // one change at a time
        // The frames each open window had drawn when the transaction opened.
        std::vector<std::pair<ui::WindowId, std::uint64_t>> frames_at_start;
    };
    // The state for one change; a change inside another is a program error.
    class Change {
      public:
        explicit Change(State& state);
        ~Change() { state_.changing = false; }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        State* operator->() const { return &state_; }

      private:
        State& state_;
    };

    std::shared_ptr<State> state_;
};

// The application-wide current transaction (none by default).
struct CurrentTransaction {
    std::optional<Transaction> transaction;
};

// The current transaction, if there is one.
std::optional<Transaction> current_transaction(const ui::App& app);

// Makes a transaction with `transition`, sets it as the current one (replacing any other) and
// returns it, for the caller to add callbacks to. One that no element adopts in the first frame a
// window draws after it opened ends with that frame, and its callbacks run as for any other.
Transaction start_transaction(Transition transition, ui::App& app);

// Ends `transaction` (nothing when it has ended already): it stops being current, and its callbacks
// run in one update of `window` once the animation clock reaches its end instant. Closing the
// window first drops them without calling them.
void end_transaction(const Transaction& transaction, ui::Window& window);

}  // namespace vemo_ui::components::motion
