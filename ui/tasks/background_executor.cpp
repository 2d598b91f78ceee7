/*
 * Runs coroutine tasks on a pool of threads fed by one queue. start() registers a new task and
 * queues it, schedule() queues one again, and work() loops on each thread, taking tasks from the
 * front. One mutex guards the queue, registry, thread list, flags and the count behind is_idle().
 * shut_down() refuses new tasks, cancels live ones, joins the workers and then empties what is
 * left itself.
 */
#include "ui/tasks/background_executor.hpp"

#include <algorithm>

namespace ui {

// hardware_concurrency() may return 0, so the pool has at least one thread: 0 requested with 0
// reported gives 1, 0 with 8 gives 8.
BackgroundExecutor::BackgroundExecutor(Parker& parker, std::size_t threads)
    : parker_(parker),
      thread_count_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

BackgroundExecutor::~BackgroundExecutor() {
    shut_down();
}

TaskCore* BackgroundExecutor::start(std::coroutine_handle<> root, detail::TaskPromiseBase& promise) {
    auto* core = new TaskCore(*this, root);  // this reference goes to the returned handle
    promise.set_core(core);
    {
        std::lock_guard lock(mutex_);
        if (!shut_down_) {
            registry_.add(*core);
            core->mark_scheduled();
            if (threads_.empty()) {
                threads_.reserve(thread_count_);
                for (std::size_t i = 0; i < thread_count_; ++i) {
                    threads_.emplace_back([this] { work(); });
                }
            }
            // Queued inline, as schedule() would lock the mutex already held here.
            queue_.emplace_back(core);
            ++active_;
            work_available_.notify_one();
            return core;
        }
    }
    core->cancel_unstarted();
    return core;
}

void BackgroundExecutor::schedule(TaskRef task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    ++active_;
    work_available_.notify_one();
}

void BackgroundExecutor::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping, nothing left
        }
        TaskRef task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // Runs unlocked, since schedule() and task_finished() take this mutex.
        task->run();
        task = TaskRef();
        lock.lock();
        // A task queued again while it ran was counted before this: 1 becomes 2, then 1, and the
        // parker stays quiet; otherwise 1 becomes 0 and it is notified.
        if (--active_ == 0) {
            lock.unlock();
            parker_.notify();
            lock.lock();
        }
    }
}

bool BackgroundExecutor::is_idle() const {
    std::lock_guard lock(mutex_);
    return active_ == 0;
}

void BackgroundExecutor::task_finished(TaskCore& task) {
    std::lock_guard lock(mutex_);
    registry_.remove(task);
}

void BackgroundExecutor::shut_down() {
    std::vector<TaskRef> live;
    {
        std::lock_guard lock(mutex_);
        shut_down_ = true;
        live = registry_.snapshot();
    }
    for (auto& task : live) {
        task->cancel();  // queued for its destruction on a worker
    }
    live.clear();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
        work_available_.notify_all();
    }
    // Joined without the lock, which the workers need to drain the queue and leave.
    for (auto& thread : threads) {
        thread.join();
    }
    // Without threads (never started, or joined) whatever is left is destroyed here.
    for (;;) {
        std::deque<TaskRef> queue;
        {
            std::lock_guard lock(mutex_);
            queue.swap(queue_);
            active_ = 0;
            if (queue.empty()) {
                live = registry_.snapshot();
            }
        }
        // Running or cancelling tasks can queue more, so passes repeat until one finds both empty.
        if (queue.empty() && live.empty()) {
            break;
        }
        for (auto& task : queue) {
            task->run();
        }
        for (auto& task : live) {
            task->cancel();
        }
        live.clear();
    }
}

}  // namespace ui
