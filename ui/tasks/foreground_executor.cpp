/*
 * Takes tasks queued from any thread and runs them in batches on the thread that built the
 * executor. start() registers a task and passes it to schedule(), which queues it under the mutex,
 * then tells the parker and the run loop. run_pending() swaps the queue out and runs it without
 * the lock, so tasks may queue others.
 */
#include "ui/tasks/foreground_executor.hpp"

namespace ui {

ForegroundExecutor::ForegroundExecutor(std::function<void()> wake_run_loop, Parker& parker)
    : wake_run_loop_(std::move(wake_run_loop)), parker_(parker), ui_thread_(std::this_thread::get_id()) {}

ForegroundExecutor::~ForegroundExecutor() {
    shut_down();
    while (waking_.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
    expect(registry_.empty(), "foreground tasks outlived their executor");
}

TaskCore* ForegroundExecutor::start(std::coroutine_handle<> root, detail::TaskPromiseBase& promise) {
    expect(is_ui_thread(), "a foreground task was spawned off the UI thread");
    auto* core = new TaskCore(*this, root);  // this reference goes to the returned handle
    promise.set_core(core);
    if (shut_down_) {
        core->cancel_unstarted();
        return core;
    }
    registry_.add(*core);
    core->mark_scheduled();
    schedule(TaskRef(core));
    return core;
}

void ForegroundExecutor::schedule(TaskRef task) {
    // Counted before the push: once queued, the task may run and the destructor may start while
    // this call still has the parker to notify.
    waking_.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    parker_.notify();
    if (wake_run_loop_) {
        wake_run_loop_();
    }
    waking_.fetch_sub(1, std::memory_order_release);
}

bool ForegroundExecutor::run_pending() {
    expect(is_ui_thread(), "foreground tasks were run off the UI thread");
    expect(!running_, "foreground tasks were run from inside a foreground task");
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return false;
        }
        // batch_ is empty here, so tasks queued during the run land in a separate vector and wait
        // for the next call: three queued, one requeued, three run and one stays.
        std::swap(queue_, batch_);
    }
    running_ = true;
    for (auto& task : batch_) {
        task->run();
    }
    batch_.clear();
    running_ = false;
    return true;
}

bool ForegroundExecutor::has_pending() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

void ForegroundExecutor::task_finished(TaskCore& task) {
    registry_.remove(task);
}

void ForegroundExecutor::shut_down() {
    shut_down_ = true;
    // Destroying one task's frame may drop other tasks' handles or queue cancelled ones.
    while (!registry_.empty() || has_pending()) {
        // Loops over a snapshot because task_finished() removes entries from the registry.
        for (auto& task : registry_.snapshot()) {
            task->cancel();
        }
        run_pending();
    }
}

}  // namespace ui
