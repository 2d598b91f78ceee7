#pragma once

#include <filesystem>

namespace kavrel {

// Starts the installed app with no arguments, its own folder as working folder (this process's
// when the path has none), and doesn't wait for it. A failure to start is dropped without a report.
void launch_app(const std::filesystem::path& program);

}  // namespace kavrel
