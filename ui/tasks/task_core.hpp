#pragma once

// The shared state of one spawned task: who runs it, where it resumes, how it ends.
//
// A spawned `Task` is a coroutine frame (the root, with any lazily awaited child frames hanging off
// it) plus one TaskCore. The core is reference-counted: the `Task` handle, the executor's queue and
// every registered `Waker` hold a reference, so a waker that fires late finds a core that knows the
// task is gone. The frame is owned by the core and destroyed exactly once: when the task is
// cancelled, or when it has completed and nobody holds the handle any more.
//
// Each suspension opens a new epoch; a waker is good for the epoch it was made in and at most once,
// so stale or doubled wake-ups never resume a frame that waits for something else.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ui {

class TaskCore;

// A counted reference to a TaskCore.
class TaskRef {
  public:
    TaskRef() = default;
    explicit TaskRef(TaskCore* core) noexcept;  // takes a new reference
    TaskRef(const TaskRef& other) noexcept;
    TaskRef(TaskRef&& other) noexcept : core_(other.core_) { other.core_ = nullptr; }
    TaskRef& operator=(TaskRef other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~TaskRef();

    TaskCore* get() const { return core_; }
    TaskCore* operator->() const { return core_; }
    explicit operator bool() const { return core_ != nullptr; }

  private:
    TaskCore* core_ = nullptr;
};

// Where tasks run: a queue drained by the UI thread, or a pool of threads.
class Scheduler {
  public:
    // Queues the task to run; any thread.
    virtual void schedule(TaskRef task) = 0;
    // True when a suspended task of this scheduler may be destroyed on the calling thread at once.
    virtual bool destroys_on_current_thread() const = 0;
    // The task has ended (completed or cancelled): it needs no cancelling at shutdown any more.
    virtual void task_finished(TaskCore& task) = 0;

  protected:
    ~Scheduler() = default;
};

// What a suspension may check before its task resumes, for wake-ups that can be spurious (the
// lock-free channel's). Called on the task's executor; when not ready it re-arms (rearm() and a
// new registration) and the task stays suspended.
class ResumeGuard {
  public:
    virtual bool ready_to_resume(TaskCore& task) = 0;

  protected:
    ~ResumeGuard() = default;
};

// Resumes a suspended task once; from any thread. Good for one suspension only.
class Waker {
  public:
    Waker() = default;
    Waker(TaskRef task, std::uint64_t epoch) : task_(std::move(task)), epoch_(epoch) {}

    explicit operator bool() const { return static_cast<bool>(task_); }
    // Schedules the task if it still waits in this waker's epoch.
    void wake() &&;
    // Cancels the task instead: used when what it awaits was cancelled.
    void cancel_task() &&;

  private:
    TaskRef task_;
    std::uint64_t epoch_ = 0;
};

class TaskCore {
  public:
    TaskCore(Scheduler& scheduler, std::coroutine_handle<> root) noexcept;
    TaskCore(const TaskCore&) = delete;
    TaskCore& operator=(const TaskCore&) = delete;

    // --- Executor side -------------------------------------------------------------------------
    // Runs the task up to its next suspension (or its end). Called by the scheduler for a task it
    // was handed through schedule().
    void run();
    // Marks a new task scheduled before its first run.
    void mark_scheduled();
    // Ends the task without running it (executor shut down).
    void cancel_unstarted();

    // --- Coroutine side ------------------------------------------------------------------------
    // Opens a new suspension: the task will resume at `resume_point`, once `guard` (if any) agrees.
    // Returns the epoch for wakers.
    std::uint64_t begin_suspend(std::coroutine_handle<> resume_point, ResumeGuard* guard = nullptr);
    // From inside ResumeGuard::ready_to_resume: a new epoch for the same suspension.
    std::uint64_t rearm();
    // The root frame has reached its final suspension (called from inside run()).
    void mark_root_completed() noexcept { root_completed_ = true; }
    Waker waker_for(std::uint64_t epoch) { return Waker(TaskRef(this), epoch); }

    // --- Handle side ---------------------------------------------------------------------------
    // The Task handle is dropped: cancel (unless detached) and give up the result.
    void release_handle(bool detach);
    // Cancels the task: it never resumes again; its frame is destroyed at once when it is suspended
    // and the scheduler allows it, else at its next suspension point.
    void cancel();
    // Registers who awaits the result. Returns false when the task has already ended (completed or
    // cancelled), so the awaiter should not suspend; `cancelled` then says which.
    bool await_completion(Waker waiter, bool& cancelled);
    bool is_completed() const;
    bool is_cancelled() const;
    std::coroutine_handle<> root() const { return root_; }

    // --- Reference count ----------------------------------------------------------------------
    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept;

    // Intrusive links of the scheduler's list of live tasks (guarded by the scheduler).
    TaskCore* registry_prev = nullptr;
    TaskCore* registry_next = nullptr;

  private:
    friend class Waker;
    enum class Phase : std::uint8_t { Created, Scheduled, Running, Suspended, Completed, Destroyed };

    void wake(std::uint64_t epoch);
    // The task left its frame without completing (or a guard kept it suspended): destroys it if
    // cancelled, queues it again if woken meanwhile, else leaves it suspended. Called with `lock`
    // held.
    void stop_running(std::unique_lock<std::mutex>& lock);
    // Destroys the frame of a cancelled task; the caller holds no lock.
    void destroy_cancelled();
    void destroy_root_frame();

    std::atomic<std::uint32_t> refs_{1};
    Scheduler& scheduler_;
    mutable std::mutex mutex_;
    std::coroutine_handle<> root_;
    std::coroutine_handle<> resume_point_;
    ResumeGuard* resume_guard_ = nullptr;
    std::optional<Waker> completion_waiter_;
    std::uint64_t epoch_ = 0;
    Phase phase_ = Phase::Created;
    bool epoch_woken_ = false;
    bool woken_while_running_ = false;
    bool cancel_requested_ = false;
    bool handle_attached_ = true;
    bool cancelled_ = false;
    bool root_completed_ = false;  // written and read only by the thread inside run()
};

}  // namespace ui
