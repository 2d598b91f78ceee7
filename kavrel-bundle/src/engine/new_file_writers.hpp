#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/core/shared_bytes.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

// Writes files that aren't there yet (write_new_file) on a few threads of its own, so that a bundle
// of many small files is not written one open, write and close after another. The install loop
// keeps everything that decides paths, folders and the earlier installation's files on its own
// thread and hands over only such writes; it takes each answer back in the order it handed them
// over, so progress and the error it reports follow archive order.
//
// Writes start in the order they were handed over. After a write fails, no write that is still
// queued starts; those already running finish. Lives within one install call; the bytes handed over
// must outlive it. Destroying it waits for the writes that are running.
class NewFileWriters {
  public:
    explicit NewFileWriters(unsigned threads);
    ~NewFileWriters();
    NewFileWriters(const NewFileWriters&) = delete;
    NewFileWriters& operator=(const NewFileWriters&) = delete;

    // Queues one write_new_file. One handed over after a write failed never runs.
    void hand_over(std::filesystem::path target, ByteView bytes, fsops::FileMode mode);

    // Writes handed over and not yet taken back.
    std::size_t outstanding() const;
    // Whether the oldest outstanding write has its answer, so taking it back won't wait.
    bool oldest_answered() const;
    // Whether a write has failed: nothing more should be handed over.
    bool failed() const;

    // Waits for the oldest outstanding write and yields its answer. Never called again after it
    // yielded an error: the writes queued behind a failed one never run.
    [[nodiscard]] std::expected<WrittenInPlace, InstallError> take_oldest();

  private:
    struct Write {
        std::filesystem::path target;
        ByteView bytes;
        fsops::FileMode mode;
        std::optional<std::expected<WrittenInPlace, InstallError>> answer;
    };

    // Runs one write with the lock let go, then records its answer under it again.
    void perform(Write& write, std::unique_lock<std::mutex>& lock);
    void run();

    mutable std::mutex mutex_;
    std::condition_variable queued_;    // a write waits to start, or the end has come
    std::condition_variable answered_;  // a write has its answer
    // Outstanding writes, oldest first; references stay valid while others are added.
    std::deque<Write> writes_;
    std::size_t started_ = 0;  // how many of writes_ have started
    bool failed_ = false;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// How many threads write new files, and how many such files a bundle needs before they pay.
struct NewFileWriterPolicy {
    unsigned threads = 0;
    std::size_t min_files = 0;
};

// The policy for this machine: a few threads for a bundle of many new files, none for a small one
// (starting a thread costs about as much as writing a few small files).
NewFileWriterPolicy new_file_writer_policy();

// Overrides the policy for its lifetime, so that tests can run small bundles through the threads or
// without them. Not for production code; overrides don't nest.
class ScopedNewFileWriterPolicy {
  public:
    explicit ScopedNewFileWriterPolicy(NewFileWriterPolicy policy);
    ~ScopedNewFileWriterPolicy();
    ScopedNewFileWriterPolicy(const ScopedNewFileWriterPolicy&) = delete;
    ScopedNewFileWriterPolicy& operator=(const ScopedNewFileWriterPolicy&) = delete;

  private:
    NewFileWriterPolicy policy_;
};

}  // namespace kavrel::bundle
