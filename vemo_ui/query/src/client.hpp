#pragma once

// The query client as the window-focus layer sees it: an application-wide QueryClient holding a
// shared handle to the client's state, of which this layer uses only the listener list. A listener
// is told when the application regains focus and whenever "some window is shown" changes.
//
// The library installs no client; an application that wants one sets the QueryClient global.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/core/contract.hpp"

namespace ui {
class App;
}

namespace vemo_query {

struct QueryClientState;

class QueryListener {
  public:
    virtual ~QueryListener() = default;
    // The application was not focused and now is.
    virtual void on_window_focus(const std::shared_ptr<QueryClientState>& client, ui::App& app) = 0;
    // Some window of the application is shown (true) or none is (false).
    virtual void on_visibility_change(const std::shared_ptr<QueryClientState>& client, bool visible,
                                      ui::App& app) = 0;
};

// A value behind a single-thread borrow guard: any number of readers, or one writer. A borrow that
// conflicts with one still open is re-entrance and stops the program.
template <class T>
class BorrowCell {
  public:
    class Ref {
      public:
        explicit Ref(const BorrowCell& cell) : cell_(&cell) { ++cell_->readers_; }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { --cell_->readers_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

      private:
        const BorrowCell* cell_;
    };
    class RefMut {
      public:
        explicit RefMut(BorrowCell& cell) : cell_(&cell) { cell_->writing_ = true; }
        RefMut(const RefMut&) = delete;
        RefMut& operator=(const RefMut&) = delete;
        ~RefMut() { cell_->writing_ = false; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

      private:
        BorrowCell* cell_;
    };

    Ref borrow() const {
        ui::expect(!writing_, "the query client's listeners were read while being changed");
        return Ref(*this);
    }
    RefMut borrow_mut() {
        ui::expect(!writing_ && readers_ == 0, "the query client's listeners were changed while in use");
        return RefMut(*this);
    }

  private:
    T value_{};
    mutable std::size_t readers_ = 0;
    bool writing_ = false;
};

// Slots, each empty or holding a listener, and how many are occupied.
struct ListenerSlots {
    std::vector<std::shared_ptr<QueryListener>> slots;
    std::size_t occupied = 0;
};

struct QueryClientState {
    BorrowCell<ListenerSlots> listeners;

    // Puts the listener in the first empty slot (or a new one); returns the slot.
    std::size_t add_listener(std::shared_ptr<QueryListener> listener);
    // Empties the slot; nothing when it is empty already.
    void remove_listener(std::size_t slot);
};

// The application-wide value that the layer looks up when it has something to tell.
struct QueryClient {
    std::shared_ptr<QueryClientState> state;
};

// Which hook notify_listeners calls.
struct FocusHook {};
struct VisibilityHook {
    bool visible = false;
};

// Calls the hook on every listener of a snapshot of the list, taken before the first call: a
// listener added meanwhile is first called next time, one removed meanwhile still gets this call.
void notify_listeners(const std::shared_ptr<QueryClientState>& client, ui::App& app, FocusHook hook);
void notify_listeners(const std::shared_ptr<QueryClientState>& client, ui::App& app, VisibilityHook hook);

}  // namespace vemo_query
