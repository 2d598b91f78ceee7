#include "src/main/output.hpp"

#include <cstdio>

#include "src/main/platform.hpp"

namespace kavrel {

LineSink standard_output_lines() {
    return [](std::string_view line) {
        // Only the modes that write lines look for a console: the window, started from a command
        // prompt, stays apart from it (closing that console would end the process mid-install).
        attach_parent_console();
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

}  // namespace kavrel
