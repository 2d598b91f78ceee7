#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/tasks/parker.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/task_registry.hpp"
#include "ui/tasks/task_spawner.hpp"

namespace ui {

// The UI thread's queue of tasks. Tasks are spawned on the UI thread and run there, one at a time,
// between updates; any thread may wake one (a timer firing, a message arriving), which queues it
// and wakes the platform's run loop.
class ForegroundExecutor final : public Scheduler, public TaskSpawner<ForegroundExecutor> {
  public:
    // `wake_run_loop` is called from any thread when work is queued.
    ForegroundExecutor(std::function<void()> wake_run_loop, Parker& parker);
    ~ForegroundExecutor();
    ForegroundExecutor(const ForegroundExecutor&) = delete;
    ForegroundExecutor& operator=(const ForegroundExecutor&) = delete;

    // Runs the tasks queued so far (not those they queue); UI thread. True if any ran.
    bool run_pending();
    bool has_pending() const;
    std::size_t live_tasks() const { return registry_.size(); }
    bool is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

    // Cancels every live task and refuses new ones (they end at once, never run).
    void shut_down();

    // Scheduler
    void schedule(TaskRef task) override;
    bool destroys_on_current_thread() const override { return is_ui_thread(); }
    void task_finished(TaskCore& task) override;

  private:
    friend class TaskSpawner<ForegroundExecutor>;
    TaskCore* start(std::coroutine_handle<> root, detail::TaskPromiseBase& promise);

    std::function<void()> wake_run_loop_;
    Parker& parker_;
    std::thread::id ui_thread_;
    mutable std::mutex mutex_;
    std::vector<TaskRef> queue_;
    std::vector<TaskRef> batch_;
    TaskRegistry registry_;  // UI thread only
    bool shut_down_ = false;
    bool running_ = false;
    // Wakes still telling the parker and the run loop: the UI thread may already have run the task
    // they queued, so the executor waits for them before the App takes the parker and platform down.
    std::atomic<int> waking_{0};
};

}  // namespace ui
