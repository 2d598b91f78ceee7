#pragma once

// Focus handles. A FocusHandle names one focusable element: the element tracks it (div's
// track_focus), and the window's focus is the id of a handle. Handles are shared records: copies
// name the same focus target, and the window holds it only weakly, so when the last handle is
// dropped the window forgets the focus. Tab stops and their order are properties of the handle.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Window;

struct FocusId {
    std::uint64_t value = 0;
    constexpr bool operator==(const FocusId&) const = default;
};

struct FocusIdHash {
    std::size_t operator()(FocusId id) const { return std::hash<std::uint64_t>{}(id.value); }
};

namespace detail {
struct FocusState {
    FocusId id;
    bool tab_stop = false;
    int tab_index = 0;
};
}  // namespace detail

class WeakFocusHandle;

class FocusHandle {
  public:
    // A new focus target with an id never used before in the process.
    static FocusHandle create();
    FocusHandle() = default;  // none

    explicit operator bool() const { return state_ != nullptr; }
    FocusId id() const { return state_ ? state_->id : FocusId{}; }

    // Whether Tab reaches it, and where in the tab order (lower first; equal indices in the order the
    // elements are painted). Changes apply to every copy.
    const FocusHandle& tab_stop(bool stop) const;
    const FocusHandle& tab_index(int index) const;
    bool is_tab_stop() const { return state_ && state_->tab_stop; }
    int tab_index() const { return state_ ? state_->tab_index : 0; }

    void focus(Window& window) const;
    bool is_focused(const Window& window) const;
    // Whether the focused element is this handle's element or inside it.
    bool contains_focused(const Window& window) const;
    WeakFocusHandle downgrade() const;
    bool operator==(const FocusHandle& other) const { return id() == other.id(); }

  private:
    friend class WeakFocusHandle;
    explicit FocusHandle(std::shared_ptr<detail::FocusState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::FocusState> state_;
};

class WeakFocusHandle {
  public:
    WeakFocusHandle() = default;
    FocusId id() const { return id_; }
    std::optional<FocusHandle> upgrade() const;
    bool expired() const { return state_.expired(); }

  private:
    friend class FocusHandle;
    WeakFocusHandle(std::weak_ptr<detail::FocusState> state, FocusId id)
        : state_(std::move(state)), id_(id) {}
    std::weak_ptr<detail::FocusState> state_;
    FocusId id_;
};

// What focus-change subscribers are told: the focus path (the focused element's id and those of the
// focusable elements it lies in, root first) before and after.
struct FocusChange {
    std::vector<FocusId> previous;
    std::vector<FocusId> current;
    bool lost(FocusId id) const;    // in the previous path and not in the current one
    bool gained(FocusId id) const;  // in the current path and not in the previous one
};

}  // namespace ui
