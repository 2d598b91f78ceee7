/*
 * Pins the animation curves at chosen points, then checks through the real layout engine that the
 * enter transition shifts only the entering box. The layout test builds a column of three boxes,
 * once at rest and once for each progress value, and compares their bounds.
 */
#include "src/setup/animation.hpp"

#include <gtest/gtest.h>

#include <array>

#include "ui/layout/layout_engine.hpp"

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
    // At 0.5 the eased value is 1 - 0.5^5 = 0.96875. The pulse rises from 0.4 to 1.0 at the
    // midpoint and returns to 0.4, while the enter offset falls linearly from 8 to 0.
    const Case cases[] = {
        {0.0f, 0.0f, 0.4f, 0.0f, 8.0f},
        {0.25f, 1.0f - 0.75f * 0.75f * 0.75f * 0.75f * 0.75f, 0.4f + 0.6f * 0.70710677f, 0.25f, 6.0f},
        {0.5f, 0.96875f, 1.0f, 0.5f, 4.0f},
        {1.0f, 1.0f, 0.4f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(ease_out_quint(c.t), c.eased);
        EXPECT_NEAR(pulse_opacity_at(c.t), c.pulse, 1e-6f);
        EXPECT_FLOAT_EQ(enter_transition_at(c.t).opacity, c.enter_opacity);
        EXPECT_FLOAT_EQ(enter_transition_at(c.t).top_offset, c.enter_offset);

        ui::StyleRefinement pulsing;
        pulse_opacity(pulsing, c.t);
        EXPECT_EQ(pulsing.opacity, pulse_opacity_at(c.t));
    }
}

TEST(Animation, ThePulseNeverLeavesItsRange) {
    for (int i = 0; i <= 1000; ++i) {
        const float opacity = pulse_opacity_at(static_cast<float>(i) / 1000.0f);
        // Rounding near the ends of the cycle may land just under 0.4, so the floor has a
        // tolerance; the ceiling has none.
        EXPECT_GE(opacity, 0.4f - 1e-6f);
        EXPECT_LE(opacity, 1.0f);
    }
}

// A column of three 20-pixel boxes; the middle one is entering at progress t. Its border box and
// those of its neighbours, top to bottom.
std::array<ui::Bounds, 3> column_with_entering_middle(float t, ui::StyleRefinement middle) {
    ui::LayoutEngine engine;
    ui::Style box;
    box.height = ui::px(20);
    enter_transition(middle, t);
    ui::Style entering = box;
    // The refinement is laid over a copy of the plain box, so the height of 20 stays and the sizes
    // can be compared.
    entering.refine(middle);
    const std::array<ui::LayoutId, 3> children = {
        engine.request_layout(box, {}), engine.request_layout(entering, {}), engine.request_layout(box, {})};
    ui::Style column;
    column.flex_direction = ui::FlexDirection::Column;
    const ui::LayoutId root = engine.request_layout(column, children);
    engine.compute_layout(root, {100, 100});
    return {engine.bounds(children[0]), engine.bounds(children[1]), engine.bounds(children[2])};
}

TEST(Animation, EnteringContentIsDrawnBelowItsRestingPlaceWithoutMovingItsNeighbours) {
    const auto resting = column_with_entering_middle(1.0f, {});
    EXPECT_EQ(resting[1].origin.y, 20.0f);
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        const auto entering = column_with_entering_middle(t, {});
        // At progress 0 the box starts at 20 + 8 = 28 and at 0.5 at 24, while the third box stays
        // at 40.
        EXPECT_FLOAT_EQ(entering[1].origin.y, 20.0f + (1.0f - t) * 8.0f);
        EXPECT_EQ(entering[1].size, resting[1].size);
        EXPECT_EQ(entering[0], resting[0]);
        EXPECT_EQ(entering[2], resting[2]);
    }
    // A margin of its own stays under the offset.
    ui::StyleRefinement spaced;
    spaced.margin_top = ui::px(4);
    enter_transition(spaced, 0.0f);
    EXPECT_EQ(spaced.margin_top, ui::px(12));
    // The bottom margin takes back the 8 pixels that the top gained (4 + 8 = 12), which is why the
    // boxes below don't move.
    EXPECT_EQ(spaced.margin_bottom, ui::px(-8));
    EXPECT_EQ(spaced.opacity, 0.0f);
}

}  // namespace
}  // namespace kavrel::setup
