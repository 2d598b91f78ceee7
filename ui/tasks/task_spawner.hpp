#pragma once

#include <type_traits>
#include <utility>

#include "ui/tasks/task.hpp"

namespace ui {

// The spawn() overloads of an executor. `Executor` provides
// `TaskCore* start(std::coroutine_handle<>, detail::TaskPromiseBase&)`, which takes over a lazy
// task's frame and answers the core whose reference goes to the returned handle.
template <class Executor>
class TaskSpawner {
  public:
    // Starts a lazy task on this executor; returns the handle to it.
    template <class T>
    Task<T> spawn(Task<T> task) {
        auto handle = task.release_lazy();
        TaskCore* core = static_cast<Executor&>(*this).start(handle, handle.promise());
        return Task<T>::adopt_spawned(handle, core);
    }
    // Runs `f(args...)` as a task, keeping the callable alive as long as the task lives.
    template <class F, class... Args>
    requires TaskType<std::invoke_result_t<F&, Args&...>>
    auto spawn(F f, Args... args) {
        return spawn(detail::invoke_keeping_alive(std::move(f), std::move(args)...));
    }

  protected:
    TaskSpawner() = default;
    ~TaskSpawner() = default;
};

}  // namespace ui
