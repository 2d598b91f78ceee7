// A pass begun with begin_pass keeps the results of nodes requested as in the last pass. Whatever
// changed between the passes, the boxes must be those a fresh engine lays out for the second tree.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/layout/layout_engine.hpp"

namespace ui {
namespace {

// A leaf like wrapping text: `content` pixels of words 20 px wide, in lines 10 px high.
class WrappingMeasure final : public LayoutMeasure {
  public:
    explicit WrappingMeasure(float content) : content_(content) {}
    Measured measure(const MeasureRequest& request) override {
        float width = content_;
        if (request.known_width) {
            width = *request.known_width;
        } else if (request.available_width.is_definite()) {
            width = std::min(content_, request.available_width.value);
        } else if (request.available_width.kind == AvailableSpace::Kind::MinContent) {
            width = kWord;
        }
        const float lines = std::ceil(content_ / std::max(width, kWord));
        return {{width, request.known_height.value_or(lines * 10)}, 8.0f};
    }
    bool ignores_available_height() const override { return true; }
    bool write_key(MeasureKey& key) const override {
        key.add(content_);
        return true;
    }

  private:
    static constexpr float kWord = 20;
    float content_;
};

struct Spec {
    Style style;
    std::optional<float> text;  // a measured leaf with this much content
    std::vector<Spec> children;
};

// Requests the tree, children first; `ids` gets every node in request order.
LayoutId request(LayoutEngine& engine, const Spec& spec, std::deque<WrappingMeasure>& measures,
                 std::vector<LayoutId>& ids) {
    LayoutId id;
    if (spec.text) {
        id = engine.request_measured_layout(spec.style, measures.emplace_back(*spec.text));
    } else {
        std::vector<LayoutId> children;
        for (const Spec& child : spec.children) {
            children.push_back(request(engine, child, measures, ids));
        }
        id = engine.request_layout(spec.style, children);
    }
    ids.push_back(id);
    return id;
}

Spec box(float width, float height) {
    Spec spec;
    spec.style.width = px(width);
    spec.style.height = px(height);
    return spec;
}

Spec text(float content) {
    Spec spec;
    spec.text = content;
    return spec;
}

Spec row(std::vector<Spec> children) {
    Spec spec;
    spec.style.column_gap = px(4);
    spec.style.padding_left = px(3);
    spec.children = std::move(children);
    return spec;
}

// Rows of boxes and wrapping text in a wrapping column, some of it growing and some in percent.
Spec base_tree() {
    Spec grow = box(10, 10);
    grow.style.flex_grow = 1;
    Spec half = box(0, 12);
    half.style.width = percent(50);
    Spec column;
    column.style.flex_direction = FlexDirection::Column;
    column.style.align_items = AlignItems::Start;
    column.children = {row({text(90), grow, box(30, 20)}), row({half, text(45)}),
                       row({row({text(200), box(8, 8)}), box(16, 16)})};
    Spec root;
    root.style.flex_direction = FlexDirection::Column;
    root.style.padding_top = px(5);
    root.children = {column, row({text(60), box(40, 10)})};
    return root;
}

struct Case {
    std::string name;
    std::function<void(Spec& root)> change;
    Size viewport{300, 400};
    Direction direction = Direction::LeftToRight;
};

// Every node of `reused` (laid out for `spec` in `viewport`) where a fresh engine puts the same
// node; returns how many `reused` kept.
std::size_t expect_as_fresh(const LayoutEngine& reused, const std::vector<LayoutId>& ids, const Spec& spec,
                            Size viewport, Direction direction) {
    LayoutEngine fresh;
    std::deque<WrappingMeasure> fresh_measures;
    std::vector<LayoutId> fresh_ids;
    fresh.compute_layout(request(fresh, spec, fresh_measures, fresh_ids), viewport, direction);
    EXPECT_EQ(ids.size(), fresh_ids.size());
    if (ids.size() != fresh_ids.size()) {
        return 0;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        const Bounds a = reused.bounds(ids[i]);
        const Bounds b = fresh.bounds(fresh_ids[i]);
        EXPECT_EQ(a.origin.x, b.origin.x);
        EXPECT_EQ(a.origin.y, b.origin.y);
        EXPECT_EQ(a.size.width, b.size.width);
        EXPECT_EQ(a.size.height, b.size.height);
        EXPECT_EQ(reused.baseline(ids[i]), fresh.baseline(fresh_ids[i]));
        EXPECT_EQ(reused.content_size(ids[i]).width, fresh.content_size(fresh_ids[i]).width);
        EXPECT_EQ(reused.content_size(ids[i]).height, fresh.content_size(fresh_ids[i]).height);
        kept += reused.kept(ids[i]) ? 1 : 0;
    }
    return kept;
}

TEST(LayoutReuse, ASecondPassLaysOutWhatAFreshEngineLaysOut) {
    const std::vector<Case> cases = {
        {"nothing", [](Spec&) {}},
        {"a box's width", [](Spec& r) { r.children[0].children[0].children[2].style.width = px(50); }},
        {"a row's padding", [](Spec& r) { r.children[0].children[1].style.padding_left = px(30); }},
        {"a text's content", [](Spec& r) { r.children[0].children[0].children[0].text = 150; }},
        {"a node inserted first", [](Spec& r) { r.children.insert(r.children.begin(), box(20, 20)); }},
        {"a node removed", [](Spec& r) { r.children[0].children.erase(r.children[0].children.begin()); }},
        {"a subtree moved",
         [](Spec& r) {
             Spec moved = r.children[0].children[2];
             r.children[0].children.erase(r.children[0].children.begin() + 2);
             r.children[1].children.push_back(moved);
         }},
        {"the viewport", [](Spec&) {}, {180, 400}},
        {"the window's direction", [](Spec&) {}, {300, 400}, Direction::RightToLeft},
        {"a container's own direction",
         [](Spec& r) { r.children[0].children[2].style.direction = Direction::RightToLeft; }},
        {"a subtree under a right-to-left parent",
         [](Spec& r) {
             r.children[1].style.direction = Direction::RightToLeft;
             r.children[1].children.push_back(r.children[0].children[1]);
         }},
        {"a row hidden", [](Spec& r) { r.children[0].children[1].style.display = BoxDisplay::None; }},
        {"wrapping on", [](Spec& r) { r.children[0].style.flex_wrap = FlexWrap::Wrap; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spec changed = base_tree();
        c.change(changed);

        LayoutEngine reused;
        std::deque<WrappingMeasure> first_measures;
        std::vector<LayoutId> first_ids;
        reused.compute_layout(request(reused, base_tree(), first_measures, first_ids), {300, 400});
        reused.begin_pass();
        first_measures.clear();  // an element may drop the last pass's measures while laid out again
        std::deque<WrappingMeasure> second_measures;
        std::vector<LayoutId> ids;
        reused.compute_layout(request(reused, changed, second_measures, ids), c.viewport, c.direction);

        const std::size_t kept = expect_as_fresh(reused, ids, changed, c.viewport, c.direction);
        if (c.name == "nothing") {
            EXPECT_EQ(kept, ids.size());
        } else if (c.name == "a box's width") {
            // The box and its two ancestors are laid out again; everything else is kept.
            EXPECT_EQ(kept, ids.size() - 4);
        }
    }
}

// Passes one after another on one engine, each tree changed from the one before (and some changed
// back), each compared with a fresh engine's layout of it: results kept over several passes must
// not go stale, whether a node was kept, laid out again or hidden in between.
TEST(LayoutReuse, PassAfterPassLaysOutWhatAFreshEngineLaysOut) {
    struct Step {
        std::string name;
        std::function<void(Spec& root)> change;
        Size viewport{300, 400};
        Direction direction = Direction::LeftToRight;
    };
    Spec& (*half_row)(Spec&) = [](Spec& r) -> Spec& { return r.children[0].children[1]; };
    const std::vector<Step> steps = {
        {"unchanged", [](Spec&) {}},
        // The row around the percent box grows with its text: the percent resolves against it.
        {"a text next to a percent width", [=](Spec& r) { half_row(r).children[1].text = 160; }},
        {"that text back", [=](Spec& r) { half_row(r).children[1].text = 45; }},
        {"the percent itself", [=](Spec& r) { half_row(r).children[0].style.width = percent(80); }},
        {"a percent height under a fixed one",
         [=](Spec& r) {
             half_row(r).style.height = px(40);
             half_row(r).children[0].style.height = percent(50);
         }},
        {"the window narrower", [](Spec&) {}, {120, 400}},
        {"the window wider again", [](Spec&) {}, {300, 400}},
        {"a row hidden", [=](Spec& r) { half_row(r).style.display = BoxDisplay::None; }},
        {"kept hidden while the window shrinks", [](Spec&) {}, {200, 300}},
        {"shown again", [=](Spec& r) { half_row(r).style.display = BoxDisplay::Flex; }, {200, 300}},
        {"right to left", [](Spec&) {}, {200, 300}, Direction::RightToLeft},
        {"left to right again", [](Spec&) {}, {200, 300}},
        {"a text turned into a box",
         [](Spec& r) { r.children[1].children[0] = box(25, 25); }, {200, 300}},
        {"a box turned into a text", [](Spec& r) { r.children[1].children[0] = text(60); }, {200, 300}},
        // An empty leaf of the default style has the style a text's node has: only the measure tells.
        {"a text turned into an empty leaf", [](Spec& r) { r.children[1].children[0] = Spec{}; }, {200, 300}},
        {"the empty leaf turned into a text", [](Spec& r) { r.children[1].children[0] = text(60); },
         {200, 300}},
        {"children removed", [](Spec& r) { r.children[0].children[2].children.clear(); }, {200, 300}},
        {"children added",
         [](Spec& r) { r.children[0].children[2].children = {text(30), box(8, 8), text(90)}; }, {200, 300}},
        {"a gap and alignment",
         [](Spec& r) {
             r.children[0].style.row_gap = px(7);
             r.children[0].style.align_items = AlignItems::Center;
         },
         {200, 300}},
        {"the root's padding", [](Spec& r) { r.style.padding_top = px(0); }, {200, 300}},
        {"unchanged at the end", [](Spec&) {}, {200, 300}},
    };
    LayoutEngine reused;
    Spec spec = base_tree();
    std::deque<WrappingMeasure> measures;  // each pass's, gone before the next
    std::vector<LayoutId> ids;
    reused.compute_layout(request(reused, spec, measures, ids), {300, 400});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(spec);
        reused.begin_pass();
        measures.clear();
        ids.clear();
        reused.compute_layout(request(reused, spec, measures, ids), step.viewport, step.direction);
        expect_as_fresh(reused, ids, spec, step.viewport, step.direction);
    }
}

TEST(LayoutReuse, ClearKeepsNothing) {
    LayoutEngine engine;
    std::deque<WrappingMeasure> measures;
    std::vector<LayoutId> ids;
    engine.compute_layout(request(engine, base_tree(), measures, ids), {300, 400});
    engine.clear();
    ids.clear();
    engine.compute_layout(request(engine, base_tree(), measures, ids), {300, 400});
    for (const LayoutId id : ids) {
        EXPECT_FALSE(engine.kept(id));
    }
}

}  // namespace
}  // namespace ui
