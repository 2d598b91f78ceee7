// The window icon: conversion to 128 × 128 premultiplied BGRA, the global, the title bar's box.

#include "vemo_ui/src/components/window/window_icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/image/resample.hpp"
#include "ui/testing/headless_app.hpp"

namespace vemo_ui::components::window {
namespace {

// Repeats one four-byte pixel, so the buffer holds width × height × 4 bytes with no row padding.
// The bytes keep the order given: most tests pass RGBA, the decoded-image test passes BGRA. The
// pixel count is a 32-bit product, so sizes must stay small; 1 × 200000 is the largest used here.
std::vector<std::uint8_t> filled(std::uint32_t width, std::uint32_t height,
                                 std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    }
    return pixels;
}

// Returns blue, green, red, alpha, in that order. `y` is widened before the multiplication so the
// offset is computed as `size_t`: in a frame 128 wide, (64, 64) starts at (64 × 128 + 64) × 4 =
// 33024. Nothing checks the bounds, so a test should know the frame's size first.
std::array<std::uint8_t, 4> pixel(const ui::ImageFrame& frame, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * frame.width + x) * 4;
    return {frame.bgra[at], frame.bgra[at + 1], frame.bgra[at + 2], frame.bgra[at + 3]};
}

TEST(WindowIcon, ExactSizeIsPremultipliedAndSwapped) {
    // Red 255 at alpha 128 premultiplies to 255 × 128 / 255 = 128, and the swap to BGRA moves it
    // to the third byte, hence {0, 0, 128, 128}. The image already has the target size, so exact
    // bytes can be expected at both corners.
    const auto pixels = filled(128, 128, {255, 0, 0, 128});
    const auto icon = window_icon_from_rgba({128, 128, pixels});
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->frames.size(), 1u);
    EXPECT_EQ(icon->frames[0].width, 128u);
    EXPECT_EQ(icon->frames[0].height, 128u);
    EXPECT_EQ(icon->scale_factor, 1);
    EXPECT_EQ(pixel(icon->frames[0], 0, 0), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
    EXPECT_EQ(pixel(icon->frames[0], 127, 127), (std::array<std::uint8_t, 4>{0, 0, 128, 128}));
}

TEST(WindowIcon, WideImageIsCentredOnATransparentSquareThenResampled) {
    // The longer side sets the square: 64 × 32 becomes 64 × 64 with (64 - 32) / 2 = 16 empty rows
    // above and below, so the image covers rows 16 to 47.
    const auto pixels = filled(64, 32, {0, 0, 255, 255});
    const auto icon = window_icon_from_rgba({64, 32, pixels});
    ASSERT_TRUE(icon);
    const ui::ImageFrame& frame = icon->frames[0];
    ASSERT_EQ(frame.width, 128u);
    ASSERT_EQ(frame.height, 128u);

    // The same as resampling the padded 64 × 64 square by hand.
    ui::ImageFrame square{64, 64, std::vector<std::uint8_t>(64 * 64 * 4), {}};
    for (std::uint32_t y = 16; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::size_t at = (std::size_t{y} * 64 + x) * 4;
            square.bgra[at] = 255;  // blue lands first in BGRA
            square.bgra[at + 3] = 255;
        }
    }
    const auto expected = ui::resample(square, 128, 128, ui::ResampleFilter::Lanczos3);
    ASSERT_TRUE(expected);
    EXPECT_EQ(frame.bgra, expected->bgra);

    // The 16-pixel bands become 32 rows, transparent away from the image's edge.
    EXPECT_EQ(pixel(frame, 64, 0)[3], 0);
    // Output row 24 samples the square near row 11.75. Lanczos3 reaches three source rows when
    // enlarging, so it stops short of the image's first row, 16, and the alpha is exactly 0.
    EXPECT_EQ(pixel(frame, 64, 24)[3], 0);
    EXPECT_EQ(pixel(frame, 64, 127)[3], 0);
    EXPECT_EQ(pixel(frame, 64, 64), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(WindowIcon, TransparentColourDoesNotBleedIntoTheEdge) {
    // Left half transparent green, right half opaque red: filtering straight alpha would pull the
    // green into the red edge; premultiplied first, no pixel gets any green.
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::array<std::uint8_t, 4> rgba = x < 32 ? std::array<std::uint8_t, 4>{0, 255, 0, 0}
                                                            : std::array<std::uint8_t, 4>{255, 0, 0, 255};
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        }
    }
    const auto icon = window_icon_from_rgba({64, 64, pixels});
    ASSERT_TRUE(icon);
    const ui::ImageFrame& frame = icon->frames[0];
    // Row 64 crosses the vertical border between the halves, so the loop meets every column where
    // the filter mixes both colours.
    for (std::uint32_t x = 0; x < 128; ++x) {
        const auto p = pixel(frame, x, 64);
        EXPECT_EQ(p[1], 0) << "green at x " << x;
        // Premultiplied red may not exceed its alpha. Lanczos weights can be negative and
        // overshoot at a hard edge, so this also has to hold in the columns beside the border.
        EXPECT_LE(p[2], p[3]) << "colour beyond alpha at x " << x;
    }
    // An entirely transparent result would pass the loop with zeros; this shows that the red half
    // arrived.
    EXPECT_GT(pixel(frame, 64, 64)[3], 0);
}

