// The installer program's entry: gathers what start-up needs from the process and runs it.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/main/platform.hpp"
#include "src/main/startup.hpp"
#include "src/main/window.hpp"
#include "src/process/process.hpp"
#include "src/setup/window/run_window.hpp"

#ifdef _WIN32
#include "kavrel-bundle/src/system/dll_search.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"
#else
#include "kavrel-bundle/src/system/host_system.hpp"
#endif

namespace {

int run(std::vector<std::string> arguments) {
    const bool elevated = kavrel::process_is_elevated();
    // Comes before run_startup, the call that can open the window, so that the window never sees
    // the dropped variables.
    kavrel::drop_steering_variables(elevated);
    kavrel::prepare_standard_output();
    kavrel::StartupEnvironment environment;
    environment.arguments = std::move(arguments);
    // An unknown program path becomes an empty one, which remove_installed_uninstaller_later takes
    // as nothing to remove.
    environment.own_program = kavrel::own_program_path().value_or(std::filesystem::path());
    // Before the file is read: what an elevated child started later runs is what was read here.
    const kavrel::ProgramFileHold hold(environment.own_program);
#ifdef _WIN32
    environment.system = std::make_shared<const kavrel::bundle::WindowsSystem>();
#else
    environment.system = std::make_shared<const kavrel::bundle::HostSystem>();
#endif
    environment.bundle_file = kavrel::bundle_file_from_environment(elevated);
    environment.out = kavrel::standard_output_lines();
    environment.run_window = kavrel::setup::setup_window();
    // `hold` is a named local so that it outlasts this call; a temporary would let go of the file
    // at once.
    return kavrel::run_startup(environment);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    // Goes first, so that libraries loaded during run are already looked up under the restriction.
    kavrel::bundle::restrict_dll_search_to_system_folder();
    return run(kavrel::arguments_from_wide(argc, argv));
}
#else
int main(int argc, char** argv) {
    // Skips the program name: an `argc` of 3 gives two arguments. With an `argc` of 0 both ends
    // are `argv`, giving an empty list instead of a reversed range.
    return run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
