// An install that fails at any file operation loses nothing: every file of the earlier version is
// either unchanged, already the new version in full, or recoverable from its "kavrel-old" sibling;
// and running the install again finishes the work. The fault seam fails the N-th call of one
// operation for every N until a run no longer reaches it. The host's system keeps its registry
// in files, so its writes are among the calls that fail.

#include <gtest/gtest.h>

#include "kavrel-bundle/src/file_list.hpp"
#include "kavrel-bundle/src/file_replacement.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/host_system.hpp"
#include "kavrel-bundle/src/install.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempFolder;
namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> kVersion1 = {{"app.exe", "program v1"},
                                                                    {"lib/a.dll", "library a v1"},
                                                                    {"b.dll", "library b v1"},
                                                                    {"old.dll", "dropped"}};
const std::vector<std::pair<std::string, std::string>> kVersion2 = {{"app.exe", "program v2, longer"},
                                                                    {"lib/a.dll", "library a v2"},
                                                                    {"b.dll", "library b v2"},
                                                                    {"new/c.dll", "library c v2"}};

struct FaultPlan {
    const char* name;
    fsops::Operation operation;
    fsops::Fault fault;
    bool update;
    // Into an empty folder, where every file is written under its own name, instead of over version 1.
    bool fresh = false;
};

// What the folder may hold for one file of the earlier version after a failed run.
void expect_not_lost(const fs::path& file, const std::string& old_content, const std::string& new_content,
                     bool may_be_dropped) {
    SCOPED_TRACE(file.string());
    const auto now = read_text(file);
    if (now) {
        EXPECT_TRUE(*now == old_content || *now == new_content) << "holds \"" << *now << '"';
        return;
    }
    if (may_be_dropped) {
        return;
    }
    EXPECT_EQ(read_text(sibling_with_suffix(file, kOldSuffix)), old_content) << "lost";
}

TEST(InstallFaults, AFailureAtAnyCallLosesNothingAndTheNextInstallFinishes) {
    const FaultPlan plans[] = {
        {"N-th write, disk full", fsops::Operation::WriteFile, fsops::Fault::DiskFull, false},
        {"N-th write, disk full, update", fsops::Operation::WriteFile, fsops::Fault::DiskFull, true},
        {"N-th rename, in use", fsops::Operation::Rename, fsops::Fault::InUse, false},
        {"N-th rename, in use, update", fsops::Operation::Rename, fsops::Fault::InUse, true},
        {"N-th rename, permission denied, update", fsops::Operation::Rename, fsops::Fault::PermissionDenied,
         true},
        {"N-th delete, permission denied", fsops::Operation::RemoveFile, fsops::Fault::PermissionDenied,
         true},
        {"N-th folder creation, permission denied", fsops::Operation::CreateDirectories,
         fsops::Fault::PermissionDenied, true},
        {"fresh, N-th write, disk full", fsops::Operation::WriteFile, fsops::Fault::DiskFull, false, true},
        {"fresh, N-th write, permission denied", fsops::Operation::WriteFile, fsops::Fault::PermissionDenied,
         false, true},
        {"fresh, N-th rename, in use", fsops::Operation::Rename, fsops::Fault::InUse, false, true},
        {"fresh, N-th folder creation, permission denied", fsops::Operation::CreateDirectories,
         fsops::Fault::PermissionDenied, false, true},
        {"fresh, N-th write, disk full, update", fsops::Operation::WriteFile, fsops::Fault::DiskFull, true,
         true},
    };
    const Bundle first = testing::test_bundle(kVersion1);
    const Bundle second = testing::test_bundle(kVersion2);
    for (const FaultPlan& setup : plans) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(setup.name) + ", N = " + std::to_string(n));
            TempFolder temp;
            ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
            const HostSystem system;
            InstallOptions options{temp / "programs/Demo", false, true, true, false};
            if (!setup.fresh) {
                ASSERT_TRUE(install(system, first, testing::program_bytes(), options, {}));
            }
            const auto old_uninstaller = read_text(options.folder / "Uninstall.exe");
            const auto old_list = read_text(file_list_path(options.folder));
            const auto old_key = read_text(HostSystem::registry_file("demo-app", Scope::PerUser));

            options.update = setup.update;
            int seen = 0;
            std::expected<UninstallEntry, InstallError> result;
            {
                fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                    if (call.operation != setup.operation || ++seen != n) {
                        return std::nullopt;
                    }
                    return setup.fault;
                });
                result = install(system, second, testing::program_bytes(), options, {});
            }
            if (seen < n) {
                // The run no longer reaches an N-th call: every N has been tried.
                ASSERT_TRUE(result) << result.error().message();
                break;
            }

            const fs::path& folder = options.folder;
            for (const auto& [path, content] : setup.fresh ? decltype(kVersion1){} : kVersion1) {
                const auto next = std::find_if(kVersion2.begin(), kVersion2.end(),
                                               [&](const auto& file) { return file.first == path; });
                expect_not_lost(folder / path, content, next == kVersion2.end() ? content : next->second,
                                next == kVersion2.end());
            }
            const auto uninstaller = read_text(folder / "Uninstall.exe");
            if (!uninstaller && !setup.fresh) {
                EXPECT_EQ(read_text(folder / "Uninstall.exe.kavrel-old"), old_uninstaller);
            }
            const auto list = read_text(file_list_path(folder));
            // The new list may end with a dropped file that could only be moved aside.
            EXPECT_TRUE(list == old_list ||
                        (list && list->starts_with("app.exe\nlib/a.dll\nb.dll\nnew/c.dll")))
                << list.value_or("none");
            const auto key = read_text(HostSystem::registry_file("demo-app", Scope::PerUser));
            EXPECT_TRUE(key == old_key || system.read_uninstall_entry("demo-app")) << "registry key damaged";

            // Run again without faults: the work is finished and nothing of the failure remains.
            const auto again = install(system, second, testing::program_bytes(), options, {});
            ASSERT_TRUE(again) << again.error().message();
            for (const auto& [path, content] : kVersion2) {
                EXPECT_EQ(read_text(folder / path), content) << path;
                EXPECT_FALSE(exists_here(sibling_with_suffix(folder / path, kNewSuffix))) << path;
            }
            EXPECT_FALSE(exists_here(folder / "old.dll"));
            EXPECT_EQ(read_text(file_list_path(folder)), "app.exe\nlib/a.dll\nb.dll\nnew/c.dll");
            EXPECT_EQ(system.read_uninstall_entry("demo-app"), *again);
            EXPECT_TRUE(exists_here(temp / "start-menu/user/Demo.lnk"));
        }
    }
}

}  // namespace
}  // namespace kavrel::bundle
