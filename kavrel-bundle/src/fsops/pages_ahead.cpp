#include "kavrel-bundle/src/fsops/pages_ahead.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::bundle::fsops {

namespace {

// One huge page: the step in which pages are made present and the writer's progress is counted.
constexpr std::size_t kUnit = std::size_t{2} << 20;
// How far ahead of the writer the pages are made present.
constexpr std::size_t kLeadUnits = 8;
// Below this a block is filled before a thread would have started.
constexpr std::size_t kSmallestBlock = 8 * kUnit;

}  // namespace

PagesAhead::PagesAhead(std::span<std::uint8_t> block) : block_(block) {
    if (block.size() < kSmallestBlock || block.size() / kUnit >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    // The first unit here: the writer needs it at once, and where the platform can't make pages
    // present (Windows) no thread is started for nothing.
    if (!populate_pages(block_.first(kUnit))) {
        return;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Without the thread the writer makes its pages present itself, as it always did.
    }
}

PagesAhead::~PagesAhead() {
    if (!thread_.joinable()) {
        return;
    }
    ending_.store(true, std::memory_order_relaxed);
    filled_units_.store(std::numeric_limits<std::uint32_t>::max(), std::memory_order_release);
    filled_units_.notify_one();
    thread_.join();
}

void PagesAhead::filled_up_to(std::size_t filled) {
    if (!thread_.joinable()) {
        return;
    }
    const auto units = static_cast<std::uint32_t>(filled / kUnit);
    if (units != filled_units_.load(std::memory_order_relaxed)) {
        filled_units_.store(units, std::memory_order_release);
        filled_units_.notify_one();
    }
}

void PagesAhead::run() {
    std::size_t at = 1;  // units made present (the first by the constructor), or passed by the writer
    const std::size_t units = (block_.size() + kUnit - 1) / kUnit;
    while (at < units && !ending_.load(std::memory_order_relaxed)) {
        const std::uint32_t filled = filled_units_.load(std::memory_order_acquire);
        at = std::max<std::size_t>(at, filled);
        if (at >= filled + kLeadUnits) {
            filled_units_.wait(filled, std::memory_order_acquire);
            continue;
        }
        const std::size_t offset = at * kUnit;
        if (offset >= block_.size()) {
            return;
        }
        if (!populate_pages(block_.subspan(offset, std::min(kUnit, block_.size() - offset)))) {
            return;  // the platform can't: the writer's own writes make the pages present
        }
        ++at;
    }
}

}  // namespace kavrel::bundle::fsops
