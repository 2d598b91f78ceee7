/*
 * Checks progress bars by their results: the numbers from the percentage helpers, the quads and
 * glyphs painted, and the values on the accessibility node. ProgressHarness draws a bar in a 200
 * px box on a headless window and turns painted pixels into fractions of the track, which
 * expect_extent compares to half a pixel. Time moves only when a test advances the harness's
 * clock, so tweens, indeterminate cycles and countdowns are read at exact instants. Replacing the
 * builder redraws the same bar with new properties, while advancing the clock draws without
 * rendering, and the render counter tells the two apart.
 */
#include "vemo_ui/src/components/feedback/progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/feedback/tests/scene_probe.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {
namespace {

using namespace std::chrono_literals;
using testing::Extent;
using testing::glyph_text;
using testing::visible_extent;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTrack = 200;  // px: the bar's container is this wide (and tall, vertically)
constexpr float kLeft = 10;    // px: where the container starts in the window

// A window that draws the Progress `make()` builds inside a 200 px container at (10, 10),
// optionally inside a right-to-left locale provider.
struct ProgressHarness {
    // `make` and `rtl` must stay declared before `harness`. Members are initialised in declaration
    // order, and the harness's callback reads both through `this`, possibly before the constructor
    // has finished. The captured pointer also means that a harness must stay where it was built.
    std::function<Progress()> make;
    bool rtl = false;
    ui::testing::ElementHarness harness;

    explicit ProgressHarness(std::function<Progress()> build, bool right_to_left = false)
        : make(std::move(build)),
          rtl(right_to_left),
          harness([this](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
              ui::AnyElement bar = make();
              ui::Div box = ui::div().w(ui::px(kTrack)).h(ui::px(kTrack));
              // Left to right is drawn with no provider at all, so these tests cover the bar's
              // behaviour without a locale.
              if (!rtl) {
                  return ui::div().p(ui::px(kLeft)).child(std::move(box).child(std::move(bar)));
              }
              providers::ProviderContext context;
              context.locale = providers::ProviderLocale{"ar", providers::TextDirection::Rtl};
              return ui::div().p(ui::px(kLeft)).child(std::move(box).child(providers::ProviderScope{
                  std::make_shared<const providers::ProviderContext>(std::move(context)), std::move(bar), nullptr}));
          }) {}

