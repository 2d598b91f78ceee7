/*
 * Checks line_height_for against one table of font sizes: fixed values on the type scale, 1.5
 * times the size for smaller sizes off it, the size itself at 48 and 64, and 0 for unusable input.
 */
#include "vemo_ui/src/components/action/line_height.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vemo_ui::components::action {
namespace {

TEST(LineHeightFor, FollowsTheTypeScaleThenOneAndAHalfThenTheSize) {
    struct Case {
        float size;
        float expected;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Neither NaN nor infinity gives a usable size, so both are expected to return 0, like zero
    // and negative sizes.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {12, 16},    {14, 20}, {16, 24},    {18, 28}, {20, 28},  {24, 32},
        {30, 36},    {36, 40}, {11.6f, 16},            // rounds to 12 first
        {13.5f, 20},                                   // halves away from zero: 14
        {10, 15},    {13, 20}, {15, 23},    {47, 71},  // round(1.5 s): 19.5 -> 20, 22.5 -> 23
        {47.4f, 71},                                   // still rounds to 47
        {48, 48},    {64, 64}, {0, 0},      {-3, 0},  {kNaN, 0}, {kInf, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_height_for(c.size), c.expected) << "font size " << c.size;
    }
}

}  // namespace
}  // namespace vemo_ui::components::action
