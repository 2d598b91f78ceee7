/*
 * Carries a spawned task from its first run to its end. A wake-up puts the suspended task in the
 * scheduler's queue, the scheduler calls run(), and what happened during that run decides whether
 * the task completes, is destroyed, is queued again or stays suspended. The mutex guards this
 * state, but it is released before a frame is resumed or destroyed, because the code run there may
 * call back into the same core.
 */
#include "ui/tasks/task_core.hpp"

#include "ui/core/contract.hpp"

namespace ui {

// --- TaskRef ---------------------------------------------------------------------------------------

TaskRef::TaskRef(TaskCore* core) noexcept : core_(core) {
    if (core_ != nullptr) {
        core_->retain();
    }
}

TaskRef::TaskRef(const TaskRef& other) noexcept : TaskRef(other.core_) {}

TaskRef::~TaskRef() {
    if (core_ != nullptr) {
        core_->release();
    }
}

// --- Waker -----------------------------------------------------------------------------------------

void Waker::wake() && {
    if (task_) {
        TaskRef task = std::move(task_);
        task->wake(epoch_);
    }
}

void Waker::cancel_task() && {
    if (task_) {
        TaskRef task = std::move(task_);
        task->cancel();
    }
}

// --- TaskCore --------------------------------------------------------------------------------------

TaskCore::TaskCore(Scheduler& scheduler, std::coroutine_handle<> root) noexcept
    : scheduler_(scheduler), root_(root), resume_point_(root) {}

void TaskCore::release() noexcept {
    // Acquire-release ordering lets the thread that drops the last reference see the other
    // holders' writes before it deletes the core.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        expect(!root_, "a task's last reference went away while its frame was alive");
        delete this;
    }
}

void TaskCore::mark_scheduled() {
    std::lock_guard lock(mutex_);
    phase_ = Phase::Scheduled;
}

void TaskCore::cancel_unstarted() {
    destroy_cancelled();
}

void TaskCore::run() {
    std::unique_lock lock(mutex_);
    expect(phase_ == Phase::Scheduled, "a task was run that was not scheduled");
    if (cancel_requested_) {
        lock.unlock();
        destroy_cancelled();
        return;
    }
    phase_ = Phase::Running;
    const auto resume_point = resume_point_;
    ResumeGuard* const guard = resume_guard_;
    lock.unlock();

    // The guard runs unlocked because it may call rearm(), which takes the same mutex.
    if (guard != nullptr && !guard->ready_to_resume(*this)) {
        lock.lock();
        stop_running(lock);
        return;
    }
    if (guard != nullptr) {
        lock.lock();
        // Cleared before resuming: the frame may call begin_suspend() with a new guard, which a
        // later reset would wipe out.
        resume_guard_ = nullptr;
        lock.unlock();
    }
    resume_point.resume();

    lock.lock();
    if (root_completed_) {
        phase_ = Phase::Completed;
        auto waiter = std::move(completion_waiter_);
        completion_waiter_.reset();
        // Read under the same lock that sets Completed, so either this run or a later
        // release_handle() destroys the frame, not both.
        const bool nobody_wants_result = !handle_attached_;
        lock.unlock();
        scheduler_.task_finished(*this);
        if (nobody_wants_result) {
            destroy_root_frame();
        }
        if (waiter) {
            std::move(*waiter).wake();
        }
        return;
    }
    stop_running(lock);
}

void TaskCore::stop_running(std::unique_lock<std::mutex>& lock) {
    // Cancellation is checked first, so a task that was both cancelled and woken is destroyed
    // instead of queued.
    if (cancel_requested_) {
        lock.unlock();
        destroy_cancelled();
        return;
    }
    if (woken_while_running_) {
        woken_while_running_ = false;
        phase_ = Phase::Scheduled;
        lock.unlock();
        scheduler_.schedule(TaskRef(this));
        return;
    }
    phase_ = Phase::Suspended;
}