    ui::App& app() { return harness.app(); }
    const ui::Scene& scene() { return harness.scene(); }
    std::shared_ptr<const theme::Theme> theme() { return theme::theme(harness.app()); }
    // The bar's fill (primary by default) as fractions of the track.
    Extent fill(std::optional<ui::Hsla> color = std::nullopt, bool vertical = false) {
        // The extent comes back in window pixels along the chosen axis. A half-full bar is painted
        // from 10 to 110, which becomes 0 to 0.5 once the 10 px offset is taken off and the rest
        // divided by 200.
        const Extent px = visible_extent(scene(), color.value_or(theme()->primary()), vertical);
        // Nothing painted must stay recognisable as empty. Mapping zero coordinates would give
        // -0.05 for both ends.
        if (px.empty()) {
            return {};
        }
        return {(px.start - kLeft) / kTrack, (px.end - kLeft) / kTrack};
    }
    const ui::AccessibilityNode* node() {
        return harness.window().accessibility_tree().find(ui::AccessibilityRole::ProgressIndicator);
    }
    // Swaps the builder and renders again in the same window. The bars built here keep the id
    // "progress", so the new value counts as a change to the existing bar and can start a tween.
    void rebuild(std::function<Progress()> build) {
        make = std::move(build);
        harness.refresh();
    }
    // Moves the clock on and draws the frames asked for at that instant.
    void advance(ui::Duration d) {
        // Moving the clock paints nothing by itself; the draw after it brings the scene to the new
        // instant.
        harness.h.platform.advance_clock(d);
        harness.draw_once();
    }
    // Each harness has its own clock, so instants from two of them differ unless a test lines them
    // up.
    ui::Instant now() { return harness.app().animation_clock().now(); }
    // How often the view was built. Tests compare it before and after an animation to show that
    // frames were drawn without a render.
    int renders() { return harness.view().renders; }
};

Progress determinate(float value, ProgressMax max = ProgressMax::number(100)) {
    Progress record("progress");
    record.value = value;
    record.max = std::move(max);
    return record;
}

void expect_extent(Extent actual, float start, float end, const std::string& what) {
    // On a 200 px track this is 0.0025, less than the 0.003 between 33.3 % and the rounded 33 %,
    // so the tables notice a bar drawn from the unrounded value.
    const float tolerance = 0.5f / kTrack;  // half a pixel
    // For an expected width of zero the position has no meaning: the bar must paint nothing
    // visible, so only emptiness is checked.
    if (end - start <= 0) {
        EXPECT_TRUE(actual.empty()) << what << ": [" << actual.start << ", " << actual.end << "]";
        return;
    }
    EXPECT_NEAR(actual.start, start, tolerance) << what;
    EXPECT_NEAR(actual.end, end, tolerance) << what;
}

// --- Maximum and percentage ----------------------------------------------------------------------

TEST(ProgressNumbers, TheMaximumFallsBackTo100AndStepsCountTheirGaps) {
    EXPECT_EQ(progress_maximum(ProgressMax::number(40)), 40);
    // None of these can serve as a divisor for a percentage, so each falls back to 100.
    for (float bad : {0.0f, -5.0f, kInf, -kInf, kNaN}) {
        EXPECT_EQ(progress_maximum(ProgressMax::number(bad)), 100) << bad;
    }
    // Three labels are reached at the values 0, 1 and 2, so the maximum is the two gaps between
    // them. One label or none would give 0 or -1, and the result is held at 1 to keep the division
    // valid.
    EXPECT_EQ(progress_maximum(ProgressMax::steps({"A", "B", "C"})), 2);
    EXPECT_EQ(progress_maximum(ProgressMax::steps({"A"})), 1);
    EXPECT_EQ(progress_maximum(ProgressMax::steps(std::vector<SharedText>{})), 1);
}

TEST(ProgressNumbers, ThePercentageIsClampedAndRoundedHalfAwayFromZero) {
    struct Case {
        float value;
        float maximum;
        float expected;
    };
    // 2.5 and 0.5 tell the rounding rules apart: half away from zero gives 3 and 1, where half to
    // even would give 2 and 0. Infinite values clamp to the nearer end, and NaN, which no
    // comparison can clamp, counts as 0.
    const Case cases[] = {
        {-1, 100, 0},   {150, 100, 100}, {33.3f, 100, 33}, {2.5f, 100, 3},  {0.5f, 100, 1},
        {50, 100, 50},  {1, 2, 50},      {kNaN, 100, 0},   {kInf, 100, 100}, {-kInf, 100, 0},
        {99.5f, 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_percentage(c.value, c.maximum), c.expected) << c.value << " of " << c.maximum;
    }
    EXPECT_EQ(percentage_text(42), "42%");
}

// --- Determinate bars -------------------------------------------------------------------------------

TEST(Progress, DrawsTheTablesPercentagesStatusAndStep) {
    struct Case {
        const char* what;
        ProgressMax max;
        float value;
        float fill;
        std::string status;
        std::string step;  // empty: the steps row is empty (or absent)
        int step_color;    // 0 text_soft, 1 the role colour
    };
    // The first four rows share the fallback maximum of 100, so 50 stays 50 %. The steps rows show
    // that the label is picked by value: 1 picks "B", while 3 lies past the last index and leaves
    // the row empty although the bar is full. The first step is drawn in the soft text colour, a
    // later one in the role colour.
    const Case cases[] = {
        {"maximum 0", ProgressMax::number(0), 50, 0.5f, "50%", "", 0},
        {"maximum -5", ProgressMax::number(-5), 50, 0.5f, "50%", "", 0},
        {"maximum infinite", ProgressMax::number(kInf), 50, 0.5f, "50%", "", 0},
        {"maximum NaN", ProgressMax::number(kNaN), 50, 0.5f, "50%", "", 0},
        {"steps at 1", ProgressMax::steps({"A", "B", "C"}), 1, 0.5f, "50%", "B", 1},
        {"steps at 0", ProgressMax::steps({"A", "B", "C"}), 0, 0, "0%", "A", 0},
        {"steps past the end", ProgressMax::steps({"A", "B", "C"}), 3, 1, "100%", "", 0},
        {"below 0", ProgressMax::number(100), -1, 0, "0%", "", 0},
        {"above the maximum", ProgressMax::number(100), 150, 1, "100%", "", 0},
        {"33.3", ProgressMax::number(100), 33.3f, 0.33f, "33%", "", 0},
        {"2.5", ProgressMax::number(100), 2.5f, 0.03f, "3%", "", 0},
    };
    for (const Case& c : cases) {
        ProgressHarness bar([&] {
            Progress record = determinate(c.value, c.max);
            record.status = true;
            return record;
        });
        const auto current = bar.theme();
        expect_extent(bar.fill(), 0, c.fill, c.what);
        // The texts are told apart by colour alone: glyph_text gathers the glyphs of one colour,
        // and the status is the faint text.
        EXPECT_EQ(glyph_text(bar.scene(), current->text_faint()), c.status) << c.what;
        const std::string step = glyph_text(bar.scene(), c.step_color == 0 ? current->text_soft() : current->primary());
        EXPECT_EQ(step, c.step) << c.what;
        ASSERT_NE(bar.node(), nullptr);
        // The node carries the same text as the status row, so what is announced matches what is
        // shown.
        EXPECT_EQ(bar.node()->properties.value_text, c.status) << c.what;
    }
}

TEST(Progress, TheStatusRowNeedsStatusAndAValue) {
    const auto faint_text = [](std::function<Progress()> make) {
        ProgressHarness bar(std::move(make));
        return glyph_text(bar.scene(), bar.theme()->text_faint());
    };
    // The flag is set but there is no value, so there is no percentage to print.
    EXPECT_EQ(faint_text([] {
                  Progress record("progress");
                  record.status = true;
                  return record;
              }),
              "");
    // A custom text does not switch the row on by itself.
    EXPECT_EQ(faint_text([] {
                  Progress record = determinate(30);
                  record.status_text = std::make_shared<const std::string>("Copying");
                  return record;
              }),
              "");
    // With both the flag and a value the custom text replaces the "30%" that would otherwise stand
    // there.
    EXPECT_EQ(faint_text([] {
                  Progress record = determinate(30);
                  record.status = true;
                  record.status_text = std::make_shared<const std::string>("Copying");
                  return record;
              }),
              "Copying");
}

TEST(Progress, NeutralDrawsTheInverseBackgroundAndStrongStepText) {
    ProgressHarness bar([] { return determinate(1, ProgressMax::steps({"A", "B", "C"})).set_color(ColorRole::Neutral); });
    const auto current = bar.theme();
    // A value of 1 among three steps is half of the maximum of 2.
    expect_extent(bar.fill(current->background_inverse()), 0, 0.5f, "neutral bar");
    EXPECT_EQ(glyph_text(bar.scene(), current->text_strong()), "B");
    // Proves that the neutral colour replaced the primary fill and was not painted beside it.
    EXPECT_TRUE(bar.fill(current->primary()).empty());
}

TEST(Progress, ProviderDefaultsFillOnlyWhatTheCallerLeftUnset) {
    // Draws one bar inside two nested scopes and returns the frame. The inner scope sets only the
    // size, the outer one a colour and another size, so the result shows whether defaults are
    // merged field by field or taken whole from the nearest scope.
    const auto run = [](bool explicit_color) {
        providers::ProviderContext inner;
        inner.component_defaults[typeid(Progress)] = providers::ComponentDefaults{
            typeid(ProgressDefaults), std::make_shared<const ProgressDefaults>(ProgressDefaults{std::nullopt, 6})};
        providers::ProviderContext outer;
        outer.component_defaults[typeid(Progress)] = providers::ComponentDefaults{
            typeid(ProgressDefaults),
            std::make_shared<const ProgressDefaults>(ProgressDefaults{ColorRole::Error, 0})};
        ui::testing::ElementHarness harness([&](ui::Window&, ui::Context<ui::testing::TreeView>&) -> ui::AnyElement {
            Progress record = determinate(50);
            if (explicit_color) {
                record.set_color(ColorRole::Success);
            }
            ui::AnyElement inside = providers::ProviderScope{
                std::make_shared<const providers::ProviderContext>(inner), std::move(record), nullptr};
            return ui::div().w(ui::px(kTrack)).child(providers::ProviderScope{
                std::make_shared<const providers::ProviderContext>(outer), std::move(inside), nullptr});
        });
        // The lambda returns by value, so the scene is copied out before the harness is destroyed.
        return harness.scene();
    };
    // The harnesses are gone by the time colours are compared, so the theme comes from a separate
    // headless app; the shared pointer keeps it alive after that app ends.
    const auto current = theme::theme(ui::testing::HeadlessApp().app);
    // The inner scope's size 6 (20 px) wins over the outer's 0; the colour comes from the outer.
    const ui::Scene plain = run(false);
    const ui::Quad* error_bar = testing::find_quad(plain, current->error());
    ASSERT_NE(error_bar, nullptr);
    EXPECT_EQ(error_bar->bounds.size.height, 20);
    const ui::Scene kept = run(true);
    // The caller's own colour wins over both scopes, so no quad in the error colour may be left.
    EXPECT_EQ(testing::find_quad(kept, current->error()), nullptr);
    ASSERT_NE(testing::find_quad(kept, current->success()), nullptr);
}

TEST(Progress, RightToLeftFillsFromTheRight) {
    ProgressHarness bar([] { return determinate(30); }, true);
    // 30 % is 60 px, measured from the right edge: 150 to 210 in the window, or 0.7 to 1 of the
    // track.
    expect_extent(bar.fill(), 0.7f, 1, "right to left at 30");
    // Inverting a left-to-right bar must give the same picture as the right-to-left one above.
    ProgressHarness inverted([] {
        Progress record = determinate(30);
        record.inverted = true;
        return record;
    });
    expect_extent(inverted.fill(), 0.7f, 1, "inverted at 30");
}

TEST(Progress, VerticalBarsFillDownTheTrack) {
    ProgressHarness bar([] {
        Progress record = determinate(25);
        record.orientation = Orientation::Vertical;
        return record;
    });
    // The vertical extent starts at the top: 25 % covers 10 to 60 px, which is 0 to 0.25.
    expect_extent(bar.fill(std::nullopt, true), 0, 0.25f, "vertical at 25");
}

TEST(Progress, TheNodeCarriesTheRangeTheClampedValueAndItsText) {
    struct Case {
        float value;
        double expected_value;
        const char* text;
    };
    // The node gets the value held within its range, so 150 is reported as 100 and -5 as 0, each
    // with matching text.
    for (const Case c : {Case{42, 42, "42%"}, Case{150, 100, "100%"}, Case{-5, 0, "0%"}}) {
        ProgressHarness bar([&] { return determinate(c.value); });
        const ui::AccessibilityNode* node = bar.node();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->properties.min_value, 0.0);
        EXPECT_EQ(node->properties.max_value, 100.0);
        EXPECT_EQ(node->properties.value, c.expected_value);
        EXPECT_EQ(node->properties.value_text, c.text);
    }
    // The node's range follows the gaps between steps, so its maximum is 2 and not the three
    // labels.
    ProgressHarness steps([] { return determinate(1, ProgressMax::steps({"A", "B", "C"})); });
    EXPECT_EQ(steps.node()->properties.max_value, 2.0);
    // An indeterminate bar has no progress to report. The value has to be absent, since 0 would
    // claim that nothing was done yet.
    ProgressHarness indeterminate([] { return Progress("progress"); });
    EXPECT_FALSE(indeterminate.node()->properties.value.has_value());
    EXPECT_FALSE(indeterminate.node()->properties.value_text.has_value());
}

