/*
 * Keeps pending timers in a queue and wakes each one's task from a single service thread once its
 * deadline has passed. Adding a timer starts that thread if needed and notifies it, so that
 * serve() looks again at the earliest deadline. The mutex guards the queue and the stopping flag.
 */
#include "ui/tasks/real_clock.hpp"

#include <optional>

namespace ui {

RealClock::~RealClock() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

Clock::TimerId RealClock::add_timer(Instant deadline, Waker waker) {
    std::unique_lock lock(mutex_);
    const TimerId id = timers_.next_id();
    timers_.add(id, deadline, std::move(waker));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { serve(); });
    }
    lock.unlock();
    changed_.notify_all();
    return id;
}

void RealClock::cancel_timer(TimerId id) {
    Waker dropped;  // dropped after the lock is released
    std::lock_guard lock(mutex_);
    dropped = timers_.remove(id);
}

void RealClock::serve() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::optional<Instant> deadline = timers_.next_deadline();
        if (!deadline) {
            changed_.wait(lock);
            continue;
        }
        if (*deadline > now()) {
            changed_.wait_until(lock, *deadline);
            continue;
        }
        Waker waker = timers_.pop_next();
        // wake() calls into the task's scheduler, so the lock is released to let add_timer() and
        // cancel_timer() proceed meanwhile.
        lock.unlock();
        std::move(waker).wake();
        lock.lock();
    }
}

}  // namespace ui
