// An install that fails at any file operation loses nothing: every file of the earlier version is
// either unchanged, already the new version in full, or recoverable from its "kavrel-old" sibling;
// and running the install again finishes the work. The fault seam fails each call of one operation
// that a run without faults makes, one run per call. Calls are picked by their paths and by how many
// calls of the same paths came before, not by their place in the whole run: with the writer threads
// that place changes from run to run, while each path's own calls keep their order. The host's
// system keeps its registry in files, so its writes are among the calls that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/engine/file_replacement.hpp"
#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/engine/new_file_writers.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "kavrel-bundle/src/system/host_system.hpp"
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
                                                                    {"new/c.dll", "library c v2"},
                                                                    {"new/d.dll", "library d v2"},
                                                                    {"new/deep/e.dll", "library e v2"},
                                                                    {"f.dat", "data f v2"}};

std::string list_of(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list;
    for (const auto& [path, content] : files) {
        list += (list.empty() ? "" : "\n") + path;
    }
    return list;
}

// The writer threads from the first new file on, or none.
const NewFileWriterPolicy kWriterThreads{3, 0};
const NewFileWriterPolicy kNoWriterThreads{0, 0};

// One call as a run makes it: its operation, its paths below the scratch folder, and how many calls
// of the same operation and paths the run made before it.
struct CallId {
    fsops::Operation operation;
    std::string path;
    std::string destination;
    int occurrence;
    auto operator<=>(const CallId&) const = default;
};

// Names each call of one run. The seam passes calls to a hook one at a time, from whichever thread
// makes them.
class CallNames {
  public:
    explicit CallNames(fs::path base) : base_(std::move(base)) {}

    CallId name(const fsops::Call& call) {
        const auto relative = [&](const fs::path& path) {
            return path.empty() ? std::string() : path.lexically_relative(base_).generic_string();
        };
        CallId id{call.operation, relative(call.path), relative(call.destination), 0};
        id.occurrence = seen_[{id.operation, id.path, id.destination}]++;
        return id;
    }

  private:
    fs::path base_;
    std::map<std::tuple<fsops::Operation, std::string, std::string>, int> seen_;
};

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
        for (const auto& [writers_name, writers] :
             {std::pair{"one thread", kNoWriterThreads}, std::pair{"writer threads", kWriterThreads}}) {
            const ScopedNewFileWriterPolicy policy(writers);
            // Up to the second install, with a hook that sees its calls.
            const auto prepare = [&](const TempFolder& temp, const HostSystem& system) {
                InstallOptions options{temp / "programs/Demo", false, true, true, false};
                if (!setup.fresh) {
                    EXPECT_TRUE(install(system, first, testing::program_bytes(), options, {}));
                }
                options.update = setup.update;
                return options;
            };
            // The calls of a run without faults, in the order they came (which varies with the threads).
            std::set<CallId> calls;
            {
                TempFolder temp;
                ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
                const HostSystem system;
                const InstallOptions options = prepare(temp, system);
                CallNames names(temp.path());
                const fsops::ScopedFaultHook hook(
                    [&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                        if (call.operation == setup.operation) {
                            calls.insert(names.name(call));
                        }
                        return std::nullopt;
                    });
                ASSERT_TRUE(install(system, second, testing::program_bytes(), options, {}));
            }
            ASSERT_FALSE(calls.empty()) << setup.name;

            for (const CallId& failing : calls) {
                SCOPED_TRACE(std::string(setup.name) + ", " + writers_name + ", failing " + failing.path +
                             (failing.destination.empty() ? "" : " -> " + failing.destination) + " #" +
                             std::to_string(failing.occurrence));
                TempFolder temp;
                ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
                const HostSystem system;
                const InstallOptions options = prepare(temp, system);
                const fs::path& folder = options.folder;
                const auto old_uninstaller = read_text(folder / "Uninstall.exe");
                const auto old_list = read_text(file_list_path(folder));
                const auto old_key = read_text(HostSystem::registry_file("demo-app", Scope::PerUser));

                std::atomic<bool> failed{false};
                std::expected<UninstallEntry, InstallError> result;
                {
                    CallNames names(temp.path());
                    const fsops::ScopedFaultHook hook(
                        [&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                            if (call.operation != setup.operation || names.name(call) != failing) {
                                return std::nullopt;
                            }
                            failed = true;
                            return setup.fault;
                        });
                    result = install(system, second, testing::program_bytes(), options, {});
                }
                // Every call before the failing one is made as without faults, whatever the threads do.
                ASSERT_TRUE(failed) << "the run didn't make that call";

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
                EXPECT_TRUE(list == old_list || (list && list->starts_with(list_of(kVersion2))))
                    << list.value_or("none");
                const auto key = read_text(HostSystem::registry_file("demo-app", Scope::PerUser));
                EXPECT_TRUE(key == old_key || system.read_uninstall_entry("demo-app"))
                    << "registry key damaged";

                // Run again without faults: the work is finished and nothing of the failure remains.
                const auto again = install(system, second, testing::program_bytes(), options, {});
                ASSERT_TRUE(again) << again.error().message();
                for (const auto& [path, content] : kVersion2) {
                    EXPECT_EQ(read_text(folder / path), content) << path;
                    EXPECT_FALSE(exists_here(sibling_with_suffix(folder / path, kNewSuffix))) << path;
                }
                EXPECT_FALSE(exists_here(folder / "old.dll"));
                EXPECT_EQ(read_text(file_list_path(folder)), list_of(kVersion2));
                EXPECT_EQ(system.read_uninstall_entry("demo-app"), *again);
                EXPECT_TRUE(exists_here(temp / "start-menu/user/Demo.lnk"));
            }
        }
    }
}

