/*
 * Wakes timers from one background thread that sleeps until the earliest deadline. timers_ is
 * keyed by deadline and id, and deadlines_ finds that deadline from an id, so both change together
 * under mutex_.
 */
#include "ui/real_clock.hpp"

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
    const TimerId id = next_id_++;
    timers_.emplace(Key{deadline, id}, std::move(waker));
    deadlines_.emplace(id, deadline);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { serve(); });
    }
    lock.unlock();
    changed_.notify_all();
    return id;
}

void RealClock::cancel_timer(TimerId id) {
    // Declared before the lock, so that the waker is destroyed after the mutex is released.
    Waker dropped;
    std::lock_guard lock(mutex_);
    const auto found = deadlines_.find(id);
    if (found == deadlines_.end()) {
        return;
    }
    const auto timer = timers_.find(Key{found->second, id});
    dropped = std::move(timer->second);
    timers_.erase(timer);
    deadlines_.erase(found);
}

void RealClock::serve() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto next = timers_.begin();
        const Instant deadline = next->first.first;  // a copy: the timer may be cancelled while we wait
        if (deadline > now()) {
            // Loops back after each wait, since an earlier timer, a cancel or a stop may have
            // changed what comes next.
            changed_.wait_until(lock, deadline);
            continue;
        }
        Waker waker = std::move(next->second);
        deadlines_.erase(next->first.second);
        timers_.erase(next);
        // Unlocked, so that the waker may itself add or cancel timers.
        lock.unlock();
        std::move(waker).wake();
        lock.lock();
    }
}

}  // namespace ui
