#pragma once

#include <expected>
#include <string>
#include <vector>

namespace kavrel::bench {

// What a finished program cost: its wall time from the spawn, its peak resident size and, when
// captured, its standard output.
struct ProgramRun {
    double seconds = 0;
    double peak_bytes = 0;
    std::string output;
};

enum class Output { Capture, Discard, Inherit };

// Runs a program (looked up in PATH) to its end. An error when it can't start or doesn't exit 0.
std::expected<ProgramRun, std::string> run_program(const std::vector<std::string>& args, Output output);

}  // namespace kavrel::bench
