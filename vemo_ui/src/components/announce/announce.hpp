#pragma once

// Announcements for assistive technology. One application-wide Announcer entity holds the latest
// polite and the latest assertive text; one application-wide LiveRegions view draws them into
// every window that places it as two invisible live regions, "vemo-live-polite" and
// "vemo-live-assertive", whose accessibility nodes carry the texts. The per-frame accessibility
// tree is what a screen-reader bridge would read; none is built here.
//
// Everything runs on the UI thread. The Announcer, the view and their two globals are made on
// first use and live until the application ends.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/accessibility/accessibility.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/runtime/app.hpp"
#include "ui/runtime/view.hpp"

namespace vemo_ui::components::announce {

using SharedText = std::shared_ptr<const std::string>;

enum class Politeness : std::uint8_t { Polite = 0, Assertive = 1 };

// The live setting of a region: politeness + 1 (0 would be off).
constexpr ui::LiveSetting live_setting(Politeness politeness) {
    return static_cast<ui::LiveSetting>(static_cast<std::uint8_t>(politeness) + 1);
}

struct Announcer {
    SharedText polite = std::make_shared<const std::string>();
    SharedText assertive = std::make_shared<const std::string>();
};

struct AnnouncerGlobal {
    ui::Entity<Announcer> announcer;
};

// The view that draws the Announcer's texts; told to redraw whenever the Announcer notifies.
struct LiveRegions {
    ui::Entity<Announcer> announcer;
    ui::AnyElement render(ui::Window& window, ui::Context<LiveRegions>& cx);
};

// The one LiveRegions view, type-erased so that any element tree can place it.
struct LiveRegionsGlobal {
    ui::AnyView view;
};

// Stores `text` in the slot of `politeness` and notifies the Announcer's observers.
void announce(std::string_view text, Politeness politeness, ui::App& app);

// The Announcer, made (both texts empty) with its global on first use.
ui::Entity<Announcer> get_announcer(ui::App& app);

// The state change of announce: a text equal to the slot's gets U+200B after it, so that every
// announcement changes the region; the other slot stays.
void set_announcement(Announcer& announcer, std::string_view text, Politeness politeness);

// The LiveRegions view, made with the Announcer and the observation between them on first use.
ui::AnyView register_live_regions(ui::App& app);

// The view's render: a 0 × 0 clipping container holding the polite then the assertive region.
ui::AnyElement render_announcer(const LiveRegions& state, ui::Window& window, ui::App& app);

// One hidden live region: a 1 × 1 px box whose node (role status) carries the text.
struct LiveRegion {
    ui::ElementId id;
    SharedText text;
    Politeness politeness = Politeness::Polite;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

// Fills a region's node: live setting, atomic, and the text as its label unless it is empty.
void set_live_region_node(const LiveRegion& region, ui::AccessibilityProperties& node);

}  // namespace vemo_ui::components::announce
