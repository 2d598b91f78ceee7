#pragma once

#include <atomic>
#include <cstdint>

#include "ui/tasks/task_core.hpp"

namespace ui {

// One waker slot that a single consumer registers into and any number of producers wake, without a
// lock. A wake that finds no waker is not remembered: the consumer checks its condition again after
// registering, so nothing is lost.
class AtomicWaker {
  public:
    // Consumer: store `waker`, replacing an earlier one.
    void register_waker(Waker waker) {
        std::uint8_t expected = kWaiting;
        if (state_.compare_exchange_strong(expected, kRegistering, std::memory_order_acq_rel)) {
            waker_ = std::move(waker);
            expected = kRegistering;
            if (!state_.compare_exchange_strong(expected, kWaiting, std::memory_order_acq_rel)) {
                // A producer woke while we were registering; it left the waker to us.
                Waker pending = std::move(waker_);
                waker_ = Waker();
                state_.store(kWaiting, std::memory_order_release);
                std::move(pending).wake();
            }
            return;
        }
        // A producer is waking right now (with the old waker): wake the new one too.
        std::move(waker).wake();
    }

    // Producer: wake the registered waker, if any.
    void wake() {
        if (state_.fetch_or(kWaking, std::memory_order_acq_rel) == kWaiting) {
            Waker waker = std::move(waker_);
            waker_ = Waker();
            state_.fetch_and(static_cast<std::uint8_t>(~kWaking), std::memory_order_acq_rel);
            std::move(waker).wake();
        }
    }

  private:
    static constexpr std::uint8_t kWaiting = 0;
    static constexpr std::uint8_t kRegistering = 1;
    static constexpr std::uint8_t kWaking = 2;

    std::atomic<std::uint8_t> state_{kWaiting};
    Waker waker_;
};

}  // namespace ui
