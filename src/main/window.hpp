#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kavrel-bundle/src/system_interface.hpp"
#include "src/main/launch_mode.hpp"
#include "src/main/output.hpp"

namespace kavrel {

// What the window-opening step captures: the accent word, the mode and the shared system interface.
struct WindowStart {
    std::string accent;
    LaunchMode mode;
    std::shared_ptr<const bundle::SystemInterface> system;
};

// Start-up's last step for every window mode: brings up the UI, opens the setup window for the
// start and returns once the window has closed. Start-up then ends the process with status 0.
using RunWindow = std::function<void(WindowStart start)>;

// Until the setup window exists: writes the mode and the screen the window would open on as lines
// ("window Install", "title Notes Setup", "screen Ready", and the mode's details) and returns.
RunWindow text_window_stand_in(LineSink out);

}  // namespace kavrel