// A value that is not a number is 0: no NaN reaches the node or any box.
TEST(Progress, ANaNValueCountsAsZeroEverywhere) {
    ProgressHarness bar([] {
        // Steps make this case harder, because the value also selects a label. "A" below shows
        // that NaN was turned into 0 before the selection.
        Progress record = determinate(kNaN, ProgressMax::steps({"A", "B", "C"}));
        record.status = true;
        return record;
    });
    const auto current = bar.theme();
    EXPECT_EQ(bar.node()->properties.value, 0.0);
    EXPECT_EQ(bar.node()->properties.value_text, "0%");
    EXPECT_EQ(glyph_text(bar.scene(), current->text_faint()), "0%");
    EXPECT_EQ(glyph_text(bar.scene(), current->text_soft()), "A");
    EXPECT_TRUE(bar.fill().empty());
    // A NaN width would also fail the comparisons used to find the fill, so every painted box is
    // checked directly.
    for (const ui::Quad& quad : bar.scene().quads()) {
        EXPECT_FALSE(std::isnan(quad.bounds.origin.x) || std::isnan(quad.bounds.origin.y) ||
                     std::isnan(quad.bounds.size.width) || std::isnan(quad.bounds.size.height));
    }
    // And a later change of value eases from 0, not from NaN.
    bar.rebuild([] { return determinate(80); });
    bar.advance(100ms);
    const Extent halfway = bar.fill();
    EXPECT_FALSE(std::isnan(halfway.end));
    // Half-way through the 200 ms a linear move from 0 to 80 would be at 0.4; easing out must
    // already be beyond it.
    EXPECT_GT(halfway.end, 0.4f);
}

