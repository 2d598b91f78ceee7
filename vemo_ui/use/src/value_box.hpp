#pragma once

#include <memory>
#include <utility>

#include "ui/core/contract.hpp"
#include "ui/core/type_id.hpp"

namespace vemo_reactive {

// A node's value, type-erased. It is its own allocation so that it stays at one place while the
// node lives: the node table may grow and move, but handles reach the value directly.
class ValueBox {
  public:
    explicit ValueBox(ui::TypeId type) : type_(type) {}
    virtual ~ValueBox() = default;
    ValueBox(const ValueBox&) = delete;
    ValueBox& operator=(const ValueBox&) = delete;

    ui::TypeId type() const { return type_; }
    virtual void* get() = 0;

    // The value as a T; stops the program when it holds another type.
    template <class T>
    T& as() {
        ui::expect(type_ == ui::TypeId::of<T>(), "a reactive value was read as a type it does not hold");
        return *static_cast<T*>(get());
    }

  private:
    ui::TypeId type_;
};

template <class T>
class ValueOf final : public ValueBox {
  public:
    template <class... Args>
    explicit ValueOf(Args&&... args) : ValueBox(ui::TypeId::of<T>()), value_(std::forward<Args>(args)...) {}
    void* get() override { return &value_; }

  private:
    T value_;
};

template <class T, class... Args>
std::unique_ptr<ValueBox> make_value(Args&&... args) {
    return std::make_unique<ValueOf<T>>(std::forward<Args>(args)...);
}

}  // namespace vemo_reactive
