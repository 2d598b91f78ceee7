#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What start-up takes from the process that differs between Windows and the host.
namespace kavrel {

// Standard output writes exactly the bytes given ("\n" stays "\n"), and a reader that goes away
// never ends the process.
void prepare_standard_output();

// Gives standard output and standard error somewhere to go before the first headless line. The
// Windows program is a GUI program, started without a console of its own: a stream that was handed
// no file or pipe then writes to the console of the program that started this one, when that has
// one (a command prompt). Once per process; nothing on the host.
void attach_parent_console();

// The file named by "KAVREL_BUNDLE" when the variable is set.
std::optional<std::filesystem::path> bundle_file_from_environment();

#ifdef _WIN32
// The arguments without the program path, as UTF-8; an unpaired surrogate becomes U+FFFD.
std::vector<std::string> arguments_from_wide(int argc, wchar_t** argv);
#endif

}  // namespace kavrel
