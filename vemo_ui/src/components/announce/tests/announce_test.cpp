/*
 * Tests announcements at two levels: set_announcement on a bare Announcer, and the full path from
 * announce to the accessibility tree of headless windows. The window tests open a RegionsWindow,
 * let draw settle it and find the two nodes with regions_of. Nodes are looked up again after every
 * draw, because the pointers refer to the tree of the frame just drawn.
 */
#include "vemo_ui/src/components/announce/announce.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::announce {
namespace {

const std::string kZwsp = "\xE2\x80\x8B";

// All steps act on one Announcer, so each expectation depends on the steps before it and their
// order matters.
TEST(SetAnnouncement, RepeatsGetAZeroWidthSpaceAndTheOtherSlotStays) {
    struct Step {
        Politeness politeness;
        std::string text;
        std::string polite;
        std::string assertive;
    };
    // The three "Saved" rows show the alternation: the second equals the stored text and gains the
    // suffix, the third differs from the suffixed text and is stored plain.
    const Step steps[] = {
        {Politeness::Polite, "", kZwsp, ""},  // equal to the empty text already there
        {Politeness::Polite, "Saved", "Saved", ""},
        {Politeness::Polite, "Saved", "Saved" + kZwsp, ""},
        {Politeness::Polite, "Saved", "Saved", ""},
        {Politeness::Assertive, "Failed", "Saved", "Failed"},
        {Politeness::Polite, "", "", "Failed"},  // after a non-empty text: no label
        {Politeness::Assertive, "Failed", "", "Failed" + kZwsp},
    };
    Announcer announcer;
    for (const Step& step : steps) {
        set_announcement(announcer, step.text, step.politeness);
        EXPECT_EQ(*announcer.polite, step.polite) << step.text;
        EXPECT_EQ(*announcer.assertive, step.assertive) << step.text;
    }
    // live_setting casts politeness + 1, so these checks tie its numbers to the order of the ui
    // enum.
    EXPECT_EQ(live_setting(Politeness::Polite), ui::LiveSetting::Polite);
    EXPECT_EQ(live_setting(Politeness::Assertive), ui::LiveSetting::Assertive);
}

// A window whose root places the live regions in a column above a 50 px box.
struct RegionsWindow {
    // The root calls register_live_regions on every render. That works because repeated calls
    // return the same view, which also lets several windows of one app share it.
    explicit RegionsWindow(ui::App& app) {
        ui::WindowOptions options;
        options.bounds = ui::WindowBounds::at({{0, 0}, {300, 200}});
        auto opened = app.open_window(options, [](ui::Window&, ui::App& a) {
            return a.new_entity(ui::testing::TreeView{[](ui::Window&, ui::Context<ui::testing::TreeView>& cx) {
                return ui::div()
                    .flex()
                    .flex_col()
                    .child(register_live_regions(cx.app()))
                    .child(ui::div().id("below").h(ui::px(50)).w(ui::px(50)));
            }});
        });
        EXPECT_TRUE(opened.has_value());
        id = opened->window_id();
    }
    ui::WindowId id;
};

// A pointer stays null when the tree has no region with that setting.
struct Regions {
    const ui::AccessibilityNode* polite = nullptr;
    const ui::AccessibilityNode* assertive = nullptr;
};

// Tells the regions apart by live setting, since both have the role Status. If two nodes had the
// same setting, the later one would be kept.
Regions regions_of(ui::App& app, ui::WindowId id) {
    Regions found;
    for (const ui::AccessibilityNode* node : app.find_window(id)->accessibility_tree().find_all(ui::AccessibilityRole::Status)) {
        if (node->properties.live == ui::LiveSetting::Polite) {
            found.polite = node;
        } else if (node->properties.live == ui::LiveSetting::Assertive) {
            found.assertive = node;
        }
    }
    return found;
}

// Runs pending work before the first frame and after each one, so that notifications turn into
// redraws. It stops once a pass draws nothing; the limit of 8 keeps a view that always wants
// another frame from hanging the test.
void draw(ui::testing::HeadlessApp& h) {
    h.platform.run_until_parked();
    for (int i = 0; i < 8 && h.platform.draw_frames() != 0; ++i) {
        h.platform.run_until_parked();
    }
}

TEST(LiveRegions, BeforeAnyAnnouncementTwoAtomicStatusNodesWithoutLabelsTakingNoSpace) {
    ui::testing::HeadlessApp h;
    RegionsWindow window(h.app);
    draw(h);
    const auto& tree = h.app.find_window(window.id)->accessibility_tree();
    // Asserts the count first, so that a stray third Status node cannot slip past regions_of.
    ASSERT_EQ(tree.find_all(ui::AccessibilityRole::Status).size(), 2u);
    const Regions regions = regions_of(h.app, window.id);
    ASSERT_NE(regions.polite, nullptr);
    ASSERT_NE(regions.assertive, nullptr);
    for (const ui::AccessibilityNode* node : {regions.polite, regions.assertive}) {
        EXPECT_TRUE(node->properties.atomic);
        EXPECT_FALSE(node->properties.name.has_value());
        // Each region keeps its 1 × 1 size even though the container around it is 0 × 0 and clips.
        EXPECT_EQ(node->bounds.size, (ui::Size{1, 1}));
    }
    // Polite first, in paint order.
    EXPECT_LT(regions.polite, regions.assertive);
    // The container is absolute and 0 × 0: the box below starts at the top.
    const auto below = h.app.find_window(window.id)->element_bounds(ui::ElementId("below"));
    ASSERT_TRUE(below.has_value());
    // At y 0 the regions take no room in the column; had they been in the flow, the box would sit
    // lower.
    EXPECT_EQ(below->origin.y, 0);
    const auto polite = h.app.find_window(window.id)->element_bounds(ui::ElementId("vemo-live-polite"));
    ASSERT_TRUE(polite.has_value());
}

TEST(LiveRegions, AnnouncementsReachTheNodesOfEveryWindow) {
    ui::testing::HeadlessApp h;
    RegionsWindow first(h.app);
    // Both windows place the one shared view, so a single announce has to reach both trees.
    RegionsWindow second(h.app);
    draw(h);
    announce("Copying files", Politeness::Polite, h.app);
    draw(h);
    for (ui::WindowId id : {first.id, second.id}) {
        const Regions regions = regions_of(h.app, id);
        ASSERT_NE(regions.polite, nullptr);
        EXPECT_EQ(regions.polite->properties.name, "Copying files");
        EXPECT_FALSE(regions.assertive->properties.name.has_value());
    }
    announce("Copying files", Politeness::Polite, h.app);
    // Announced before any draw in between: the two texts use different slots, so neither replaces
    // the other.
    announce("Install failed", Politeness::Assertive, h.app);
    draw(h);
    for (ui::WindowId id : {first.id, second.id}) {
        const Regions regions = regions_of(h.app, id);
        EXPECT_EQ(regions.polite->properties.name, "Copying files" + kZwsp);
        EXPECT_EQ(regions.assertive->properties.name, "Install failed");
    }
    // The slot now holds the suffixed text, so the third announcement is stored plain and still
    // counts as a change.
    announce("Copying files", Politeness::Polite, h.app);
    draw(h);
    EXPECT_EQ(regions_of(h.app, first.id).polite->properties.name, "Copying files");
}

TEST(LiveRegions, AnAnnouncementBeforeAnyWindowShowsOnceTheViewIsDrawn) {
    ui::testing::HeadlessApp h;
    // Only the Announcer exists at this point, with no view and no observer. The text must survive
    // in its slot until the first render reads it.
    announce("Ready", Politeness::Assertive, h.app);
    RegionsWindow window(h.app);
    draw(h);
    const Regions regions = regions_of(h.app, window.id);
    ASSERT_NE(regions.assertive, nullptr);
    EXPECT_EQ(regions.assertive->properties.name, "Ready");
}

TEST(LiveRegions, OneAnnouncerAndOneViewPerApplication) {
    ui::testing::HeadlessApp h;
    const ui::AnyView view = register_live_regions(h.app);
    // Compares entity ids, which shows that the second call returned the existing view and did not
    // build another.
    EXPECT_EQ(register_live_regions(h.app).entity_id(), view.entity_id());
    EXPECT_EQ(get_announcer(h.app).id(), h.app.global<AnnouncerGlobal>().announcer.id());
    // The globals belong to an app, so a second app starts with an Announcer of its own.
    ui::testing::HeadlessApp other;
    announce("x", Politeness::Polite, other.app);
    EXPECT_EQ(*get_announcer(other.app).read(other.app).polite, "x");
    // Announcing creates just the Announcer; the view waits for register_live_regions.
    EXPECT_FALSE(other.app.has_global<LiveRegionsGlobal>());
}

}  // namespace
}  // namespace vemo_ui::components::announce
