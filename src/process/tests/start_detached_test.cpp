// A started program gets this process's standard handles and nothing else it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/main/platform.hpp"
#include "src/main/self_removal.hpp"
#include "src/process/process.hpp"
#include "src/tests/program_runner.hpp"
#include "src/tests/scratch_folder.hpp"

#ifdef _WIN32
#include <windows.h>

#include "kavrel-bundle/src/core/win32_text.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using bundle::path_to_utf8;

const fs::path kProbe = KAVREL_TEST_HANDLE_PROBE;
const fs::path kEnvironmentProbe = KAVREL_TEST_ENVIRONMENT_PROBE;

// A copy of the environment probe at `path`, which answers into "environment.txt" beside it.
fs::path environment_probe_at(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(kEnvironmentProbe, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    // An answer left by an earlier run would end the wait in `probe_answer` at once, so it goes
    // before the program starts.
    fs::remove(path.parent_path() / "environment.txt");
    return path.parent_path() / "environment.txt";
}

// The probe's answer: its arguments, and its environment's variables by name.
struct ProbeAnswer {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
};

// Waits for the answer file, then splits it at the first "--" line: the lines before it are
// arguments, one per line, and those after it are variables. Returns nothing when the file doesn't
// appear in time.
std::optional<ProbeAnswer> probe_answer(const fs::path& answer) {
    if (!testing::eventually([&] { return fs::exists(answer); })) {
        return std::nullopt;
    }
    ProbeAnswer read;
    std::istringstream lines(testing::read_text(answer));
    std::string line;
    bool variables = false;
    while (std::getline(lines, line)) {
        // Only the first "--" separates; a later one is read as a variable line and dropped, since
        // it holds no '='.
        if (!variables && line == "--") {
            variables = true;
        } else if (!variables) {
            read.arguments.push_back(line);
        } else if (const auto equals = line.find('=', 1); equals != std::string::npos) {
            // The name ends at the first '=' after its first character, so "SECOND=a=b" gives
            // "SECOND" and "a=b", and a Windows name that itself begins with '=' stays whole. If a
            // name comes twice, the first value is kept.
            read.environment.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return read;
}

// A file held open through a handle (descriptor) that a careless start would pass on: inheritable
// on Windows, without close-on-exec on POSIX.
class InheritableFile {
  public:
    explicit InheritableFile(const fs::path& path) {
        testing::write_text(path, "held");
#ifdef _WIN32
        SECURITY_ATTRIBUTES security{
            .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
        handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                              OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
        fd_ = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd_, 0);
#endif
    }
    ~InheritableFile() {
#ifdef _WIN32
        CloseHandle(handle_);
#else
        ::close(fd_);
#endif
    }
    // A copy would close the same handle a second time, perhaps after its number had been given to
    // another file.
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;

    // The handle's value as decimal text, for the probe's command line. An inherited handle has
    // the same value in the child, so the probe can look for it under this number.
    std::string number() const {
#ifdef _WIN32
        return std::to_string(reinterpret_cast<std::uintptr_t>(handle_));
#else
        return std::to_string(fd_);
#endif
    }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

TEST(StartDetachedTest, PassesNoHandleButTheStandardOnes) {
    testing::ScratchFolder scratch;
    const fs::path held = scratch / "held.txt";
    // Declared after `scratch`, so it is destroyed first: the handle is closed before the folder's
    // own destructor runs. It is opened without FILE_SHARE_DELETE, and Windows refuses to delete
    // such a file while it is open.
    const InheritableFile file(held);
    for (const ConsoleWindow console : {ConsoleWindow::Inherit, ConsoleWindow::None}) {
        SCOPED_TRACE(console == ConsoleWindow::Inherit ? "console inherited" : "no console");
        // Each round has its own answer file, so the second wait can't be satisfied by the first
        // round's text.
        const fs::path answer = scratch / (console == ConsoleWindow::Inherit ? "inherit.txt" : "none.txt");
        ASSERT_TRUE(start_detached(
            ProcessStart{.program = kProbe,
                         .arguments = {file.number(), path_to_utf8(held), path_to_utf8(answer)},
                         .working_folder = std::nullopt,
                         .console = console,
                         .environment = std::nullopt}));
        // Both "inherited" and "not inherited" end in this word, so the wait stops on either
        // answer once its last word is written. The exact comparison below then tells them apart.
        ASSERT_TRUE(testing::eventually([&] { return testing::read_text(answer).ends_with("inherited"); }))
            << "the probe never answered";
        EXPECT_EQ(testing::read_text(answer), "not inherited");
    }
}

// A start given an environment passes exactly that one; without one, this process's.
TEST(StartDetachedTest, PassesTheGivenEnvironmentOrThisProcesss) {
    testing::ScratchFolder scratch;
#ifdef _WIN32
    // The mark must show up in the child that inherits the environment and be absent from the one
    // given its own list.
    ASSERT_TRUE(SetEnvironmentVariableW(L"KAVREL_PROBE_MARK", L"this process"));
    const std::string program_name = "probe.exe";
#else
    ASSERT_EQ(::setenv("KAVREL_PROBE_MARK", "this process", 1), 0);
    const std::string program_name = "probe";
#endif
    struct Case {
        std::string name;
        std::optional<std::vector<std::string>> environment;
        std::map<std::string, std::string> expected;  // all of it when given
    };
    const Case cases[] = {
        {"given", std::vector<std::string>{"ONLY=this", "SECOND=a=b"}, {{"ONLY", "this"}, {"SECOND", "a=b"}}},
        {"inherited", std::nullopt, {{"KAVREL_PROBE_MARK", "this process"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs its own copy in a folder named after it, such as "given" or "inherited",
        // so the answers stay apart.
        const fs::path program = scratch / c.name / program_name;
        const fs::path answer = environment_probe_at(program);
        ASSERT_TRUE(start_detached(ProcessStart{.program = program,
                                                .arguments = {"one", "two words"},
                                                .working_folder = std::nullopt,
                                                .console = ConsoleWindow::None,
                                                .environment = c.environment}));
        const auto read = probe_answer(answer);
        ASSERT_TRUE(read) << "the probe never answered";
        // "two words" must come back as one argument, which fails if the start loses the quoting
        // around the space.
        EXPECT_EQ(read->arguments, (std::vector<std::string>{"one", "two words"}));
        // Wine adds variables of its own to every process; nothing of this process's may come along.
        for (const auto& [name, value] : c.expected) {
            const auto found = read->environment.find(name);
            // A missing variable compares as "<unset>", so the failure message shows what was
            // wanted without reading past the map's end.
            EXPECT_EQ(found != read->environment.end() ? found->second : "<unset>", value) << name;
        }
        if (c.environment) {
            // Finding ONLY and SECOND doesn't prove that they replaced the environment, as a
            // merged one would hold them too. So variables from this process must be absent.
            EXPECT_FALSE(read->environment.contains("KAVREL_PROBE_MARK"));
            EXPECT_FALSE(read->environment.contains("PATH"));
        }
    }
}

#ifdef _WIN32
// An elevated process's removal starts PowerShell from the system folder: a stand-in there records
// what it got. Nothing of this process's environment (a profiler DLL the runtime would load, a
// module path) reaches it, only the system's own folders.
TEST(SelfRemoval, AnElevatedRemovalStartsPowerShellWithTheSystemsEnvironmentOnly) {
    if (!process_is_elevated()) {
        GTEST_SKIP() << "the tests run unelevated";
    }
    std::wstring system(MAX_PATH, L'\0');
    // On success the call returns the length without the terminating NUL, so the resize trims the
    // buffer to the path.
    system.resize(GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size())));
    const fs::path powershell = fs::path(system) / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    // Wine's own stand-in goes aside while the probe takes its place.
    const fs::path aside = powershell.parent_path() / "powershell.exe.kavrel-aside";
    std::error_code error;
    if (fs::exists(powershell)) {
        fs::rename(powershell, aside, error);
        // This check comes before the guard below exists: a failed rename has left the original in
        // place, so there is nothing to restore.
        ASSERT_FALSE(error) << "this system's PowerShell can't be moved aside: " << error.message();
    }
    // Puts the system folder back on every way out, including an ASSERT that returns early. The
    // probe goes first, then the original takes its name again; where there was none, the folder
    // simply ends up without the probe. It is set up before the probe is copied, so a copy that
    // fails is cleaned up as well.
    struct Restore {
        fs::path powershell;
        fs::path aside;
        ~Restore() {
            std::error_code ignored;
            fs::remove(powershell.parent_path() / "environment.txt", ignored);
            fs::remove(powershell, ignored);
            if (fs::exists(aside)) {
                fs::rename(aside, powershell, ignored);
            }
        }
    } restore{powershell, aside};
    const fs::path answer = environment_probe_at(powershell);
    for (const wchar_t* name :
         {L"COR_ENABLE_PROFILING", L"COR_PROFILER", L"COR_PROFILER_PATH", L"PSModulePath"}) {
        // These are set in this process so that a start which passed its environment on would
        // carry them into the answer.
        ASSERT_TRUE(SetEnvironmentVariableW(name, L"1"));
    }
    testing::ScratchFolder scratch;
    // The test only builds this path and puts no file there; what it checks is how PowerShell is
    // started.
    const fs::path copy =
        scratch / "kavrel-uninstall-0123456789abcdef0123456789abcdef" / "kavrel-uninstall-1.exe";
    remove_self_later(copy);
    const auto read = probe_answer(answer);
    for (const wchar_t* name :
         {L"COR_ENABLE_PROFILING", L"COR_PROFILER", L"COR_PROFILER_PATH", L"PSModulePath"}) {
        // A null value deletes the variable. This happens before the next ASSERT, so a failure
        // there doesn't leave the variables set for later tests.
        SetEnvironmentVariableW(name, nullptr);
    }
    ASSERT_TRUE(read) << "the stand-in never ran";
    std::wstring windows(MAX_PATH, L'\0');
    windows.resize(GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size())));
    // With "C:\Windows" as the folder, the map below expects "C:" for SystemDrive and
    // "C:\Windows\Temp" for TEMP and TMP.
    const std::string folder = bundle::utf8_from_wide(windows);
    // Wine adds variables of its own (WINE..., and "SystemRoot" and "SystemDrive" when missing).
    const std::map<std::string, std::string> expected = {{"SystemRoot", folder},
                                                         {"windir", folder},
                                                         {"SystemDrive", folder.substr(0, 2)},
                                                         {"TEMP", folder + "\\Temp"},
                                                         {"TMP", folder + "\\Temp"}};
    // This loop rejects variables that don't belong, but it would pass on an empty environment.
    // The loop after it therefore checks that each expected name is present.
    for (const auto& [name, value] : read->environment) {
        if (const auto wanted = expected.find(name); wanted != expected.end()) {
            EXPECT_EQ(value, wanted->second) << name;
        } else {
            EXPECT_TRUE(name.starts_with("WINE")) << name << " reached the administrator's PowerShell";
        }
    }
    for (const auto& [name, value] : expected) {
        EXPECT_TRUE(read->environment.contains(name)) << name;
    }
    // Stops the test here when there are fewer than two arguments, because the next lines index
    // them directly. Arguments after the second aren't compared.
    ASSERT_GE(read->arguments.size(), 2u);
    EXPECT_EQ(read->arguments[0], "-NoProfile");
    EXPECT_EQ(read->arguments[1], "-NonInteractive");
}
#endif

}  // namespace
}  // namespace kavrel
