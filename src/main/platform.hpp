#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What start-up takes from the process that differs between Windows and the host.
namespace kavrel {

// Standard output writes exactly the bytes given ("\n" stays "\n"), and a reader that goes away
// never ends the process.
void prepare_standard_output();

// Where the headless lines go: standard output, unless the process has none. The Windows program is
// a GUI program, started without a console of its own: given no file or pipe for its output, it
// writes to the console of the program that started it, when that has one (a command prompt),
// attached on the first call. Writes to a stream that leads nowhere fail, and are dropped.
std::FILE* line_output();

// The file named by "KAVREL_BUNDLE" when the variable is set. An elevated process takes no program
// from the user's environment: it names the ignored file in one line on standard error instead.
std::optional<std::filesystem::path> bundle_file_from_environment(bool elevated);

// Whether this process runs with an administrator's elevated rights: on Windows what its token says
// (TokenElevation); on the host, the stand-in that the host's elevation gives its child
// ("KAVREL_HOST_ADMIN=1").
bool process_is_elevated();

// Takes out of the environment, before SDL starts, what would let the user's own processes steer
// this program: on Windows the variables by which SDL loads a library from a path of their choosing
// (OpenGL then comes from the system folder alone); in an elevated process the test seam's script
// ("UI_TEST_SCRIPT"), which would drive the window and its file dialogs with the administrator's
// rights. An ignored script is named in one line on standard error.
void drop_steering_variables(bool elevated);

// Holds a program file so that, while the hold lasts, its name stays bound to the bytes it names:
// on Windows a handle that shares reading alone, so the file can be neither written nor renamed or
// deleted (the loader's own handle shares deleting: without this, another process of the user could
// rename the running setup file away and put another program at its name, which an elevated start
// would then run). Nothing on the host, where any name may be replaced. Held from start-up to the
// end of the process, so over every elevated child it starts.
class ProgramFileHold {
  public:
    ProgramFileHold() = default;
    explicit ProgramFileHold(const std::filesystem::path& program);
    ProgramFileHold(const ProgramFileHold&) = delete;
    ProgramFileHold& operator=(const ProgramFileHold&) = delete;
    ~ProgramFileHold();

    // Whether the file is held (always false on the host).
    bool held() const { return handle_ != nullptr; }

  private:
    void* handle_ = nullptr;
};

#ifdef _WIN32
// The arguments without the program path, as UTF-8; an unpaired surrogate becomes U+FFFD.
std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv);
#endif

}  // namespace kavrel