std::uint64_t TaskCore::begin_suspend(std::coroutine_handle<> resume_point, ResumeGuard* guard) {
    std::lock_guard lock(mutex_);
    // When epoch_ goes from 4 to 5, a waker made for 4 no longer matches in wake() and does
    // nothing.
    ++epoch_;
    epoch_woken_ = false;
    woken_while_running_ = false;
    resume_point_ = resume_point;
    resume_guard_ = guard;
    return epoch_;
}

std::uint64_t TaskCore::rearm() {
    std::lock_guard lock(mutex_);
    ++epoch_;
    epoch_woken_ = false;
    woken_while_running_ = false;
    return epoch_;
}

void TaskCore::wake(std::uint64_t epoch) {
    std::unique_lock lock(mutex_);
    if (epoch != epoch_ || epoch_woken_) {
        return;
    }
    epoch_woken_ = true;
    // The waker can fire before the frame has finished suspending. Queuing the task now could let
    // a second thread resume it, so stop_running() queues it afterwards.
    if (phase_ == Phase::Running) {
        woken_while_running_ = true;
        return;
    }
    if (phase_ != Phase::Suspended || cancel_requested_) {
        return;
    }
    phase_ = Phase::Scheduled;
    lock.unlock();
    scheduler_.schedule(TaskRef(this));
}

void TaskCore::cancel() {
    std::unique_lock lock(mutex_);
    switch (phase_) {
        case Phase::Completed:
        case Phase::Destroyed:
            return;
        case Phase::Created:
        case Phase::Scheduled:
        case Phase::Running:
            // run() checks the flag before resuming a queued task, and stop_running() checks it
            // once the frame has suspended.
            cancel_requested_ = true;
            return;
        case Phase::Suspended:
            cancel_requested_ = true;
            if (scheduler_.destroys_on_current_thread()) {
                lock.unlock();
                destroy_cancelled();
                return;
            }
            // Queued only so that run(), called by the scheduler, sees the request and destroys
            // the frame there.
            phase_ = Phase::Scheduled;
            lock.unlock();
            scheduler_.schedule(TaskRef(this));
            return;
    }
}

void TaskCore::release_handle(bool detach) {
    std::unique_lock lock(mutex_);
    handle_attached_ = false;
    if (phase_ == Phase::Completed) {
        lock.unlock();
        destroy_root_frame();
        return;
    }
    lock.unlock();
    if (!detach) {
        cancel();
    }
}

bool TaskCore::await_completion(Waker waiter, bool& cancelled) {
    // One lock covers the check and the registration, so the task cannot end between them and
    // leave the waiter unwoken.
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Completed) {
        cancelled = false;
        return false;
    }
    if (phase_ == Phase::Destroyed) {
        cancelled = true;
        return false;
    }
    expect(!completion_waiter_, "two tasks await the same task");
    completion_waiter_ = std::move(waiter);
    return true;
}

bool TaskCore::is_completed() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Completed;
}

bool TaskCore::is_cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void TaskCore::destroy_cancelled() {
    std::unique_lock lock(mutex_);
    if (phase_ == Phase::Destroyed) {
        return;
    }
    // Set before unlocking, so a second caller returns above and the frame is destroyed once.
    phase_ = Phase::Destroyed;
    cancelled_ = true;
    auto waiter = std::move(completion_waiter_);
    completion_waiter_.reset();
    const auto root = root_;
    root_ = {};
    lock.unlock();

    TaskRef keep_alive(this);  // destroying the frame may drop the last handle
    if (root) {
        root.destroy();
    }
    scheduler_.task_finished(*this);
    if (waiter) {
        std::move(*waiter).cancel_task();
    }
}

void TaskCore::destroy_root_frame() {
    std::unique_lock lock(mutex_);
    const auto root = root_;
    root_ = {};
    lock.unlock();
    if (root) {
        TaskRef keep_alive(this);
        root.destroy();
    }
}

}  // namespace ui
