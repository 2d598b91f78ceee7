/*
 * Helpers shared by both builds of the process tests: one puts a program where the test user can
 * start it, the other waits for an outcome by polling. The platform's runs_as_other_user decides
 * whether a copy is needed at all.
 */
#include "src/tests/program_runner.hpp"

#include <map>
#include <mutex>
#include <thread>

#include "src/tests/scratch_folder.hpp"

namespace kavrel::testing {

std::filesystem::path reachable_program(const std::filesystem::path& built) {
    namespace fs = std::filesystem;
    if (!runs_as_other_user()) {
        return built;
    }
    static std::mutex mutex;
    static ScratchFolder copies;
    static std::map<fs::path, fs::path> made;
    // Held through the copying too, so two threads asking for one program don't both make it.
    const std::lock_guard lock(mutex);
    if (const auto found = made.find(built); found != made.end()) {
        return found->second;
    }
    constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;
    // A folder of its own for each, so programs of the same name never meet.
    const fs::path folder = copies / std::to_string(made.size());
    fs::create_directories(folder);
    // Both folders are opened, since the other user must pass through each to reach the copy.
    fs::permissions(copies.path(), kOpen);
    fs::permissions(folder, kOpen);
    const fs::path copy = folder / built.filename();
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, kOpen);
    // Recorded after the copy is complete: if a step throws, the next call takes the same number
    // again, which create_directories and overwrite_existing tolerate.
    return made.emplace(built, copy).first->second;
}

// The condition is tested before the clock, so even a deadline of zero gets one check.
bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kavrel::testing
