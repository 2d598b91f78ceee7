/*
 * Checks that the first motion_epoch call for an App fixes that App's animation-clock instant, and
 * that later calls return it however far the clock has moved.
 */
#include "vemo_ui/src/components/motion/epoch.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "ui/testing/headless_app.hpp"

namespace vemo_ui::components::motion {
namespace {

using namespace std::chrono_literals;

TEST(MotionEpoch, IsTheInstantOfFirstUseAndStaysThere) {
    ui::testing::HeadlessApp h;
    h.platform.advance_clock(100ms);
    const ui::Instant first = motion_epoch(h.app);
    EXPECT_EQ(first, h.app.animation_clock().now());
    h.platform.advance_clock(250ms);
    EXPECT_EQ(motion_epoch(h.app), first);

    // Each App has an epoch of its own.
    ui::testing::HeadlessApp other;
    // Differs from the first app's 100 ms, so an epoch shared between apps would show.
    other.platform.advance_clock(700ms);
    EXPECT_EQ(motion_epoch(other.app), other.app.animation_clock().now());
    EXPECT_NE(motion_epoch(other.app), first);
}

}  // namespace
}  // namespace vemo_ui::components::motion
