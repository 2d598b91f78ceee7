#include "src/main/output.hpp"

#include <cstdio>

namespace kavrel {

LineSink standard_output_lines() {
    return [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

}  // namespace kavrel
