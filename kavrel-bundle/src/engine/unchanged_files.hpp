#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle {

// Which app files already lie in the install folder with exactly the bytes of the bundle, so that
// install can leave them alone. An update mostly reads files that didn't change, so when there is
// much to read a few threads compare ahead of the install loop, in archive order; the loop takes
// each answer as it gets there, or works it out itself when no thread has taken that file yet.
//
// Reading ahead is sound because install only ever replaces a file whole, by rename: no file's
// bytes change under a comparison, and each file's answer is taken before that file is written.
// A path that occurs more than once in the bundle is compared only when the loop reaches it, as the
// earlier copy has been written by then.
//
// Lives within one install call; the files and the folder must outlive it. Destroying it stops the
// threads, without waiting for answers no one will take.
class UnchangedFiles {
  public:
    // What may be said of one app file before comparing it.
    enum class Candidate : std::uint8_t {
        No,           // written whatever it finds (not listed before, or the program)
        WhenReached,  // compared when the loop reaches it
        ReadAhead,    // may be compared by the threads beforehand
    };

    UnchangedFiles(const std::filesystem::path& folder, const std::vector<AppFile>& files,
                   std::vector<Candidate> candidates);
    ~UnchangedFiles();
    UnchangedFiles(const UnchangedFiles&) = delete;
    UnchangedFiles& operator=(const UnchangedFiles&) = delete;

    // Whether app file `index`, whose target holds `found` (nothing when there is none), already has
    // its bytes. Asked once per file, in archive order, from the thread that made this object.
    bool holds_content(std::size_t index, const std::filesystem::path& target,
                       const std::optional<fsops::Metadata>& found);

  private:
    enum State : std::uint8_t { Open, Taken, Same, Different };

    void read_ahead();
    State compare(std::size_t index) const;

    const std::filesystem::path& folder_;
    const std::vector<AppFile>& files_;
    std::vector<Candidate> candidates_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> states_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<std::thread> threads_;
};

}  // namespace kavrel::bundle
