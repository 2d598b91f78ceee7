#include "src/main/output.hpp"

#include <cstdio>
#include <string>

#include "src/main/platform.hpp"

namespace kavrel {

LineSink standard_output_lines() {
    // The last line pushed out. A line that repeats it (an install of 20,000 small files reports
    // the same three-decimal fraction for many files in a row) tells a reader nothing new: it waits
    // in the buffer for the next different line, sparing a system call per file.
    return [last = std::string()](std::string_view line) mutable {
        // Only the modes that write lines look for a console: the window, started from a command
        // prompt, stays apart from it (closing that console would end the process mid-install).
        std::FILE* out = line_output();
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        if (line != last) {
            std::fflush(out);
            last.assign(line);
        }
    };
}

}  // namespace kavrel
