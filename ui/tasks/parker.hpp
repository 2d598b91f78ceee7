#pragma once

#include <condition_variable>
#include <mutex>

namespace ui {

// Lets the UI thread sleep until the executors have something to say: new foreground work, or the
// background pool running dry. Used by run_until_parked, never by the real run loop.
class Parker {
  public:
    // Any thread, after changing what the waiter's predicate reads.
    void notify() {
        { std::lock_guard lock(mutex_); }  // a waiter is either before its check or already waiting
        condition_.notify_all();
    }
    template <class Predicate>
    void wait_until(Predicate predicate) {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, predicate);
    }

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace ui