// --- The value tween ----------------------------------------------------------------------------------

TEST(Progress, AChangeOfValueEasesOver200MsThenDrawsNoMoreFrames) {
    ProgressHarness bar([] { return determinate(20); });
    // A first frame has no earlier value to ease from, so the bar starts at 20 % and does not grow
    // from 0.
    expect_extent(bar.fill(), 0, 0.2f, "first frame");
    bar.rebuild([] { return determinate(80); });
    bar.advance(100ms);
    // A straight line from 0.2 to 0.8 would be at 0.5 here, so anything above it shows the curve's
    // fast start.
    EXPECT_GT(bar.fill().end, 0.5f) << "past half-way at 100 ms on the ease-out curve";
    EXPECT_LT(bar.fill().end, 0.8f);
    bar.advance(100ms);
    expect_extent(bar.fill(), 0, 0.8f, "at 200 ms");
    // One more frame interval after the end. Zero frames drawn means that the finished tween
    // stopped asking for them.
    bar.harness.h.platform.advance_clock(16ms);
    bar.harness.h.platform.run_until_parked();
    EXPECT_EQ(bar.harness.h.platform.draw_frames(), 0u);
}

TEST(Progress, WithReducedMotionAChangeOfValueJumps) {
    ProgressHarness bar([] { return determinate(20); });
    // Set between the two builds, so it is the change to 80 that must skip its tween; the new
    // extent is read without moving the clock.
    bar.app().set_reduced_motion(true);
    bar.rebuild([] { return determinate(80); });
    expect_extent(bar.fill(), 0, 0.8f, "reduced motion");
    bar.harness.h.platform.run_until_parked();
    EXPECT_EQ(bar.harness.h.platform.draw_frames(), 0u);
}

