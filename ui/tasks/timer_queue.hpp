#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "ui/core/contract.hpp"
#include "ui/tasks/clock.hpp"

namespace ui {

// A clock's pending timers, earliest deadline first (equal deadlines in the order they were added).
// Not locked: the clock guards it with its own mutex. Wakers are handed out rather than dropped or
// woken here, so that the clock can let go of them outside its lock.
class TimerQueue {
  public:
    using TimerId = Clock::TimerId;

    TimerId next_id() { return next_id_++; }

    void add(TimerId id, Instant deadline, Waker waker) {
        timers_.emplace(Key{deadline, id}, std::move(waker));
        deadlines_.emplace(id, deadline);
    }

    // The waker of a timer that has not fired; an empty one for a fired or unknown id.
    Waker remove(TimerId id) {
        const auto found = deadlines_.find(id);
        if (found == deadlines_.end()) {
            return {};
        }
        const auto timer = timers_.find(Key{found->second, id});
        Waker waker = std::move(timer->second);
        timers_.erase(timer);
        deadlines_.erase(found);
        return waker;
    }

    std::optional<Instant> next_deadline() const {
        if (timers_.empty()) {
            return std::nullopt;
        }
        return timers_.begin()->first.first;
    }

    // Takes the earliest timer out; the queue must not be empty.
    Waker pop_next() {
        expect(!timers_.empty(), "a timer was taken from an empty queue");
        const auto next = timers_.begin();
        Waker waker = std::move(next->second);
        deadlines_.erase(next->first.second);
        timers_.erase(next);
        return waker;
    }

    bool empty() const { return timers_.empty(); }
    std::size_t size() const { return timers_.size(); }

  private:
    using Key = std::pair<Instant, TimerId>;
    std::map<Key, Waker> timers_;
    std::unordered_map<TimerId, Instant> deadlines_;
    TimerId next_id_ = 1;
};

}  // namespace ui
