/*
 * Checks the screenshot comparison on synthetic grey frames in a temporary folder, without a
 * renderer. One stored 32x32 reference is compared with frames just inside each limit, then one
 * pixel beyond the count limit, then of another size. The folder serves as both reference and
 * output folder, which works because evidence names carry their own suffixes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ui/image/png_writer.hpp"
#include "ui/renderer/tests/screenshot.hpp"

namespace ui {
namespace {

// An opaque square with equal blue, green and red, so that a test can alter one channel of a pixel
// and know the exact gap.
ImageFrame grey(std::uint32_t size, std::uint8_t value) {
    ImageFrame frame{size, size, {}, {}};
    for (std::uint32_t i = 0; i < size * size; ++i) {
        frame.bgra.insert(frame.bgra.end(), {value, value, value, 255});
    }
    return frame;
}

TEST(CompareScreenshot, ToleratesSmallDifferencesAndLeavesEvidenceOfLargeOnes) {
    const auto folder = std::filesystem::temp_directory_path() / "ui-screenshot-compare-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto reviewed = folder / "reviewed.png";
    const ImageFrame base = grey(32, 100);
    {
        const auto png = encode_png(base);
        // The temporary stream closes at the end of this statement, so the PNG is completely
        // written before the first comparison reads it.
        std::ofstream(reviewed, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    ImageFrame within = base;
    for (std::size_t i = 0; i < within.bgra.size(); i += 4) {
        // Blue becomes 124 against 100, a gap of exactly 24, which must not count even when all
        // 1024 pixels have it.
        within.bgra[i] =
            static_cast<std::uint8_t>(100 + testing::kChannelTolerance);  // every pixel, within tolerance
    }
    EXPECT_TRUE(testing::compare_screenshot(within, reviewed, folder).matched);

    ImageFrame few = base;
    // Red goes from 100 to 255, a gap of 155, in exactly 64 pixels: the count limit is inclusive.
    for (std::size_t p = 0; p < testing::kMaxDifferingPixels; ++p) {
        few.bgra[p * 4 + 2] = 255;  // a few far-off pixels (an edge rounded differently)
    }
    EXPECT_TRUE(testing::compare_screenshot(few, reviewed, folder).matched);

    ImageFrame many = base;
    // The <= makes it 65 pixels, one too many: the first two rows of 32 and one pixel of the
    // third.
    for (std::size_t p = 0; p <= testing::kMaxDifferingPixels; ++p) {
        many.bgra[p * 4 + 2] = 255;
    }
    const auto result = testing::compare_screenshot(many, reviewed, folder);
    EXPECT_FALSE(result.matched);
    EXPECT_TRUE(
        result.report.starts_with("65 pixels differ by more than 24 (first at (0, 0): BGRA 100,100,255,255 "
                                  "where the reviewed image has 100,100,100,255)"))
        << result.report;
    // The two passing comparisons left no evidence, so both files come from the failing call.
    EXPECT_TRUE(std::filesystem::exists(folder / "reviewed.actual.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "reviewed.diff.png"));

    // A frame of another size is reported as such.
    const auto other = testing::compare_screenshot(grey(16, 100), reviewed, folder);
    // The grey value is the same, so only the size can cause this failure.
    EXPECT_FALSE(other.matched);
    EXPECT_TRUE(other.report.starts_with("size 16x16 differs from the reviewed 32x32")) << other.report;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ui
