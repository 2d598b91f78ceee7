#pragma once

#include <cstddef>
#include <vector>

#include "ui/tasks/task_core.hpp"

namespace ui {

// The live (not yet ended) tasks of one executor, so that shutting down can cancel every one of
// them, detached tasks included. Not synchronised: the owner guards it.
class TaskRegistry {
  public:
    void add(TaskCore& task) {
        task.registry_prev = nullptr;
        task.registry_next = head_;
        if (head_ != nullptr) {
            head_->registry_prev = &task;
        }
        head_ = &task;
        task.retain();
        ++size_;
    }
    // Removes the task if it is listed; drops the registry's reference.
    void remove(TaskCore& task) {
        if (task.registry_prev == nullptr && head_ != &task) {
            return;
        }
        if (task.registry_prev != nullptr) {
            task.registry_prev->registry_next = task.registry_next;
        } else {
            head_ = task.registry_next;
        }
        if (task.registry_next != nullptr) {
            task.registry_next->registry_prev = task.registry_prev;
        }
        task.registry_prev = nullptr;
        task.registry_next = nullptr;
        --size_;
        task.release();
    }
    std::vector<TaskRef> snapshot() const {
        std::vector<TaskRef> tasks;
        tasks.reserve(size_);
        for (TaskCore* task = head_; task != nullptr; task = task->registry_next) {
            tasks.emplace_back(task);
        }
        return tasks;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    TaskCore* head_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ui
