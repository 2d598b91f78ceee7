/*
 * Keeps the latest announcement texts in one entity and draws them as two live regions. announce
 * changes a slot and notifies the Announcer; the observer set up in register_live_regions passes
 * that on to the view, whose render reads both texts again. Either side may be used first, since
 * get_announcer creates the entity on demand and a text stored before the view exists is picked up
 * by its first render.
 */
#include "vemo_ui/src/components/announce/announce.hpp"

#include <utility>

#include "ui/elements/elements.hpp"

namespace vemo_ui::components::announce {
namespace {

constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";  // U+200B

}  // namespace

void announce(std::string_view text, Politeness politeness, ui::App& app) {
    get_announcer(app).update(app, [&](Announcer& announcer, ui::Context<Announcer>& cx) {
        set_announcement(announcer, text, politeness);
        cx.notify();
    });
}

ui::Entity<Announcer> get_announcer(ui::App& app) {
    if (const AnnouncerGlobal* global = app.try_global<AnnouncerGlobal>()) {
        return global->announcer;
    }
    ui::Entity<Announcer> announcer = app.new_entity(Announcer{});
    app.set_global(AnnouncerGlobal{announcer});
    return announcer;
}

void set_announcement(Announcer& announcer, std::string_view text, Politeness politeness) {
    SharedText& slot = politeness == Politeness::Assertive ? announcer.assertive : announcer.polite;
    std::string stored(text);
    // Compares with the stored text, suffix included, so repeats alternate: "Saved", then "Saved"
    // plus U+200B, then plain "Saved" again.
    if (slot && *slot == text) {
        stored += kZeroWidthSpace;
    }
    // Puts a new string in the slot instead of editing the old one, which regions already built
    // may still share.
    slot = std::make_shared<const std::string>(std::move(stored));
}

ui::AnyView register_live_regions(ui::App& app) {
    if (const LiveRegionsGlobal* global = app.try_global<LiveRegionsGlobal>()) {
        return global->view;
    }
    ui::Entity<Announcer> announcer = get_announcer(app);
    ui::Entity<LiveRegions> view = app.new_entity(LiveRegions{announcer});
    // Weak on both sides: once either entity is gone the callback does nothing.
    app.observe(announcer, [weak = view.downgrade()](ui::Entity<Announcer>, ui::App& a) {
           if (auto strong = weak.upgrade()) {
               a.notify(strong->id());
           }
       }).detach();
    // The handle is moved only now, because the observer above had to take its weak handle from it
    // first.
    ui::AnyView erased(std::move(view));
    app.set_global(LiveRegionsGlobal{erased});
    return erased;
}

ui::AnyElement LiveRegions::render(ui::Window& window, ui::Context<LiveRegions>& cx) {
    return render_announcer(*this, window, cx.app());
}

ui::AnyElement render_announcer(const LiveRegions& state, ui::Window&, ui::App& app) {
    const Announcer& announcer = state.announcer.read(app);
    return ui::div()
        .absolute()
        .top(ui::px(0))
        .left(ui::px(0))
        .w(ui::px(0))
        .h(ui::px(0))
        .overflow_hidden()
        .child(LiveRegion{"vemo-live-polite", announcer.polite, Politeness::Polite})
        .child(LiveRegion{"vemo-live-assertive", announcer.assertive, Politeness::Assertive});
}

ui::AnyElement LiveRegion::render(ui::Window&, ui::App&) && {
    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Status;
    // Has to run before the node is moved into the element below.
    set_live_region_node(*this, node);
    return ui::div().id(std::move(id)).w(ui::px(1)).h(ui::px(1)).flex_shrink_0().accessibility(std::move(node));
}

void set_live_region_node(const LiveRegion& region, ui::AccessibilityProperties& node) {
    node.live = live_setting(region.politeness);
    node.atomic = true;
    // A null or empty text leaves the name unset, so the node has no label at all, not an empty
    // one.
    if (region.text && !region.text->empty()) {
        node.name = *region.text;
    }
}

}  // namespace vemo_ui::components::announce
