#include "src/main/output.hpp"

#include <cstdio>

#include "src/main/platform.hpp"

namespace kavrel {

LineSink standard_output_lines() {
    return [](std::string_view line) {
        // Only the modes that write lines look for a console: the window, started from a command
        // prompt, stays apart from it (closing that console would end the process mid-install).
        std::FILE* out = line_output();
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    };
}

}  // namespace kavrel
