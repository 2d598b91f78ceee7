#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kavrel::bundle::fsops {

// Lets go of the files that replacements unlinked, on a few threads of its own. Freeing a file's
// blocks can wait on the device (a file system mounted with online discard frees them before the
// call returns), and an update replaces hundreds of files: the caller needn't wait for each.
//
// Used by one thread, which hands it to the fsops calls that replace files. The threads start with
// the first job; a fresh install, which replaces nothing, starts none. Destroying it waits until
// every job it was given has run. At most a few dozen jobs wait at once (each holds an open file),
// so a handing-over call waits when the threads fall behind.
class BackgroundRelease {
  public:
    BackgroundRelease() = default;
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Runs the job on one of the threads, or here when no thread can be started.
    void post(std::function<void()> job);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable work_;  // a job waits, or the end has come
    std::condition_variable room_;  // the queue has room again
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool ending_ = false;
};

}  // namespace kavrel::bundle::fsops
