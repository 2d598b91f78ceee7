#include "kavrel-bundle/src/fsops/background_release.hpp"

#include <system_error>
#include <utility>

namespace kavrel::bundle::fsops {

namespace {

// Releases run one per thread; the disk takes several at once.
constexpr std::size_t kThreads = 4;
// Each waiting job holds an open file; this keeps far below any limit on open files.
constexpr std::size_t kMaxWaiting = 64;

}  // namespace

BackgroundRelease::~BackgroundRelease() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void BackgroundRelease::post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    if (threads_.size() < kThreads) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) {
                lock.unlock();
                job();  // no thread to be had: released here, as without this queue
                return;
            }
        }
    }
    room_.wait(lock, [this] { return jobs_.size() < kMaxWaiting; });
    jobs_.push_back(std::move(job));
    lock.unlock();
    work_.notify_one();
}

void BackgroundRelease::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        work_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;  // ending, and nothing left
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        room_.notify_one();
        job();
        lock.lock();
    }
}

}  // namespace kavrel::bundle::fsops
