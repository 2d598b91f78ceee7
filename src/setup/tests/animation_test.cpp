#include "src/setup/animation.hpp"

#include <gtest/gtest.h>

namespace kavrel::setup {
namespace {

TEST(Animation, Table) {
    struct Case {
        float t;
        float eased;
        float pulse;
        float enter_opacity;
        float enter_offset;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.4f, 0.0f, 8.0f},
        {0.25f, 1.0f - 0.75f * 0.75f * 0.75f * 0.75f * 0.75f, 0.4f + 0.6f * 0.70710677f, 0.25f, 6.0f},
        {0.5f, 0.96875f, 1.0f, 0.5f, 4.0f},
        {1.0f, 1.0f, 0.4f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(ease_out_quint(c.t), c.eased);
        EXPECT_NEAR(pulse_opacity(c.t), c.pulse, 1e-6f);
        EXPECT_FLOAT_EQ(enter_transition(c.t).opacity, c.enter_opacity);
        EXPECT_FLOAT_EQ(enter_transition(c.t).top_offset, c.enter_offset);
    }
}

TEST(Animation, ThePulseNeverLeavesItsRange) {
    for (int i = 0; i <= 1000; ++i) {
        const float opacity = pulse_opacity(static_cast<float>(i) / 1000.0f);
        EXPECT_GE(opacity, 0.4f - 1e-6f);
        EXPECT_LE(opacity, 1.0f);
    }
}

}  // namespace
}  // namespace kavrel::setup
