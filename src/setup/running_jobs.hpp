#pragma once

#include <chrono>
#include <cstddef>

namespace kavrel::setup {

// The install and uninstall jobs of this process that have started and not ended. The engine can't
// be stopped in the middle of a file, so closing the window must not end the process while a job
// works (a half-replaced installation): the window may close, and a job whose window is gone still
// runs to its end, but whoever ends the process waits here first. The window's run calls
// wait_for_running_jobs() once the application's run has returned and before the App is destroyed,
// since destroying it would drop a job still queued for a background thread.
class JobToken {
  public:
    // Counts one more running job until the token is dropped.
    [[nodiscard]] static JobToken begin();

    JobToken(JobToken&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
    JobToken& operator=(JobToken&& other) noexcept;
    JobToken(const JobToken&) = delete;
    JobToken& operator=(const JobToken&) = delete;
    ~JobToken() { release(); }

    void release();

  private:
    JobToken() = default;
    bool counted_ = false;
};

// How many jobs are running now.
std::size_t running_job_count();

// Waits until no job is running; true then, false when `limit` passed first.
bool wait_for_running_jobs(
    std::chrono::steady_clock::duration limit = std::chrono::steady_clock::duration::max());

}  // namespace kavrel::setup