TEST(WindowIcon, BadImagesAreRefusedAndTheEarlierIconStays) {
    ui::testing::HeadlessApp h;
    const std::vector<std::uint8_t> none;
    // Refusal is tried first with no icon set, so the global must still be null afterwards.
    EXPECT_FALSE(set_window_icon(RgbaImage{0, 0, none}, h.app));
    EXPECT_EQ(window_icon(h.app), nullptr);

    const auto good = filled(16, 16, {1, 2, 3, 255});
    ASSERT_TRUE(set_window_icon(RgbaImage{16, 16, good}, h.app));
    // Kept so that each refused call below can be checked against this very icon, not just against
    // one that looks alike.
    const auto first = window_icon(h.app);
    ASSERT_NE(first, nullptr);

    const auto short_buffer = filled(16, 15, {1, 2, 3, 255});
    const std::vector<std::uint8_t> odd(16 * 16 * 4 - 1);
    // This buffer has the right length, 200000 × 4 bytes, so only the padded square can be at
    // fault: 200000 × 200000 × 4 is 160 billion bytes.
    const auto tall = filled(1, 200000, {0, 0, 0, 255});
    struct Case {
        const char* what;
        RgbaImage image;
    };
    // The overflowing case matters because 0xFFFFFFFF squared wraps to 1 in 32 bits, which would
    // ask for only 4 bytes, and the full product times four does not fit 64 bits either.
    const Case cases[] = {
        {"0 x 0", {0, 0, none}},
        {"0 wide", {0, 16, good}},
        {"0 high", {16, 0, good}},
        {"a row short", {16, 16, short_buffer}},
        {"a byte short", {16, 16, odd}},
        {"overflowing size", {0xFFFFFFFFu, 0xFFFFFFFFu, good}},
        {"square beyond the limit", {1, 200000, tall}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(set_window_icon(c.image, h.app)) << c.what;
        EXPECT_EQ(window_icon(h.app), first) << c.what;
    }
    // An image without frames goes through the other overload and must be refused just the same.
    ui::RenderImage empty;
    EXPECT_FALSE(set_window_icon(empty, h.app));
    EXPECT_EQ(window_icon(h.app), first);
}

TEST(WindowIcon, EveryCallGivesANewIdentity) {
    ui::testing::HeadlessApp h;
    const auto pixels = filled(128, 128, {9, 9, 9, 255});
    ASSERT_TRUE(set_window_icon(RgbaImage{128, 128, pixels}, h.app));
    // The id is copied out as a number before the icon is replaced. Both calls get the same
    // pixels, so a different id can only come from the call itself.
    const std::uint64_t first = window_icon(h.app)->id;
    ASSERT_TRUE(set_window_icon(RgbaImage{128, 128, pixels}, h.app));
    EXPECT_NE(window_icon(h.app)->id, first);
}

TEST(WindowIcon, DecodedImageIsResampledWithANewId) {
    ui::testing::HeadlessApp h;
    ui::RenderImage decoded;
    // A decoded frame is BGRA already, so these bytes must come out unswapped. With one opaque
    // colour everywhere, neither premultiplying nor halving the size changes a value, and the
    // centre can be compared exactly.
    decoded.frames.push_back({256, 256, filled(256, 256, {10, 20, 30, 255}), {}});
    ASSERT_TRUE(set_window_icon(decoded, h.app));
    const auto icon = window_icon(h.app);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->id, decoded.id);
    ASSERT_EQ(icon->frames.size(), 1u);
    EXPECT_EQ(icon->frames[0].width, 128u);
    EXPECT_EQ(pixel(icon->frames[0], 64, 64), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
}

TEST(WindowIcon, TitleBarIconOnlyWithAnIcon) {
    ui::testing::HeadlessApp h;
    // A fresh app has no icon, so the result is empty; the same call gives an element once an icon
    // is set.
    EXPECT_FALSE(title_bar_icon(16, h.app));
    const auto pixels = filled(8, 8, {1, 1, 1, 255});
    ASSERT_TRUE(set_window_icon(RgbaImage{8, 8, pixels}, h.app));
    EXPECT_TRUE(title_bar_icon(16, h.app));
}

}  // namespace
}  // namespace vemo_ui::components::window
