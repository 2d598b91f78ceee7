#pragma once

#include <cstdint>

#include "ui/tasks/task_core.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

// Where the framework takes its time from: monotonic instants for timers and animations, wall time
// for what is shown to people. Injectable, so that tests run on a ManualClock and never sleep.
class Clock {
  public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    virtual Instant now() const = 0;
    virtual WallTime wall_now() const = 0;

    // Wakes `waker` once the clock has reached `deadline` (at once when it already has). Any thread.
    virtual TimerId add_timer(Instant deadline, Waker waker) = 0;
    // Forgets a timer that has not fired; a fired or unknown id is ignored. Any thread.
    virtual void cancel_timer(TimerId id) = 0;

    // False for clocks that move only when told to (a run loop waiting on such a clock would wait
    // forever).
    virtual bool advances_by_itself() const = 0;
};

}  // namespace ui
