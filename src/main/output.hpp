#pragma once

#include <functional>
#include <string_view>

namespace kavrel {

// Where the headless modes' lines go: each call writes one line and its "\n". Failures to write
// (no console, a closed pipe) are dropped; no exit status depends on them.
using LineSink = std::function<void(std::string_view line)>;

// Standard output, flushed after every line so progress shows as it happens.
LineSink standard_output_lines();

}  // namespace kavrel
