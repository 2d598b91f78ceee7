#include "kavrel-bundle/src/engine/new_file_writers.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace kavrel::bundle {

namespace {

// Past four, the file system's own locks on the folders and the page cache gain nothing more.
constexpr unsigned kMostWriterThreads = 4;
// Below this many new files, starting the threads costs more than they save.
constexpr std::size_t kFewestFilesForWriters = 64;

std::atomic<const NewFileWriterPolicy*> g_policy_override{nullptr};

}  // namespace

NewFileWriters::NewFileWriters(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: hand_over then writes on the caller's thread
        }
    }
}

NewFileWriters::~NewFileWriters() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    queued_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void NewFileWriters::hand_over(std::filesystem::path target, ByteView bytes, fsops::FileMode mode) {
    std::unique_lock lock(mutex_);
    Write& write = writes_.emplace_back(Write{std::move(target), bytes, mode, std::nullopt});
    if (failed_) {
        return;  // never runs: the failed write before it is taken back first
    }
    if (threads_.empty()) {
        ++started_;
        perform(write, lock);
        return;
    }
    lock.unlock();
    queued_.notify_one();
}

std::size_t NewFileWriters::outstanding() const {
    const std::lock_guard lock(mutex_);
    return writes_.size();
}

bool NewFileWriters::oldest_answered() const {
    const std::lock_guard lock(mutex_);
    return !writes_.empty() && writes_.front().answer.has_value();
}

bool NewFileWriters::failed() const {
    const std::lock_guard lock(mutex_);
    return failed_;
}

std::expected<WrittenInPlace, InstallError> NewFileWriters::take_oldest() {
    std::unique_lock lock(mutex_);
    assert(!writes_.empty() && "nothing handed over is outstanding");
    // Writes start in order and only a failure stops them, so one that never starts sits behind the
    // failed one, whose answer is taken first.
    answered_.wait(lock, [this] { return writes_.front().answer.has_value(); });
    auto answer = std::move(*writes_.front().answer);
    writes_.pop_front();
    --started_;
    return answer;
}

void NewFileWriters::perform(Write& write, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const ByteView parts[] = {write.bytes};
    auto answer = write_new_file(write.target, parts, write.mode);
    lock.lock();
    failed_ = failed_ || !answer;
    write.answer = std::move(answer);
}

void NewFileWriters::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return ending_ || (!failed_ && started_ < writes_.size()); });
        if (ending_) {
            return;
        }
        perform(writes_[started_++], lock);
        answered_.notify_all();
    }
}

NewFileWriterPolicy new_file_writer_policy() {
    if (const NewFileWriterPolicy* policy = g_policy_override.load(std::memory_order_acquire)) {
        return *policy;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) {
        return {};
    }
    return {std::min(cores, kMostWriterThreads), kFewestFilesForWriters};
}

ScopedNewFileWriterPolicy::ScopedNewFileWriterPolicy(NewFileWriterPolicy policy) : policy_(policy) {
    const NewFileWriterPolicy* expected = nullptr;
    if (!g_policy_override.compare_exchange_strong(expected, &policy_, std::memory_order_acq_rel)) {
        std::fputs("install: a writer policy is already set; overrides don't nest\n", stderr);
        std::abort();
    }
}

ScopedNewFileWriterPolicy::~ScopedNewFileWriterPolicy() {
    g_policy_override.store(nullptr, std::memory_order_release);
}

}  // namespace kavrel::bundle
