/*
 * Builds a start from the program's path alone and hands it to start_detached.
 */
#include "src/process/launch_app.hpp"

#include "src/process/process.hpp"

namespace kavrel {

void launch_app(const std::filesystem::path& program) {
    ProcessStart start{.program = program, .arguments = {}, .working_folder = std::nullopt, .environment = std::nullopt};
    // A bare file name has an empty parent, so the folder stays unset.
    if (program.has_parent_path()) {
        start.working_folder = program.parent_path();
    }
    (void)start_detached(start);
}

}  // namespace kavrel