// With the writer threads, a later file may fail before an earlier one does; the install still reports
// the first failing file in archive order, after the progress of exactly the files before it.
TEST(InstallFaults, WithWriterThreadsTheFirstFailureInArchiveOrderIsReported) {
    std::vector<std::pair<std::string, std::string>> files = {{"app.exe", "program"}};
    for (int i = 1; i <= 40; ++i) {
        files.emplace_back("pkg" + std::to_string(i / 10) + "/file" + std::to_string(i) + ".txt",
                           "content " + std::to_string(i));
    }
    const Bundle bundle = testing::test_bundle(files);
    struct Fault {
        fsops::Operation operation;
        const char* path;  // the call's path, or a rename's destination
        fsops::Fault fault;
    };
    struct Row {
        const char* name;
        std::vector<Fault> faults;
        const char* stray;  // a file no list names, at one of the new files' paths
        std::size_t failing;
        std::function<InstallError(const fs::path& target)> error;
    };
    const auto write_error = [](fsops::Fault fault) {
        return [fault](const fs::path& target) {
            return InstallError::write(target, fsops::fault_error(fault));
        };
    };
    const Row rows[] = {
        {"two failed writes",
         {{fsops::Operation::WriteFile, "pkg0/file7.txt", fsops::Fault::PermissionDenied},
          {fsops::Operation::WriteFile, "pkg3/file35.txt", fsops::Fault::PermissionDenied}},
         nullptr,
         7,
         write_error(fsops::Fault::PermissionDenied)},
        {"a stray file replaced in its turn, refused, and a later failed write",
         {{fsops::Operation::Rename, "pkg0/file5.txt", fsops::Fault::InUse},
          {fsops::Operation::WriteFile, "pkg3/file38.txt", fsops::Fault::PermissionDenied}},
         "pkg0/file5.txt",
         5,
         [](const fs::path& target) { return InstallError(InstallError::InUse{target.string()}); }},
        // The folder is made on the install's own thread right after the write before it is handed over.
        {"a failed write, then a folder that can't be made",
         {{fsops::Operation::WriteFile, "pkg1/file19.txt", fsops::Fault::PermissionDenied},
          {fsops::Operation::CreateDirectories, "pkg2", fsops::Fault::PermissionDenied}},
         nullptr,
         19,
         write_error(fsops::Fault::PermissionDenied)},
        {"a stray file replaced in its turn, refused, then a folder that can't be made",
         {{fsops::Operation::Rename, "pkg1/file19.txt", fsops::Fault::InUse},
          {fsops::Operation::CreateDirectories, "pkg2", fsops::Fault::PermissionDenied}},
         "pkg1/file19.txt",
         19,
         [](const fs::path& target) { return InstallError(InstallError::InUse{target.string()}); }},
    };
    const ScopedNewFileWriterPolicy policy({4, 0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder temp;
        ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
        const HostSystem system;
        const InstallOptions options{temp / "programs/Demo", false, false, false, false};
        const fs::path& folder = options.folder;
        if (row.stray != nullptr) {
            testing::write_text(folder / row.stray, "stray");
        }
        std::vector<float> copying;
        std::expected<UninstallEntry, InstallError> result;
        {
            const fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
                for (const Fault& fault : row.faults) {
                    const fs::path& named =
                        call.operation == fsops::Operation::Rename ? call.destination : call.path;
                    if (call.operation == fault.operation && named == folder / fault.path) {
                        return fault.fault;
                    }
                }
                return std::nullopt;
            });
            result =
                install(system, bundle, testing::program_bytes(), options, [&](float fraction, Step step) {
                    if (step == Step::CopyingFiles) {
                        copying.push_back(fraction);
                    }
                });
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), row.error(folder / files[row.failing].first).message());
        EXPECT_EQ(copying.size(), row.failing);
        EXPECT_TRUE(std::ranges::is_sorted(copying, std::less_equal<>())) << "progress went back";
        for (std::size_t i = 0; i < row.failing; ++i) {
            EXPECT_EQ(read_text(folder / files[i].first), files[i].second) << files[i].first;
        }
        EXPECT_FALSE(exists_here(file_list_path(folder)));
    }
}

