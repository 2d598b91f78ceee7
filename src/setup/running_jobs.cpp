/*
 * Keeps one process-wide count of live job tokens behind a mutex. A token adds one when begun and
 * gives it back once, on release, on destruction or when assigned over, and the release that
 * brings the count to zero wakes the waiters.
 */
#include "src/setup/running_jobs.hpp"

#include <condition_variable>
#include <mutex>

namespace kavrel::setup {

namespace {

struct RunningJobs {
    std::mutex mutex;
    std::condition_variable none_left;
    std::size_t count = 0;
};

RunningJobs& running_jobs() {
    static RunningJobs jobs;
    return jobs;
}

}  // namespace

JobToken JobToken::begin() {
    RunningJobs& jobs = running_jobs();
    const std::lock_guard lock(jobs.mutex);
    ++jobs.count;
    JobToken token;
    token.counted_ = true;
    return token;
}

JobToken& JobToken::operator=(JobToken&& other) noexcept {
    if (this != &other) {
        // The count held so far is given back first; overwriting counted_ would lose it, and the
        // total could never reach zero again.
        release();
        counted_ = other.counted_;
        other.counted_ = false;
    }
    return *this;
}

void JobToken::release() {
    if (!counted_) {
        return;
    }
    counted_ = false;
    RunningJobs& jobs = running_jobs();
    const std::lock_guard lock(jobs.mutex);
    if (--jobs.count == 0) {
        jobs.none_left.notify_all();
    }
}

std::size_t running_job_count() {
    RunningJobs& jobs = running_jobs();
    const std::lock_guard lock(jobs.mutex);
    return jobs.count;
}

bool wait_for_running_jobs(std::chrono::steady_clock::duration limit) {
    RunningJobs& jobs = running_jobs();
    std::unique_lock lock(jobs.mutex);
    const auto none = [&] { return jobs.count == 0; };
    // wait_for adds the limit to the current time, which would overflow for duration::max(), so
    // that value takes the untimed wait.
    if (limit == std::chrono::steady_clock::duration::max()) {
        jobs.none_left.wait(lock, none);
        return true;
    }
    return jobs.none_left.wait_for(lock, limit, none);
}

}  // namespace kavrel::setup
