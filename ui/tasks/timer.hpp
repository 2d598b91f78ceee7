#pragma once

#include <coroutine>

#include "ui/tasks/clock.hpp"
#include "ui/tasks/task.hpp"

namespace ui {

// Awaitable: resumes the awaiting task once `clock` reaches the deadline. The deadline is fixed when
// the Timer is made, so a timer made now and awaited later still ends at the same instant. A task
// cancelled while it waits takes its timer off the clock.
class [[nodiscard]] Timer {
  public:
    Timer(Clock& clock, Instant deadline) : clock_(&clock), deadline_(deadline) {}
    Timer(Clock& clock, Duration duration) : Timer(clock, clock.now() + duration) {}
    Timer(Timer&& other) noexcept
        : clock_(other.clock_), deadline_(other.deadline_), id_(std::exchange(other.id_, 0)) {}
    Timer& operator=(Timer&&) = delete;
    ~Timer() {
        if (id_ != 0) {
            clock_->cancel_timer(id_);
        }
    }

    Instant deadline() const { return deadline_; }

    bool await_ready() const { return clock_->now() >= deadline_; }
    template <detail::TaskPromiseType P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        TaskCore& task = awaiting.promise().core();
        const auto epoch = task.begin_suspend(awaiting);
        id_ = clock_->add_timer(deadline_, task.waker_for(epoch));
    }
    void await_resume() noexcept { id_ = 0; }

  private:
    Clock* clock_;
    Instant deadline_;
    Clock::TimerId id_ = 0;
};

// Awaitable: lets the other queued tasks of the executor run, then resumes.
struct YieldNow {
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromiseType P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        TaskCore& task = awaiting.promise().core();
        task.waker_for(task.begin_suspend(awaiting)).wake();
    }
    void await_resume() const noexcept {}
};

inline YieldNow yield_now() {
    return {};
}

}  // namespace ui
