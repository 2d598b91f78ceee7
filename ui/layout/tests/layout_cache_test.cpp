// The layout engine shares the answers of questions that differ only in what a node cannot see: the
// containing block of a node without percentages, the available height of a node that never reads
// it. What a node can see must still reach it.

#include <gtest/gtest.h>

#include <vector>

#include "ui/layout/layout_engine.hpp"

namespace ui {
namespace {

// A leaf whose height is what is left of the available height (or 10 without one), and whose width
// is fixed.
class FillingMeasure final : public LayoutMeasure {
  public:
    explicit FillingMeasure(bool ignores_height) : ignores_height_(ignores_height) {}
    Measured measure(const MeasureRequest& request) override {
        const float height = request.known_height.value_or(
            request.available_height.is_definite() && !ignores_height_ ? request.available_height.value : 10);
        return {{request.known_width.value_or(30), height}, std::nullopt};
    }
    bool ignores_available_height() const override { return ignores_height_; }

  private:
    bool ignores_height_;
};

Style fixed(float width, float height) {
    Style s;
    s.width = px(width);
    s.height = px(height);
    return s;
}

TEST(LayoutCache, AnswersReachWhatANodeReadsAndAreSharedOtherwise) {
    for (const bool ignores : {false, true}) {
        SCOPED_TRACE(ignores ? "declares it ignores the height" : "reads the height");
        LayoutEngine engine;
        FillingMeasure measure(ignores);
        Style leaf_style;
        Style row_style;  // hands the height available to it on to its child
        row_style.align_items = AlignItems::Start;
        Style root_style = fixed(200, 80);
        root_style.align_items = AlignItems::Start;
        const LayoutId leaf = engine.request_measured_layout(leaf_style, measure);
        const LayoutId leaf_ids[] = {leaf};
        const LayoutId row = engine.request_layout(row_style, leaf_ids);
        const LayoutId row_ids[] = {row};
        const LayoutId root = engine.request_layout(root_style, row_ids);
        engine.compute_layout(root, {500, 500});
        // A measure that reads the available height fills the 80 px the root makes available; one that
        // does not keeps its own height.
        EXPECT_EQ(engine.bounds(leaf).size.height, ignores ? 10 : 80);
        EXPECT_EQ(engine.bounds(row).size.height, ignores ? 10 : 80);
    }
}

TEST(LayoutCache, PercentagesFollowTheirContainingBlock) {
    // The same child in two containers of different widths: shared answers must not carry one
    // container's percentage over to the other.
    LayoutEngine engine;
    Style half;
    half.width = percent(50);
    half.height = px(10);
    Style padded;
    padded.padding_left = percent(10);
    padded.height = px(10);
    std::vector<LayoutId> lanes;
    std::vector<LayoutId> halves;
    std::vector<LayoutId> paddeds;
    std::vector<Style> lane_styles = {fixed(100, 20), fixed(300, 20)};
    for (const Style& lane_style : lane_styles) {
        halves.push_back(engine.request_layout(half, {}));
        paddeds.push_back(engine.request_layout(padded, {}));
        const LayoutId children[] = {halves.back(), paddeds.back()};
        lanes.push_back(engine.request_layout(lane_style, children));
    }
    Style root_style;
    root_style.flex_direction = FlexDirection::Column;
    const LayoutId root = engine.request_layout(root_style, lanes);
    engine.compute_layout(root, {500, 500});
    EXPECT_EQ(engine.bounds(halves[0]).size.width, 50);
    EXPECT_EQ(engine.bounds(halves[1]).size.width, 150);
    EXPECT_EQ(engine.bounds(paddeds[0]).size.width, 10);
    EXPECT_EQ(engine.bounds(paddeds[1]).size.width, 30);
}

}  // namespace
}  // namespace ui