// An update whose replacement of b.dll can neither finish nor move the old file back leaves b.dll
// only as its "kavrel-old" sibling. The next install stops at the program, before it reaches b.dll; its
// leftover step must have put the old file back rather than deleting it.
TEST(InstallFaults, AFileLeftOnlyAsItsOldSiblingSurvivesTheNextFailedInstall) {
    TempFolder temp;
    ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
    const HostSystem system;
    InstallOptions options{temp / "programs/Demo", false, false, false, true};
    const fs::path& folder = options.folder;
    ASSERT_TRUE(install(system, testing::test_bundle(kVersion1), testing::program_bytes(), options, {}));

    const auto failing_install = [&](const Bundle& bundle,
                                     const std::function<bool(const fsops::Call&)>& fails) {
        const fsops::ScopedFaultHook hook([&](const fsops::Call& call) -> std::optional<fsops::Fault> {
            return fails(call) ? std::optional(fsops::Fault::PermissionDenied) : std::nullopt;
        });
        return install(system, bundle, testing::program_bytes(), options, {});
    };
    const Bundle second = testing::test_bundle(kVersion2);
    ASSERT_FALSE(failing_install(second, [&](const fsops::Call& call) {
        return call.operation == fsops::Operation::Rename && call.destination == folder / "b.dll";
    }));
    ASSERT_FALSE(exists_here(folder / "b.dll"));
    ASSERT_EQ(read_text(folder / "b.dll.kavrel-old"), "library b v1");

    ASSERT_FALSE(failing_install(second, [&](const fsops::Call& call) {
        return call.operation == fsops::Operation::WriteFile &&
               call.path == sibling_with_suffix(folder / "app.exe", kNewSuffix);
    }));
    EXPECT_EQ(read_text(folder / "b.dll"), "library b v1");

    ASSERT_TRUE(install(system, second, testing::program_bytes(), options, {}));
    EXPECT_EQ(read_text(folder / "b.dll"), "library b v2");
    EXPECT_FALSE(exists_here(folder / "b.dll.kavrel-old"));
    EXPECT_FALSE(exists_here(folder / "b.dll.kavrel-new"));
}

}  // namespace
}  // namespace kavrel::bundle
