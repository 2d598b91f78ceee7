#include "kavrel-bundle/src/engine/unchanged_files.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel::bundle {

namespace {

// Below this much to compare, a thread costs more than it saves.
constexpr std::uint64_t kReadAheadBytes = 8u << 20;
// Comparing is bound by memory and the disk; more threads than this only crowd the machine.
constexpr unsigned kMaxThreads = 4;

bool same_kind_and_size(const std::optional<fsops::Metadata>& found, std::size_t size) {
    return found && found->kind == fsops::EntryKind::File && found->size == size;
}

}  // namespace

UnchangedFiles::UnchangedFiles(const std::filesystem::path& folder, const std::vector<AppFile>& files,
                               std::vector<Candidate> candidates)
    : folder_(folder),
      files_(files),
      candidates_(std::move(candidates)),
      states_(std::make_unique<std::atomic<std::uint8_t>[]>(files.size())) {
    if (candidates_.size() != files_.size()) {
        std::fputs("UnchangedFiles: one candidate per app file is needed\n", stderr);
        std::abort();
    }
    std::uint64_t ahead = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (candidates_[i] == Candidate::ReadAhead) {
            ahead += files_[i].data.size();
        }
    }
    if (ahead < kReadAheadBytes) {
        return;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxThreads);
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] { read_ahead(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: the loop compares the rest itself
        }
    }
}

UnchangedFiles::~UnchangedFiles() {
    stopping_.store(true, std::memory_order_relaxed);
    for (auto& thread : threads_) {
        thread.join();
    }
}

bool UnchangedFiles::holds_content(std::size_t index, const std::filesystem::path& target,
                                   const std::optional<fsops::Metadata>& found) {
    const auto& bytes = files_[index].data;
    const bool may_be_same = same_kind_and_size(found, bytes.size());
    switch (candidates_[index]) {
        case Candidate::No:
            return false;
        case Candidate::WhenReached:
            return may_be_same && fsops::has_content(target, bytes);
        case Candidate::ReadAhead:
            break;
    }
    auto& state = states_[index];
    std::uint8_t open = Open;
    if (state.compare_exchange_strong(open, Taken, std::memory_order_acquire)) {
        // No thread has got here yet: ahead of them, compare it here.
        return may_be_same && fsops::has_content(target, bytes);
    }
    // Even when the answer is clear already, a thread still reading the file must be done with it
    // before the file is replaced (on Windows an open file can't be).
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return state.load(std::memory_order_acquire) != Taken; });
    return may_be_same && state.load(std::memory_order_acquire) == Same;
}

void UnchangedFiles::read_ahead() {
    while (!stopping_.load(std::memory_order_relaxed)) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= files_.size()) {
            return;
        }
        if (candidates_[index] != Candidate::ReadAhead) {
            continue;
        }
        auto& state = states_[index];
        std::uint8_t open = Open;
        if (!state.compare_exchange_strong(open, Taken, std::memory_order_acquire)) {
            continue;  // the loop took it
        }
        const State answer = compare(index);
        {
            const std::lock_guard lock(mutex_);
            state.store(answer, std::memory_order_release);
        }
        answered_.notify_all();
    }
}

UnchangedFiles::State UnchangedFiles::compare(std::size_t index) const {
    const auto& file = files_[index];
    const auto relative = safe_relative_path(file.path);
    if (!relative) {
        return Different;
    }
    const auto target = folder_ / *relative;
    // Only a plain file is opened: a pipe or a device planted there could block the read.
    std::optional<fsops::Metadata> found;
    if (auto seen = fsops::metadata(target)) {
        found = *seen;
    }
    if (!same_kind_and_size(found, file.data.size())) {
        return Different;
    }
    return fsops::has_content(target, file.data) ? Same : Different;
}

}  // namespace kavrel::bundle
