#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

namespace kavrel::bundle::fsops {

// Makes the pages of a fresh block present on a thread of its own, a little ahead of a writer that
// fills the block from its start. Where fresh memory is costly (a virtual machine backs each page
// on first touch; the kernel zeroes it), that cost then runs beside the writer's work instead of
// inside it. It never runs more than a few MiB ahead of what the writer reported, so a writer that
// stops early (a damaged frame, a failing checksum) has not made the whole block present.
//
// Used by the one thread that fills the block; the block must outlive it. Starts no thread for a
// small block or where the platform can't do it. Destroying it stops and joins the thread.
class PagesAhead {
  public:
    explicit PagesAhead(std::span<std::uint8_t> block);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The writer has filled the block up to `filled` bytes from its start.
    void filled_up_to(std::size_t filled);

  private:
    void run();

    std::span<std::uint8_t> block_;
    // In units of kUnit, so that waiting on it is a plain futex on every platform.
    std::atomic<std::uint32_t> filled_units_{0};
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

}  // namespace kavrel::bundle::fsops
