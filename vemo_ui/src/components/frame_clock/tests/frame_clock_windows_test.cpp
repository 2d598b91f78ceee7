// The frame clock on the system's own compositor (the Windows build, under Wine in CI).

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "ui/runtime/app.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "vemo_ui/src/components/frame_clock/frame_clock.hpp"

namespace vemo_ui::components::frame_clock {
namespace {

using namespace std::chrono_literals;

// The real compositor's numbers can't be known beforehand, so only the range of the prediction is
// checked. Having no timing is a valid outcome too, and the prediction is then the current
// instant.
TEST(NextFrameOnTheSystem, IsNowOrAtMost100msAhead) {
    ui::SdlPlatformOptions options;
    options.video_driver = "windows";
    auto created = ui::SdlPlatform::create(std::move(options));
    if (!created) {
        GTEST_SKIP() << "no SDL video: " << created.error().message;
    }
    ui::App app(std::move(*created));
    const std::optional<ui::CompositionTiming> timing = app.platform().composition_timing();
    // Printed for the log only, nothing is asserted about it.
    if (timing) {
        std::cout << "composition timing: period " << timing->refresh_period << " of " << timing->frequency
                  << " ticks a second\n";
    } else {
        std::cout << "composition timing: none\n";
    }
    for (int i = 0; i < 20; ++i) {
        // The prediction reads the clock somewhere between these two readings, so the earlier one
        // bounds it from below and the later one, plus the longest prediction, from above.
        const ui::Instant before = app.clock().now();
        const ui::Instant next = next_frame_instant(app);
        const ui::Instant after = app.clock().now();
        EXPECT_GE(next, before);
        EXPECT_LE(next, after + kLongestFramePrediction);
    }
}

}  // namespace
}  // namespace vemo_ui::components::frame_clock
