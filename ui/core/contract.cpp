/*
 * Reports a broken contract on stderr, then aborts.
 */
#include "ui/core/contract.hpp"

#include <cstdio>
#include <cstdlib>

namespace ui {

void fatal(std::string_view message, std::source_location where) {
    // The precision limits the read, as a string_view need not be null-terminated.
    std::fprintf(stderr, "ui: %.*s (%s:%u)\n", static_cast<int>(message.size()), message.data(),
                 where.file_name(), static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::abort();
}

}  // namespace ui