// --- Indeterminate bars -------------------------------------------------------------------------------

// Moves the clock to the next instant at `phase` of the shared cycle.
void advance_to_phase(ProgressHarness& bar, double phase) {
    // The epoch belongs to the shared cycle, not to this bar, so the way to a phase depends on how
    // far the cycle has already run.
    const auto epoch = indeterminate_epoch();
    ASSERT_TRUE(epoch.has_value());
    const auto period = std::chrono::duration<double>(kIndeterminatePeriod);
    const double since = std::chrono::duration<double>(bar.now() - *epoch).count();
    // The count of whole cycles that puts the target after now. At 0.4 of a cycle and phase 0.5 it
    // is 0, so the step is a tenth of a cycle; for phase 1/3 it is 1, since that point has passed.
    // The tiny addition makes a clock already at the phase go on a full cycle, so the step never
    // comes out as zero or negative there.
    const double cycles = std::ceil(since / period.count() - phase + 1e-9);
    const double target = (cycles + phase) * period.count();
    // The cast drops less than one clock tick, far below the half pixel that the extents allow.
    const auto step = std::chrono::duration_cast<ui::Duration>(std::chrono::duration<double>(target - since));
    bar.advance(step);
}

Progress indeterminate(ProgressAnimation animation) {
    Progress record("progress");
    record.animation = animation;
    return record;
}

