#pragma once

// Comparing a rendered frame with a reviewed PNG committed beside the test.
//
// A frame matches when no channel of any pixel differs by more than kChannelTolerance, except at
// most kMaxDifferingPixels pixels (anti-aliased edges may round differently between Mesa builds and
// the Windows build under Wine). On a mismatch the actual frame and a difference image (differing
// pixels red, the rest a faded copy) are written to the test's output folder, and the report names
// how many pixels differ and the first one with both colours.
//
// To rewrite the reviewed images on purpose, run the tests with UI_UPDATE_SCREENSHOTS=1: every
// compared frame is then written over its reviewed PNG, and the run lists what it rewrote.

#include <cstdint>
#include <filesystem>
#include <string>

#include "ui/scene/render_image.hpp"

namespace ui::testing {

inline constexpr int kChannelTolerance = 24;
inline constexpr std::uint64_t kMaxDifferingPixels = 64;

struct ScreenshotResult {
    bool matched = false;
    std::string report;  // what differed, and where the evidence was written
};

// `reviewed`: the committed PNG; `output_folder`: where a mismatch leaves actual and difference.
ScreenshotResult compare_screenshot(const ImageFrame& actual, const std::filesystem::path& reviewed,
                                    const std::filesystem::path& output_folder);

// The same with a test's own named allowance, for scenes that differ between builds in a known place.
struct ScreenshotTolerance {
    int channel = kChannelTolerance;
    std::uint64_t pixels = kMaxDifferingPixels;
};
ScreenshotResult compare_screenshot(const ImageFrame& actual, const std::filesystem::path& reviewed,
                                    const std::filesystem::path& output_folder,
                                    ScreenshotTolerance tolerance);

}  // namespace ui::testing
