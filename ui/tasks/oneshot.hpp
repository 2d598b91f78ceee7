/*
 * Passes one value between two move-only ends that share a mutex-guarded state. The sender stores
 * the value or just marks itself gone, takes out any waker and wakes it after unlocking. The
 * receiver looks for an answer when awaited, looks again under the lock as it suspends, and only
 * then leaves its waker. Once resumed, it takes the answer if it does not have it yet.
 */
#pragma once

// A one-shot channel: one value, sent at most once, from any thread. The receiver completes with the
// value, or with Dropped when the sender went away without sending.

#include <coroutine>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/tasks/task.hpp"

namespace ui {

struct Dropped {
    bool operator==(const Dropped&) const = default;
};

template <class T>
class OneshotSender;
template <class T>
class OneshotReceiver;
template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot();

namespace detail {
template <class T>
struct OneshotState {
    std::mutex mutex;
    std::optional<T> value;
    // Also set by a successful send. A value means an answer, gone without a value means Dropped,
    // neither means pending; so once the value is taken, later asks give Dropped.
    bool sender_gone = false;
    bool receiver_gone = false;
    Waker waker;
};
}  // namespace detail

template <class T>
class OneshotSender {
  public:
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&& other) noexcept {
        // Ends the channel this sender held, so that its receiver gets Dropped instead of waiting
        // on.
        finish();
        state_ = std::move(other.state_);
        return *this;
    }
    ~OneshotSender() { finish(); }

    // Sends the value; false when the receiver is gone. Consumes the sender.
    bool send(T value) && {
        expect(state_ != nullptr, "a ui::OneshotSender was used after it sent");
        Waker waker;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_gone) {
                state_.reset();
                return false;
            }
            state_->value.emplace(std::move(value));
            state_->sender_gone = true;
            // Taken under the lock but woken after it, as the resumed receiver locks the same
            // mutex.
            waker = std::move(state_->waker);
        }
        // With state_ null, the destructor's finish() does nothing.
        state_.reset();
        std::move(waker).wake();
        return true;
    }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot<T>();
    explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
    void finish() {
        if (!state_) {
            return;
        }
        Waker waker;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_gone = true;
            waker = std::move(state_->waker);
        }
        state_.reset();
        std::move(waker).wake();
    }
    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
  public:
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
    ~OneshotReceiver() {
        if (state_) {
            // The guard unlocks before the state_ member is destroyed, so the mutex outlives the
            // lock.
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
        }
    }

    // Whether the answer (a value or Dropped) is there.
    bool is_ready() const {
        std::lock_guard lock(state_->mutex);
        return state_->value.has_value() || state_->sender_gone;
    }
    // Without waiting: nothing while pending, else the value or Dropped.
    std::optional<std::expected<T, Dropped>> try_recv() {
        std::optional<std::expected<T, Dropped>> result;
        std::lock_guard lock(state_->mutex);
        take_locked(result);
        return result;
    }

    // Awaitable: the value, or Dropped.
    auto operator co_await() & { return Awaiter{this}; }
    // The awaiter holds only a pointer; a temporary receiver lives to the end of the full
    // expression with the co_await, which covers the suspension.
    auto operator co_await() && { return Awaiter{this}; }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot<T>();
    explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

    // Moves the answer into `out` if there is one.
    bool take_locked(std::optional<std::expected<T, Dropped>>& out) {
        // Checked before sender_gone, because send() sets both and a sent value would otherwise
        // read as Dropped.
        if (state_->value) {
            out.emplace(std::move(*state_->value));
            state_->value.reset();
            return true;
        }
        if (state_->sender_gone) {
            out.emplace(std::unexpected(Dropped{}));
            return true;
        }
        return false;
    }

    struct Awaiter {
        OneshotReceiver* receiver;
        std::optional<std::expected<T, Dropped>> result{};

        bool await_ready() {
            std::lock_guard lock(receiver->state_->mutex);
            return receiver->take_locked(result);
        }
        template <detail::TaskPromiseType P>
        bool await_suspend(std::coroutine_handle<P> awaiting) {
            TaskCore& task = awaiting.promise().core();
            const auto epoch = task.begin_suspend(awaiting);
            std::lock_guard lock(receiver->state_->mutex);
            // A send between await_ready() and this lock found no waker of this wait, so its
            // answer must be picked up now; returning false resumes the coroutine at once.
            if (receiver->take_locked(result)) {
                return false;
            }
            // Stored under the same lock that saw no answer, so a later send() or finish() finds
            // it.
            receiver->state_->waker = task.waker_for(epoch);
            return true;
        }
        std::expected<T, Dropped> await_resume() {
            // Empty only when the coroutine stayed suspended and was woken; the other paths have
            // filled it already.
            if (!result) {
                std::lock_guard lock(receiver->state_->mutex);
                expect(receiver->take_locked(result), "a ui::OneshotReceiver woke without an answer");
            }
            return std::move(*result);
        }
    };

    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace ui