TEST(Progress, IndeterminateSegmentsFollowTheirCurvesOnLayersWithoutRendering) {
    struct Case {
        ProgressAnimation animation;
        double phase;
        bool rtl;
        float start;
        float end;
    };
    // A right-to-left row mirrors its left-to-right one, [s, e] becoming [1 - e, 1 - s]: the
    // ping-pong segment at 0 to 0.375 moves to 0.625 to 1. Slide at phase 0 lies wholly outside
    // the track and paints nothing, and SlideBack at a third of the cycle is where Slide is at two
    // thirds.
    const Case cases[] = {
        {ProgressAnimation::Slide, 1.0 / 3, false, 0, 0.5f},
        {ProgressAnimation::Slide, 2.0 / 3, false, 0.5f, 1},
        {ProgressAnimation::Slide, 0, false, 0, 0},
        {ProgressAnimation::Stretch, 0, false, 0.25f, 0.75f},
        {ProgressAnimation::Stretch, 0.5, false, 0, 1},
        {ProgressAnimation::PingPong, 0, false, 0, 0.375f},
        {ProgressAnimation::PingPong, 0.5, false, 0.625f, 1},
        {ProgressAnimation::SlideBack, 1.0 / 3, false, 0.5f, 1},
        {ProgressAnimation::Slide, 1.0 / 3, true, 0.5f, 1},
        {ProgressAnimation::Slide, 2.0 / 3, true, 0, 0.5f},
        {ProgressAnimation::PingPong, 0, true, 0.625f, 1},
    };
    for (const Case& c : cases) {
        ProgressHarness bar([&] { return indeterminate(c.animation); }, c.rtl);
        // Taken after construction, so the render that built the bar is not counted against the
        // animation.
        const int renders = bar.renders();
        advance_to_phase(bar, c.phase);
        expect_extent(bar.fill(), c.start, c.end,
                      "animation " + std::to_string(static_cast<int>(c.animation)) + " at " +
                          std::to_string(c.phase) + (c.rtl ? " right to left" : ""));
        EXPECT_EQ(bar.renders(), renders);
    }
}

TEST(Progress, IndeterminateFramesRenderNothingAndEveryBarIsInStep) {
    ProgressHarness first([] { return indeterminate(ProgressAnimation::Stretch); });
    ProgressHarness second([] { return indeterminate(ProgressAnimation::Stretch); });
    const int renders = first.renders();
    // A hundred steps of 16 ms cover 1.6 s of animation.
    for (int frame = 0; frame < 100; ++frame) {
        first.advance(16ms);
        ASSERT_TRUE(first.harness.window().frames_drawn() > 0);
    }
    EXPECT_EQ(first.renders(), renders) << "100 animation frames rendered the view";
    // The second window's clock is its own; bring it to the same instant of the shared cycle.
    const ui::Duration behind = first.now() - second.now();
    // A clock is only moved forward here, so the second window must not be ahead of the first.
    ASSERT_GE(behind, ui::Duration::zero());
    second.advance(behind);
    const Extent a = first.fill();
    const Extent b = second.fill();
    EXPECT_FALSE(a.empty());
    // Far tighter than half a pixel: two bars at the same instant of one cycle should compute the
    // same place, not merely a similar one.
    EXPECT_NEAR(a.start, b.start, 1e-6);
    EXPECT_NEAR(a.end, b.end, 1e-6);
}

