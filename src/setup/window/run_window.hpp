#pragma once

// The program's window run: SDL's platform and the UI framework's App, open_window as the App's
// start callback, the loop until the window closes, then the wait for a job still working (the
// window may close during an install, the process may not end before the install has).

#include "src/main/window.hpp"
#include "ui/sdl/sdl_platform.hpp"

namespace kavrel::setup {

// Runs the window for `start` on a platform made with `options` and returns the exit status: 0
// once the window has closed, 1 when the platform or the window can't be brought up ("open window: "
// and the reason on standard error). A test script (UI_TEST_SCRIPT) that fails ends the process
// with status 1 through the platform.
int run_setup_window(WindowStart start, ui::SdlPlatformOptions options = {});

// The program's RunWindow: run_setup_window with the platform's defaults.
RunWindow setup_window();

}  // namespace kavrel::setup
