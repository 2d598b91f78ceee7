/*
 * Brings up the platform, moves it into an App and opens the window from the App's start callback.
 * A failure at either step is reported and becomes exit status 1. The callback moves parts out of
 * `start`, so it can serve one call.
 */
#include "src/setup/window/run_window.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include "src/setup/running_jobs.hpp"
#include "src/setup/window/open_window.hpp"
#include "ui/runtime/app.hpp"

namespace kavrel::setup {

namespace {

void report_open_failure(std::string_view reason) {
    // A string_view need not end in a null character, so the precision bounds what is printed.
    std::fprintf(stderr, "open window: %.*s\n", static_cast<int>(reason.size()), reason.data());
    std::fflush(stderr);
    ui::show_message_without_standard_error("Kavrel", "open window: " + std::string(reason));
}

}  // namespace

int run_setup_window(WindowStart start, ui::SdlPlatformOptions options) {
    auto platform = ui::SdlPlatform::create(std::move(options));
    if (!platform) {
        report_open_failure(platform.error().message);
        return 1;
    }
    int status = 0;
    {
        ui::App app(std::move(*platform));
        app.run([&](ui::App& a) {
            if (auto opened = open_window(a, std::move(start.mode), start.accent, std::move(start.system));
                !opened) {
                report_open_failure(opened.error().message);
                status = 1;
                // No window opened, so nothing else would end the loop.
                a.quit();
            }
        });
        // Destroying the App would drop a job still queued for a background thread.
        wait_for_running_jobs();
    }
    return status;
}

RunWindow setup_window() {
    return [](WindowStart start) { return run_setup_window(std::move(start)); };
}

}  // namespace kavrel::setup
