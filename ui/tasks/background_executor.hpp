#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/tasks/parker.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/task_registry.hpp"
#include "ui/tasks/task_spawner.hpp"

namespace ui {

// A pool of threads, one per hardware thread of the machine, started on first use. Tasks may be
// spawned from any thread; each runs on whichever worker is free. Background tasks must not touch
// the App: they hand results back through their Task, channels or one-shot channels.
class BackgroundExecutor final : public Scheduler, public TaskSpawner<BackgroundExecutor> {
  public:
    // `threads` 0 means std::thread::hardware_concurrency().
    explicit BackgroundExecutor(Parker& parker, std::size_t threads = 0);
    ~BackgroundExecutor();
    BackgroundExecutor(const BackgroundExecutor&) = delete;
    BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

    // No task queued or running (tasks that wait for something do not count).
    bool is_idle() const;
    std::size_t thread_count() const { return thread_count_; }

    // Cancels every live task, waits for running ones to reach a suspension point, stops the threads.
    void shut_down();

    // Scheduler
    void schedule(TaskRef task) override;
    bool destroys_on_current_thread() const override { return false; }
    void task_finished(TaskCore& task) override;

  private:
    friend class TaskSpawner<BackgroundExecutor>;
    TaskCore* start(std::coroutine_handle<> root, detail::TaskPromiseBase& promise);
    void work();

    Parker& parker_;
    std::size_t thread_count_;
    mutable std::mutex mutex_;
    std::condition_variable work_available_;
    std::deque<TaskRef> queue_;
    std::vector<std::thread> threads_;
    TaskRegistry registry_;
    std::size_t active_ = 0;  // queued + running
    bool stopping_ = false;
    bool shut_down_ = false;
};

}  // namespace ui
