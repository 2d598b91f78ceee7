#pragma once

// ui::Task<T>: the framework's coroutine type.
//
// A function returning Task<T> is a coroutine that starts lazily. It runs when it is either
//   - awaited by another task (`co_await child()`): it then runs inline, as part of the awaiting
//     task, on the awaiting task's executor; or
//   - spawned on an executor (`app.spawn(...)`, `background.spawn(...)`): the returned Task is then
//     a handle to the running task. Awaiting the handle gives the result; dropping it cancels the
//     task (its frame is destroyed at once if it is suspended, else at its next suspension point,
//     also when the task drops its own handle); `detach()` lets it run to its end unobserved.
//
// A task that awaits a spawned task which gets cancelled (its window closed, its executor shut
// down) is cancelled too: there is no result to resume it with.
//
// Coroutine lambdas: a lambda's captures live in the lambda object, not in the coroutine frame.
// Hand lambdas to the executors' spawn(callable) overloads, which keep the callable alive for as
// long as the task runs, rather than calling a capturing lambda and spawning its Task.

#include <concepts>
#include <coroutine>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/core/contract.hpp"
#include "ui/tasks/task_core.hpp"

namespace ui {

template <class T = void>
class Task;

namespace detail {

class TaskPromiseBase {
  public:
    TaskCore& core() {
        expect(core_ != nullptr, "a ui::Task awaited something before it was spawned on an executor");
        return *core_;
    }
    void set_core(TaskCore* core) { core_ = core; }
    void set_continuation(std::coroutine_handle<> continuation) { continuation_ = continuation; }

    // Starts this (lazy) frame as a child of the awaiting frame, inline on the current stack.
    // True when it completed without suspending; otherwise it resumes the awaiting frame at its end.
    // (Resuming inline rather than by symmetric transfer keeps loops of quick awaits from growing
    // the stack where the compiler does not turn the transfer into a tail call, as GCC at -O0.)
    template <class P>
    bool run_inline(std::coroutine_handle<P> self, TaskCore& core, std::coroutine_handle<> awaiting) {
        core_ = &core;
        continuation_ = awaiting;
        started_inline_ = true;
        self.resume();
        if (completed_inline_) {
            return true;
        }
        started_inline_ = false;
        return false;
    }

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
            TaskPromiseBase& promise = handle.promise();
            if (promise.continuation_) {
                if (promise.started_inline_) {
                    // Finished before it ever suspended: the awaiting frame goes on by itself.
                    promise.completed_inline_ = true;
                    return std::noop_coroutine();
                }
                return promise.continuation_;
            }
            promise.core_->mark_root_completed();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    [[noreturn]] void unhandled_exception() noexcept { fatal("an exception escaped a ui::Task"); }

  private:
    TaskCore* core_ = nullptr;
    std::coroutine_handle<> continuation_;
    bool started_inline_ = false;
    bool completed_inline_ = false;
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
  public:
    Task<T> get_return_object() noexcept;
    template <class U>
    requires std::convertible_to<U&&, T>
    void return_value(U&& value) { value_.emplace(std::forward<U>(value)); }
    T take_value() {
        expect(value_.has_value(), "a ui::Task's result was taken twice");
        T value = std::move(*value_);
        value_.reset();
        return value;
    }

  private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
  public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take_value() noexcept {}
};

// Anything that awaits inside a ui::Task gets the running task's core through its promise.
template <class P>
concept TaskPromiseType = std::derived_from<P, TaskPromiseBase>;

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept
        : handle_(std::exchange(other.handle_, {})), core_(std::exchange(other.core_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
            core_ = std::exchange(other.core_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Whether this is a handle to anything at all.
    bool valid() const { return handle_ || core_ != nullptr; }
    // Whether the task was handed to an executor (this is then a handle to the running task).
    bool is_spawned() const { return core_ != nullptr; }
    // A spawned task that has completed; its result is waiting.
    bool is_ready() const { return core_ != nullptr && core_->is_completed(); }
    // A spawned task that ended by cancellation.
    bool is_cancelled() const { return core_ != nullptr && core_->is_cancelled(); }

    // Lets a spawned task run to its end without a handle; its result is dropped.
    void detach() && {
        expect(core_ != nullptr,
               "detach() on a ui::Task that was never spawned: spawn it on an executor first");
        TaskCore* core = std::exchange(core_, nullptr);
        handle_ = {};
        core->release_handle(/*detach=*/true);
        core->release();
    }

    // Drops what this handle holds: cancels a spawned task, destroys a lazy one.
    void reset() {
        if (core_ != nullptr) {
            TaskCore* core = std::exchange(core_, nullptr);
            handle_ = {};
            core->release_handle(/*detach=*/false);
            core->release();
        } else if (handle_) {
            std::exchange(handle_, {}).destroy();
        }
    }

    // --- Awaiting -----------------------------------------------------------------------------
    auto operator co_await() && noexcept { return Awaiter{this}; }
    auto operator co_await() & noexcept { return Awaiter{this}; }

    // --- For executors ------------------------------------------------------------------------
    TaskCore* core() const { return core_; }
    // Takes the frame of a task that has not started, for spawning.
    Handle release_lazy() {
        expect(handle_ && core_ == nullptr,
               core_ != nullptr ? "a ui::Task was spawned twice" : "an empty ui::Task was spawned");
        return std::exchange(handle_, {});
    }
    // A handle to a spawned task; takes over the caller's reference to the core.
    static Task adopt_spawned(Handle handle, TaskCore* core) {
        Task task;
        task.handle_ = handle;
        task.core_ = core;
        return task;
    }

  private:
    friend class detail::TaskPromise<T>;
    explicit Task(Handle handle) : handle_(handle) {}

    struct Awaiter {
        Task* task;

        bool await_ready() const {
            expect(task->valid(), "an empty ui::Task was awaited");
            return task->core_ != nullptr && task->core_->is_completed();
        }

        // True: the awaiting frame stays suspended.
        template <detail::TaskPromiseType P>
        bool await_suspend(std::coroutine_handle<P> awaiting) {
            TaskCore& me = awaiting.promise().core();
            if (task->core_ == nullptr) {
                // A lazy child runs inline as part of the awaiting task.
                expect(!task->handle_.done(), "a ui::Task was awaited after it had finished");
                return !task->handle_.promise().run_inline(task->handle_, me, awaiting);
            }
            const auto epoch = me.begin_suspend(awaiting);
            bool cancelled = false;
            if (task->core_->await_completion(me.waker_for(epoch), cancelled)) {
                return true;
            }
            if (cancelled) {
                me.cancel();  // nothing to resume with; ends at this suspension
                return true;
            }
            return false;
        }

        T await_resume() { return task->handle_.promise().take_value(); }
    };

    Handle handle_;
    TaskCore* core_ = nullptr;  // the handle's counted reference while spawned
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(Task<T>::Handle::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(Task<void>::Handle::from_promise(*this));
}

template <class F, class... Args>
using TaskResultOf = typename std::invoke_result_t<F&, Args...>::value_type;

// Runs `f(args...)` as a task while keeping `f` (and so its captures) alive in this frame.
template <class F, class... Args>
Task<TaskResultOf<F, Args...>> invoke_keeping_alive(F f, Args... args) {
    if constexpr (std::is_void_v<TaskResultOf<F, Args...>>) {
        co_await std::invoke(f, args...);
    } else {
        co_return co_await std::invoke(f, args...);
    }
}

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

}  // namespace detail

template <class T>
concept TaskType = detail::IsTask<std::remove_cvref_t<T>>::value;

}  // namespace ui
