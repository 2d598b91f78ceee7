#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "ui/core/contract.hpp"

namespace vemo_reactive {

// A value that one caller at a time may hold. The graph's queues and keyed map are only ever used
// for short stretches without callbacks in between; a second use while one is open is re-entrance
// from code that should not be running there, and stops the program.
template <class T>
class ExclusiveUse {
  public:
    class [[nodiscard]] Lease {
      public:
        explicit Lease(ExclusiveUse& owner) : owner_(&owner) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { owner_->in_use_ = false; }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

      private:
        ExclusiveUse* owner_;
    };

    // `what` names the value in the stop message ("the effect queue").
    Lease take(std::string_view what) {
        if (in_use_) {
            ui::fatal(std::string("the reactive graph's ").append(what) + " was used while already in use");
        }
        in_use_ = true;
        return Lease(*this);
    }
    bool in_use() const { return in_use_; }
    // Read-only look without taking it (sizes for tests and benchmarks).
    const T& peek() const { return value_; }

  private:
    T value_{};
    bool in_use_ = false;
};

}  // namespace vemo_reactive
