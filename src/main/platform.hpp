#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What start-up takes from the process that differs between Windows and the host.
namespace kavrel {

// Standard output writes exactly the bytes given ("\n" stays "\n"), and a reader that goes away
// never ends the process.
void prepare_standard_output();

// Where the headless lines go: standard output, unless the process has none. The Windows program is
// a GUI program, started without a console of its own: given no file or pipe for its output, it
// writes to the console of the program that started it, when that has one (a command prompt),
// attached on the first call. Writes to a stream that leads nowhere fail, and are dropped.
std::FILE* line_output();

// The file named by "KAVREL_BUNDLE" when the variable is set.
std::optional<std::filesystem::path> bundle_file_from_environment();

#ifdef _WIN32
// The arguments without the program path, as UTF-8; an unpaired surrogate becomes U+FFFD.
std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv);
#endif

}  // namespace kavrel
