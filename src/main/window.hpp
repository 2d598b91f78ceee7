#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/main/launch_mode.hpp"

namespace kavrel {

// What the window-opening step captures: the accent word, the mode and the shared system interface.
struct WindowStart {
    std::string accent;
    LaunchMode mode;
    std::shared_ptr<const bundle::SystemInterface> system;
};

// Start-up's last step for every window mode: brings up the UI, opens the setup window for the
// start and returns the exit status once the window has closed (0), or 1 when no window could be
// opened (no display, no OpenGL 3.3; the reason is on standard error). The setup window's library
// (src/setup/window/run_window.hpp) gives the program its one.
using RunWindow = std::function<int(WindowStart start)>;

}  // namespace kavrel
