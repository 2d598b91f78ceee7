#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/tasks/clock.hpp"
#include "ui/tasks/timer_queue.hpp"

namespace ui {

// A clock for tests: it stands still until advance() moves it, and then fires the timers that came
// due, one at a time in deadline order (equal deadlines in the order they were added). Before each
// timer fires the clock reads that timer's deadline, and after each one the settle hook runs (the
// headless platform lets the App run until it is parked), so a task woken by a timer observes the
// instant it asked for and may add timers that the same advance() still fires.
class ManualClock final : public Clock {
  public:
    // Starts at a fixed instant and a fixed wall time, so runs are repeatable.
    ManualClock();

    Instant now() const override;
    WallTime wall_now() const override;
    TimerId add_timer(Instant deadline, Waker waker) override;
    void cancel_timer(TimerId id) override;
    bool advances_by_itself() const override { return false; }

    // Moves time forward by `duration`, firing due timers in order. Wall time moves along.
    void advance(Duration duration);
    void set_wall_time(WallTime wall);
    void set_settle_hook(std::function<void()> settle) { settle_ = std::move(settle); }

    std::size_t pending_timers() const;
    std::optional<Instant> next_deadline() const;

  private:
    mutable std::mutex mutex_;
    Instant now_;
    WallTime wall_;
    TimerQueue timers_;
    std::function<void()> settle_;
};

}  // namespace ui