TEST(Progress, IndeterminateWithReducedMotionIsAFullMotionlessBar) {
    ProgressHarness bar([] { return indeterminate(ProgressAnimation::Slide); });
    bar.app().set_reduced_motion(true);
    // The setting changes after the constructor's frame, so another draw is needed before the
    // scene shows it.
    bar.harness.draw();
    expect_extent(bar.fill(), 0, 1, "reduced motion");
    bar.harness.h.platform.advance_clock(500ms);
    bar.harness.h.platform.run_until_parked();
    // Half a second later nothing has asked for a frame: the full bar stands still and costs no
    // drawing.
    EXPECT_EQ(bar.harness.h.platform.draw_frames(), 0u);
}

// --- The countdown ------------------------------------------------------------------------------------

Progress countdown(float value, ui::Duration duration) {
    Progress record = determinate(value);
    record.duration = duration;
    return record;
}

TEST(Progress, ACountdownEmptiesOverItsDurationAndARenderRestartsIt) {
    ProgressHarness bar([] { return countdown(60, 3s); });
    const int renders = bar.renders();
    expect_extent(bar.fill(), 0, 0.6f, "at the start");
    // The countdown is linear: half of 3 s leaves half of 60 %, which is 0.3.
    bar.advance(1500ms);
    expect_extent(bar.fill(), 0, 0.3f, "half-way");
    bar.advance(1500ms);
    expect_extent(bar.fill(), 0, 0, "after 3 s");
    EXPECT_EQ(bar.renders(), renders);
    // A render (here 1 s after a fresh start) starts again from that render's fraction.
    ProgressHarness again([] { return countdown(60, 3s); });
    again.advance(1s);
    // After 1 s the first countdown has fallen from 60 % to 40 %, so the new one starts where the
    // bar already stood. What restarts is the time: 1.5 s later a fresh 3 s run is at 0.2, while
    // the old run would have been down to 0.1.
    again.rebuild([] { return countdown(40, 3s); });
    expect_extent(again.fill(), 0, 0.4f, "restarted at 40");
    again.advance(1500ms);
    expect_extent(again.fill(), 0, 0.2f, "half-way from 40");
}

TEST(Progress, ACountdownInvertedOrRightToLeftLeavesTowardTheFarEnd) {
    ProgressHarness rtl([] { return countdown(30, 3s); }, true);
    expect_extent(rtl.fill(), 0.7f, 1, "right to left at the start");
    rtl.advance(1500ms);
    // The right edge stays and the left edge moves toward it: 30 % has shrunk to 15 %, leaving
    // 0.85 to 1.
    expect_extent(rtl.fill(), 0.85f, 1, "right to left half-way");
}

// A duration whose double does not fit the duration type: the period saturates, and the bar stays.
TEST(Progress, TheLargestCountdownDurationSaturatesItsPeriodAndStaysFull) {
    // The period is twice the duration, so long durations can overflow it. With an odd integer
    // maximum M, M / 2 + 1 is the first duration whose double, M + 1, no longer fits, and the
    // period must then stay at M.
    EXPECT_EQ(countdown_period(3s), 6s);
    EXPECT_EQ(countdown_period(ui::Duration::max()), ui::Duration::max());
    EXPECT_EQ(countdown_period(ui::Duration::max() / 2 + ui::Duration(1)), ui::Duration::max());
    ProgressHarness bar([] { return countdown(60, ui::Duration::max()); });
    expect_extent(bar.fill(), 0, 0.6f, "at the start");
    // A day is a tiny part of the largest duration, so the bar may not have moved by even half a
    // pixel.
    bar.advance(std::chrono::hours(24));
    expect_extent(bar.fill(), 0, 0.6f, "a day later");
}

TEST(Progress, WithoutMotionACountdownIsAPlainBar) {
    ProgressHarness bar([] { return countdown(60, 3s); });
    bar.app().set_reduced_motion(true);
    bar.harness.draw();
    bar.advance(1500ms);
    // With motion, 1.5 s of the 3 s would have left 0.3. Here the duration has no effect and the
    // bar keeps showing its value.
    expect_extent(bar.fill(), 0, 0.6f, "reduced motion");
}

}  // namespace
}  // namespace vemo_ui::components::feedback
