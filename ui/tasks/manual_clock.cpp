/*
 * Keeps a monotonic and a wall time that move by hand, with a queue of timers, under one mutex.
 * add_timer() either wakes at once or stores the waker. advance() steps from deadline to deadline
 * and releases the lock around each wake and settle call, since those may read the clock or add
 * timers.
 */
#include "ui/tasks/manual_clock.hpp"

#include "ui/core/contract.hpp"

namespace ui {

namespace {
// An instant far from the steady clock's zero, and 2024-01-01T00:00:00Z.
constexpr auto kStart = std::chrono::hours(1000);
constexpr auto kWallStart = std::chrono::seconds(1704067200);
}  // namespace

ManualClock::ManualClock() : now_(Instant(kStart)), wall_(WallTime(kWallStart)) {}

Instant ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

WallTime ManualClock::wall_now() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

Clock::TimerId ManualClock::add_timer(Instant deadline, Waker waker) {
    std::unique_lock lock(mutex_);
    const TimerId id = timers_.next_id();
    if (deadline <= now_) {
        lock.unlock();
        std::move(waker).wake();
        return id;
    }
    timers_.add(id, deadline, std::move(waker));
    return id;
}

void ManualClock::cancel_timer(TimerId id) {
    Waker dropped;  // dropped after the lock is released
    // Destroyed before `dropped`, as locals go in reverse order of declaration.
    std::lock_guard lock(mutex_);
    dropped = timers_.remove(id);
}

void ManualClock::advance(Duration duration) {
    expect(duration.count() >= 0, "a ManualClock was moved backwards");
    std::unique_lock lock(mutex_);
    const Instant target = now_ + duration;
    const WallTime wall_target = wall_ + std::chrono::duration_cast<WallTime::duration>(duration);
    const Instant start = now_;
    const WallTime wall_start = wall_;
    // The next deadline is read afresh each round. Advancing 10 from 0 with timers at 3 and 7,
    // now() reads 3, 7, then 10; a timer added for 5 during the first wake fires before 7, one for
    // 12 stays.
    for (auto next = timers_.next_deadline(); next && *next <= target; next = timers_.next_deadline()) {
        now_ = *next;
        // Computed from the start, not step by step, so rounding in the cast cannot add up.
        wall_ = wall_start + std::chrono::duration_cast<WallTime::duration>(now_ - start);
        Waker waker = timers_.pop_next();
        lock.unlock();
        std::move(waker).wake();
        if (settle_) {
            settle_();
        }
        lock.lock();
    }
    now_ = target;
    wall_ = wall_target;
}

void ManualClock::set_wall_time(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
}

std::size_t ManualClock::pending_timers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::optional<Instant> ManualClock::next_deadline() const {
    std::lock_guard lock(mutex_);
    return timers_.next_deadline();
}

}  // namespace ui
