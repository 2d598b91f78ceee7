#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/tasks/clock.hpp"
#include "ui/tasks/timer_queue.hpp"

namespace ui {

// The operating system's clocks. Timers are served by one thread of their own, started with the
// first timer and stopped when the clock is destroyed.
class RealClock final : public Clock {
  public:
    RealClock() = default;
    ~RealClock() override;
    RealClock(const RealClock&) = delete;
    RealClock& operator=(const RealClock&) = delete;

    Instant now() const override { return std::chrono::steady_clock::now(); }
    WallTime wall_now() const override { return std::chrono::system_clock::now(); }
    TimerId add_timer(Instant deadline, Waker waker) override;
    void cancel_timer(TimerId id) override;
    bool advances_by_itself() const override { return true; }

  private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    TimerQueue timers_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace ui
