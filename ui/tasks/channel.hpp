#pragma once

// An unbounded multi-producer, single-consumer channel.
//
// Sending never blocks, takes no lock and never fails from the sender's point of view: a message
// sent after the receiver is gone is dropped (send() then answers false). Messages arrive in the
// order in which the sends completed. The channel ends when every Sender is gone; the receiver then
// gets the remaining messages and after them nothing (an empty optional).
//
// The queue is an intrusive linked list in the style of D. Vyukov's MPSC queue: a producer swaps
// itself in at the head and then links its predecessor to it; the consumer pops at the tail.

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "ui/tasks/atomic_waker.hpp"
#include "ui/tasks/task.hpp"

namespace ui {

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> channel();

namespace detail {

template <class T>
class ChannelState {
  public:
    ChannelState() : head_(&stub_), tail_(&stub_) {}
    ~ChannelState() {
        while (try_pop()) {
        }
        if (tail_ != &stub_) {
            delete tail_;
        }
    }
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;

    bool push(T value) {
        if (!receiver_alive_.load(std::memory_order_acquire)) {
            return false;
        }
        auto* node = new Node{};
        node->value.emplace(std::move(value));
        Node* previous = head_.exchange(node, std::memory_order_acq_rel);
        previous->next.store(node, std::memory_order_release);
        waker_.wake();
        return true;
    }

    // Consumer only. Empty means no message has been pushed that is not popped yet; a push that is
    // half done (swapped in, not linked yet) is waited for, which takes a few instructions.
    std::optional<T> try_pop() {
        Node* next = tail_->next.load(std::memory_order_acquire);
        while (next == nullptr) {
            if (head_.load(std::memory_order_acquire) == tail_) {
                return std::nullopt;
            }
            std::this_thread::yield();
            next = tail_->next.load(std::memory_order_acquire);
        }
        std::optional<T> value = std::move(next->value);
        next->value.reset();
        if (tail_ != &stub_) {
            delete tail_;
        }
        tail_ = next;
        return value;
    }

    void add_sender() { senders_.fetch_add(1, std::memory_order_relaxed); }
    void remove_sender() {
        if (senders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            waker_.wake();
        }
    }
    bool closed() const { return senders_.load(std::memory_order_acquire) == 0; }
    void close_receiver() { receiver_alive_.store(false, std::memory_order_release); }
    AtomicWaker& waker() { return waker_; }

  private:
    struct Node {
        std::atomic<Node*> next{nullptr};
        std::optional<T> value;
    };

    Node stub_;
    std::atomic<Node*> head_;  // producers
    Node* tail_;               // consumer
    std::atomic<std::size_t> senders_{1};
    std::atomic<bool> receiver_alive_{true};
    AtomicWaker waker_;
};

}  // namespace detail

// The sending end; copy it to get more producers. Any thread.
template <class T>
class Sender {
  public:
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            state_->add_sender();
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() {
        if (state_) {
            state_->remove_sender();
        }
    }

    // Queues `value`; false when the receiver is gone (the value is dropped).
    bool send(T value) const {
        expect(state_ != nullptr, "send() on a moved-from ui::Sender");
        return state_->push(std::move(value));
    }

  private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end; one consumer at a time.
template <class T>
class Receiver {
  public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
        if (state_) {
            state_->close_receiver();
        }
    }

    // A message if one is queued, without waiting.
    std::optional<T> try_recv() { return state().try_pop(); }
    // True once every sender is gone and every message has been taken.
    bool is_finished() {
        if (!state().closed()) {
            return false;
        }
        std::optional<T> last = state().try_pop();
        if (last) {
            pending_ = std::move(last);
            return false;
        }
        return !pending_.has_value();
    }

    // Awaitable: the next message, or nothing once the channel has ended.
    auto recv() { return RecvAwaiter(this); }

  private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    detail::ChannelState<T>& state() {
        expect(state_ != nullptr, "a moved-from ui::Receiver was used");
        return *state_;
    }
    std::optional<T> take() {
        if (pending_) {
            return std::exchange(pending_, std::nullopt);
        }
        return state().try_pop();
    }

    // Wake-ups of the lock-free waker may be spurious: before resuming, the task checks again and
    // goes back to waiting when there is still nothing.
    struct RecvAwaiter final : ResumeGuard {
        explicit RecvAwaiter(Receiver* r) : receiver(r) {}
        Receiver* receiver;
        std::optional<T> value{};
        bool ended = false;

        bool ready_to_resume(TaskCore& task) override {
            if (poll()) {
                return true;
            }
            receiver->state().waker().register_waker(task.waker_for(task.rearm()));
            return poll();
        }

        bool poll() {
            value = receiver->take();
            if (value) {
                return true;
            }
            if (receiver->state().closed()) {
                value = receiver->state().try_pop();  // sent before the last sender went
                ended = !value.has_value();
                return true;
            }
            return false;
        }
        bool await_ready() { return poll(); }
        template <detail::TaskPromiseType P>
        bool await_suspend(std::coroutine_handle<P> awaiting) {
            TaskCore& task = awaiting.promise().core();
            receiver->state().waker().register_waker(task.waker_for(task.begin_suspend(awaiting, this)));
            return !poll();
        }
        std::optional<T> await_resume() {
            if (!value && !ended) {
                expect(poll(), "a ui::Receiver woke without a message or the channel's end");
            }
            return std::move(value);
        }
    };

    std::shared_ptr<detail::ChannelState<T>> state_;
    std::optional<T> pending_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace ui
