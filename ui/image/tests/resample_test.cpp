/*
 * Checks resample() against answers known without it: a flat colour that must come back unchanged,
 * weights worked out by hand, and the Lanczos kernel evaluated a second time here. The sources are
 * small BGRA frames built by solid and ramp, and a result's pixels are read only after an
 * assertion that there is a result. The last two tests cover the limits: colour held within alpha,
 * and targets or sources that must give an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/image/resample.hpp"

namespace ui {
namespace {

ImageFrame solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> bgra) {
    ImageFrame frame{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4), {}};
    for (std::size_t i = 0; i < frame.bgra.size(); ++i) {
        frame.bgra[i] = bgra[i % 4];
    }
    return frame;
}

// A grey ramp across, one row: value = x × step.
ImageFrame ramp(std::uint32_t width, std::uint8_t step) {
    // The product is cut to a byte, so (width - 1) × step must stay at or below 255 for the ramp
    // to keep rising; the tests reach 140 and 200.
    ImageFrame frame{width, 1, {}, {}};
    for (std::uint32_t x = 0; x < width; ++x) {
        const auto v = static_cast<std::uint8_t>(x * step);
        frame.bgra.insert(frame.bgra.end(), {v, v, v, 255});
    }
    return frame;
}

TEST(Resample, GivesTheAskedSizeAndKeepsFlatColour) {
    struct Case {
        std::uint32_t from_w, from_h, to_w, to_h;
    };
    // Shrinking by a factor that is no whole number, shrinking to one pixel, growing by different
    // factors across and down, an unchanged size, and a source of a single pixel.
    const Case cases[] = {{1000, 500, 128, 64}, {7, 3, 1, 1}, {2, 2, 9, 5}, {64, 64, 64, 64}, {1, 1, 3, 3}};
    for (const Case& c : cases) {
        for (ResampleFilter filter : {ResampleFilter::Triangle, ResampleFilter::Lanczos3}) {
            SCOPED_TRACE(::testing::Message()
                         << c.from_w << "x" << c.from_h << " -> " << c.to_w << "x" << c.to_h
                         << (filter == ResampleFilter::Triangle ? " triangle" : " lanczos"));
            // Each colour value is below the alpha of 200, so holding colour within alpha must not
            // alter it. The match is exact: weights that did not sum to one would shift the flat
            // colour.
            auto out = resample(solid(c.from_w, c.from_h, {40, 80, 120, 200}), c.to_w, c.to_h, filter);
            ASSERT_TRUE(out.has_value());
            EXPECT_EQ(out->width, c.to_w);
            EXPECT_EQ(out->height, c.to_h);
            ASSERT_EQ(out->bgra.size(), std::size_t{c.to_w} * c.to_h * 4);
            for (std::size_t i = 0; i < out->bgra.size(); i += 4) {
                ASSERT_EQ((std::array{out->bgra[i], out->bgra[i + 1], out->bgra[i + 2], out->bgra[i + 3]}),
                          (std::array<std::uint8_t, 4>{40, 80, 120, 200}))
                    << "pixel " << i / 4;
            }
        }
    }
}

// Checks the two middle outputs, whose four source pixels all exist: (20 + 3·40 + 3·60 + 80) / 8 =
// 50 and (60 + 3·80 + 3·100 + 120) / 8 = 90.
TEST(Resample, HalvingARampWithTheTriangleAveragesNeighbours) {
    // Shrinking by 2 widens the tent to radius 2: output x takes source 2x-1..2x+2 weighted 1:3:3:1.
    auto out = resample(ramp(8, 20), 4, 1, ResampleFilter::Triangle);
    ASSERT_TRUE(out.has_value());
    // Output 1 takes 20, 40, 60, 80 and output 2 takes 60, 80, 100, 120.
    EXPECT_EQ(out->bgra[1 * 4], 50);
    EXPECT_EQ(out->bgra[2 * 4], 90);
}

// Reference values of a Lanczos-3 upscale, computed from the kernel's definition.
TEST(Resample, Lanczos3MatchesItsKernel) {
    const ImageFrame source = ramp(6, 40);  // 0, 40, 80, 120, 160, 200
    auto out = resample(source, 12, 1, ResampleFilter::Lanczos3);
    ASSERT_TRUE(out.has_value());
    auto kernel = [](double x) {
        // The formula would divide 0 by 0 here; its limit is 1.
        if (x == 0) {
            return 1.0;
        }
        const double p = std::numbers::pi * x;
        return std::abs(x) < 3 ? (std::sin(p) / p) * (std::sin(p / 3) / (p / 3)) : 0.0;
    };
    for (std::uint32_t i = 0; i < 12; ++i) {
        // Pixel centres lie at half positions, and one output step is half a source step. Output 0
        // is centred on 0.25, so source pixel 0, centred on 0.5, lies 0.25 away.
        const double centre = (i + 0.5) * 0.5;
        double sum = 0;
        double total = 0;
        for (int s = 0; s < 6; ++s) {
            const double w = kernel(s + 0.5 - centre);
            sum += w * s * 40;
            total += w;
        }
        // Dividing by the weights actually used makes up for the part of the kernel that falls
        // outside the six pixels. Its negative lobes can carry the sum out of range, hence the
        // clamp.
        const double expected = std::clamp(std::round(sum / total), 0.0, 255.0);
        EXPECT_NEAR(out->bgra[i * 4], expected, 1.0) << "pixel " << i;
    }
}

TEST(Resample, KeepsColourWithinAlphaDespiteOvershoot) {
    // A hard edge from transparent to opaque white: Lanczos rings, and clamping must keep c ≤ a.
    ImageFrame edge{8, 1, {}, {}};
    for (std::uint32_t x = 0; x < 8; ++x) {
        // All four bytes are equal, so colour starts exactly at its limit, the alpha.
        const std::uint8_t v = x < 4 ? 0 : 255;
        edge.bgra.insert(edge.bgra.end(), {v, v, v, v});
    }
    auto out = resample(edge, 21, 1, ResampleFilter::Lanczos3);
    ASSERT_TRUE(out.has_value());
    for (std::size_t i = 0; i < out->bgra.size(); i += 4) {
        EXPECT_LE(out->bgra[i], out->bgra[i + 3]) << "pixel " << i / 4;
    }
}

TEST(Resample, RefusesAnEmptyOrHugeTarget) {
    const ImageFrame source = solid(2, 2, {0, 0, 0, 255});
    for (auto [w, h] : {std::pair{0u, 4u}, {4u, 0u}, {60000u, 60000u}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        auto out = resample(source, w, h, ResampleFilter::Triangle);
        ASSERT_FALSE(out.has_value());
    }
    // Only the oversized target has its kind of error pinned down; for the others any error will
    // do.
    EXPECT_EQ(resample(source, 60000, 60000, ResampleFilter::Lanczos3).error().kind,
              ImageError::Kind::TooLarge);
    EXPECT_FALSE(resample(ImageFrame{}, 4, 4, ResampleFilter::Triangle).has_value());
}

}  // namespace
}  // namespace ui
