// A started program gets this process's standard handles and nothing else it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/process/process.hpp"
#include "src/tests/program_runner.hpp"
#include "src/tests/scratch_folder.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kavrel {
namespace {

namespace fs = std::filesystem;
using bundle::path_to_utf8;

const fs::path kProbe = KAVREL_TEST_HANDLE_PROBE;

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
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;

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
    const InheritableFile file(held);
    for (const ConsoleWindow console : {ConsoleWindow::Inherit, ConsoleWindow::None}) {
        SCOPED_TRACE(console == ConsoleWindow::Inherit ? "console inherited" : "no console");
        const fs::path answer = scratch / (console == ConsoleWindow::Inherit ? "inherit.txt" : "none.txt");
        ASSERT_TRUE(start_detached(
            ProcessStart{.program = kProbe,
                         .arguments = {file.number(), path_to_utf8(held), path_to_utf8(answer)},
                         .working_folder = std::nullopt,
                         .console = console}));
        ASSERT_TRUE(testing::eventually([&] { return testing::read_text(answer).ends_with("inherited"); }))
            << "the probe never answered";
        EXPECT_EQ(testing::read_text(answer), "not inherited");
    }
}

}  // namespace
}  // namespace kavrel
