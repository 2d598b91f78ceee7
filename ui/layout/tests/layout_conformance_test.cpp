// The flex engine against boxes that a browser engine laid out (flex_reference.hpp,
// written by make_flex_reference.py).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "ui/layout/layout_engine.hpp"
#include "ui/layout/tests/flex_reference.hpp"

namespace ui {
namespace {

// Each case in a JSON table goes through the same path: its style text is split into declarations,
// these fill Style objects, the node tree is requested from a LayoutEngine, and the resulting
// bounds are compared with the listed boxes. Boxes and nodes are paired by index alone, so the
// tree walk must number nodes in the order the table lists its boxes. Unknown property names are
// recorded as failures, while numbers that cannot be parsed throw. Coordinates and sizes may
// differ from the table by up to half a pixel, inclusive.
constexpr float kTolerance = 0.5f;

// Stream extraction skips runs of whitespace, so no word is ever empty: "1 1  0%" gives "1", "1",
// "0%". Empty text gives an empty vector, on which a caller's v.at(0) throws.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

// The suffix picks the kind of length: "50%" becomes percent(50), "12.5px" becomes px(12.5). The
// keyword has to be tested first, because std::stof throws on text that does not begin with a
// number.
Length length_of(const std::string& text) {
    if (text == "auto") {
        return auto_length();
    }
    if (text.ends_with("%")) {
        return percent(std::stof(text.substr(0, text.size() - 1)));
    }
    if (text.ends_with("px")) {
        return px(std::stof(text.substr(0, text.size() - 2)));
    }
    return px(std::stof(text));  // "0"
}

// The four sides of a CSS shorthand: top, right, bottom, left.
std::array<std::string, 4> sides_of(const std::vector<std::string>& v) {
    // Missing sides are copied from the opposite or the first one. With "1px 2px 3px" the left
    // side takes the right one's 2px; with "1px 2px" top and bottom are 1px, right and left 2px.
    // The default case reads four words, so callers must pass between one and four.
    switch (v.size()) {
        case 1:
            return {v[0], v[0], v[0], v[0]};
        case 2:
            return {v[0], v[1], v[0], v[1]};
        case 3:
            return {v[0], v[1], v[2], v[1]};
        default:
            return {v[0], v[1], v[2], v[3]};
    }
}

// Applies one CSS declaration; fails the test on one the table should not use.
void apply(Style& s, const std::string& property, const std::string& value) {
    // The split form serves the properties that take several words; the others compare or parse
    // the whole value. In the chains of conditionals below, the last arm takes whatever was not
    // matched before it, so an unlisted value selects that arm and does not reach the failure at
    // the end.
    const auto v = words(value);
    if (property == "display") {
        s.display = value == "none" ? BoxDisplay::None : BoxDisplay::Flex;
    } else if (property == "position") {
        s.position = value == "absolute" ? Position::Absolute : Position::Relative;
    } else if (property == "direction") {
        s.direction = value == "rtl" ? Direction::RightToLeft : Direction::LeftToRight;
    } else if (property == "flex-direction") {
        s.flex_direction = value == "row"           ? FlexDirection::Row
                           : value == "row-reverse" ? FlexDirection::RowReverse
                           : value == "column"      ? FlexDirection::Column
                                                    : FlexDirection::ColumnReverse;
    } else if (property == "flex-wrap") {
        s.flex_wrap = value == "wrap"           ? FlexWrap::Wrap
                      : value == "wrap-reverse" ? FlexWrap::WrapReverse
                                                : FlexWrap::NoWrap;
    } else if (property == "flex") {
        // All three words are required, as grow, shrink and basis: "2 1 50px" sets 2, 1 and
        // px(50). A shorter form throws from at(), since the CSS defaults for omitted parts are
        // not filled in here.
        s.flex_grow = std::stof(v.at(0));
        s.flex_shrink = std::stof(v.at(1));
        s.flex_basis = length_of(v.at(2));
    } else if (property == "flex-grow") {
        s.flex_grow = std::stof(value);
    } else if (property == "flex-shrink") {
        s.flex_shrink = std::stof(value);
    } else if (property == "flex-basis") {
        s.flex_basis = length_of(value);
    } else if (property == "justify-content") {
        s.justify_content = value == "flex-end"        ? JustifyContent::End
                            : value == "center"        ? JustifyContent::Center
                            : value == "space-between" ? JustifyContent::SpaceBetween
                            : value == "space-around"  ? JustifyContent::SpaceAround
                            : value == "space-evenly"  ? JustifyContent::SpaceEvenly
                                                       : JustifyContent::Start;
    } else if (property == "align-items") {
        s.align_items = value == "flex-start" ? AlignItems::Start
                        : value == "flex-end" ? AlignItems::End
                        : value == "center"   ? AlignItems::Center
                        : value == "baseline" ? AlignItems::Baseline
                                              : AlignItems::Stretch;
    } else if (property == "align-self") {
        s.align_self = value == "flex-start" ? AlignSelf::Start
                       : value == "flex-end" ? AlignSelf::End
                       : value == "center"   ? AlignSelf::Center
                       : value == "baseline" ? AlignSelf::Baseline
                       : value == "stretch"  ? AlignSelf::Stretch
                                             : AlignSelf::Auto;
    } else if (property == "align-content") {
        s.align_content = value == "flex-start"      ? AlignContent::Start
                          : value == "flex-end"      ? AlignContent::End
                          : value == "center"        ? AlignContent::Center
                          : value == "space-between" ? AlignContent::SpaceBetween
                          : value == "space-around"  ? AlignContent::SpaceAround
                          : value == "space-evenly"  ? AlignContent::SpaceEvenly
                                                     : AlignContent::Stretch;
    } else if (property == "width") {
        s.width = length_of(value);
    } else if (property == "height") {
        s.height = length_of(value);
    } else if (property == "min-width") {
        s.min_width = length_of(value);
    } else if (property == "min-height") {
        s.min_height = length_of(value);
    } else if (property == "max-width") {
        s.max_width = length_of(value);
    } else if (property == "max-height") {
        s.max_height = length_of(value);
    } else if (property == "gap") {
        // The row gap comes first: "10px 20px" sets rows to 10 and columns to 20, while a single
        // value sets both.
        s.row_gap = length_of(v.at(0));
        s.column_gap = length_of(v.size() > 1 ? v[1] : v[0]);
    } else if (property == "row-gap") {
        s.row_gap = length_of(value);
    } else if (property == "column-gap") {
        s.column_gap = length_of(value);
    } else if (property == "padding") {
        const auto p = sides_of(v);
        s.padding_top = length_of(p[0]);
        s.padding_right = length_of(p[1]);
        s.padding_bottom = length_of(p[2]);
        s.padding_left = length_of(p[3]);
    } else if (property == "padding-left") {
        s.padding_left = length_of(value);
    } else if (property == "padding-right") {
        s.padding_right = length_of(value);
    } else if (property == "padding-top") {
        s.padding_top = length_of(value);
    } else if (property == "margin") {
        const auto m = sides_of(v);
        s.margin_top = length_of(m[0]);
        s.margin_right = length_of(m[1]);
        s.margin_bottom = length_of(m[2]);
        s.margin_left = length_of(m[3]);
    } else if (property == "margin-left") {
        s.margin_left = length_of(value);
    } else if (property == "margin-right") {
        s.margin_right = length_of(value);
    } else if (property == "margin-top") {
        s.margin_top = length_of(value);
    } else if (property == "margin-bottom") {
        s.margin_bottom = length_of(value);
    } else if (property == "margin-inline-start") {
        // The inline margins keep fields of their own and are not turned into left or right here,
        // because which side they mean depends on the direction.
        s.margin_inline_start = length_of(value);
    } else if (property == "margin-inline-end") {
        s.margin_inline_end = length_of(value);
    } else if (property == "border") {
        // Only the first word, the width, is used: "2px solid black" stores 2 on all four sides.
        // The fields take the bare number, so the unit is dropped.
        s.border_top = s.border_right = s.border_bottom = s.border_left = length_of(v.at(0)).value;
    } else if (property == "border-left") {
        s.border_left = length_of(v.at(0)).value;
    } else if (property == "left") {
        s.left = length_of(value);
    } else if (property == "right") {
        s.right = length_of(value);
    } else if (property == "top") {
        s.top = length_of(value);
    } else if (property == "bottom") {
        s.bottom = length_of(value);
    } else if (property == "overflow") {
        s.overflow_x = s.overflow_y = value == "hidden" ? Overflow::Hidden : Overflow::Scroll;
    } else {
        // This failure is not fatal: the rest of the style is still applied and the boxes still
        // compared, but the test fails even if they all agree.
        ADD_FAILURE() << "the reference table uses a property the test does not read: " << property;
    }
}

// Declarations are applied in the order written, so a later one overrides an earlier one as in
// CSS: "padding: 4px; padding-left: 10px" ends with 10 on the left and 4 elsewhere.
Style style_of(const std::string& css) {
    Style style;
    std::istringstream in(css);
    for (std::string declaration; std::getline(in, declaration, ';');) {
        const auto colon = declaration.find(':');
        // Skips pieces that hold no declaration, such as the blank left after a final semicolon.
        if (colon == std::string::npos) {
            continue;
        }
        const auto trim = [](std::string t) {
            // For " 10px " b is 1 and e is 4, so four characters are kept. Spaces inside a value
            // survive, which the shorthands need. A blank piece finds no character and must not
            // reach substr, which would throw for npos.
            const auto b = t.find_first_not_of(' ');
            const auto e = t.find_last_not_of(' ');
            return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        };
        apply(style, trim(declaration.substr(0, colon)), trim(declaration.substr(colon + 1)));
    }
    return style;
}

// Builds the case's nodes children first; `order` receives the ids in tree (pre-)order.
LayoutId build(LayoutEngine& engine, std::deque<Style>& styles, const nlohmann::json& node,
               std::vector<LayoutId>& order) {
    // The slot is reserved before the recursion so that a parent precedes its children in `order`,
    // although its id exists only after theirs. For a root with children A and B, where A holds C,
    // the slots are root 0, A 1, C 2, B 3, while the requests run C, A, B, root. An index is kept
    // because the vector may reallocate as the children grow it.
    const std::size_t slot = order.size();
    order.emplace_back();
    std::vector<LayoutId> children;
    // Both "children" and "style" must be present in each node, a leaf having an empty list:
    // operator[] on a const json does not insert missing keys.
    for (const auto& child : node["children"]) {
        children.push_back(build(engine, styles, child, order));
    }
    // Growing a deque at its end does not move its elements, so styles pushed earlier stay at
    // their addresses.
    styles.push_back(style_of(node["style"].get<std::string>()));
    const LayoutId id = engine.request_layout(styles.back(), children);
    order[slot] = id;
    return id;
}

TEST(LayoutConformance, BoxesAgreeWithABrowserEngine) {
    const auto table = nlohmann::json::parse(kFlexReference);
    // Without a minimum count, an empty or cut-down table would pass with nothing compared.
    ASSERT_GE(table.size(), 40u);
    for (const auto& c : table) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        // A new engine per case keeps one case's nodes and results out of the next.
        LayoutEngine engine;
        std::deque<Style> styles;
        std::vector<LayoutId> order;
        const LayoutId root = build(engine, styles, c["root"], order);
        engine.compute_layout(root, {1000, 1000});
        const auto& boxes = c["boxes"];
        // Guards the indexing below. A mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(boxes.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Bounds b = engine.bounds(order[i]);
            const auto& expected = boxes[i];
            // A null entry stands for a node without a box: its size must be exactly zero, and its
            // origin is not checked.
            if (expected.is_null()) {
                EXPECT_EQ(b.size, Size{}) << "box " << i;
                continue;
            }
            // The four numbers are x, y, width and height. Each is checked on its own, so one run
            // reports every side that is off.
            const float ex = expected[0], ey = expected[1], ew = expected[2], eh = expected[3];
            EXPECT_NEAR(b.origin.x, ex, kTolerance) << "box " << i << " x";
            EXPECT_NEAR(b.origin.y, ey, kTolerance) << "box " << i << " y";
            EXPECT_NEAR(b.size.width, ew, kTolerance) << "box " << i << " width";
            EXPECT_NEAR(b.size.height, eh, kTolerance) << "box " << i << " height";
        }
    }
}

}  // namespace
}  // namespace ui
