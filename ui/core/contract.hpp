#pragma once

#include <source_location>
#include <string_view>

namespace ui {

// Stops the program with a message naming what the calling code did wrong. Broken contracts of the
// code that uses the framework (a re-entrant update, a handle used with another App, work on the
// wrong thread) end here; bad outside input never does.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Stops the program with `message` unless `condition` holds.
inline void expect(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) {
    if (!condition) {
        fatal(message, where);
    }
}

}  // namespace ui
