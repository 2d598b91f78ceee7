// The OverlayProvider: the content, then a layer of the caller's overlays and the mounted store
// entries in order; a closing entry drawn closed; unmounted entries neither drawn nor offered to
// the filter; a filter that hides entries from its own provider only.

#include "vemo_ui/src/components/providers/overlay_provider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::providers {
namespace {

// What the store entries' renders were asked to draw ("id:open"), and what the filters were asked
// about ("provider:id").
using Drawn = std::vector<std::string>;

struct ProviderPage {
    Drawn drawn;
    Drawn offered;
    std::size_t children = 0;  // of the first provider's root, at its last render
    std::vector<ui::AnyElement (*)()> overlays;
    // Per provider: which ids it admits (none: no filter).
    std::vector<std::optional<std::uint64_t>> admits{std::nullopt};
    std::unique_ptr<ui::testing::ElementHarness> t;

    ProviderPage() {
        t = std::make_unique<ui::testing::ElementHarness>([this](ui::Window& window, ui::App& app) {
            ui::Div row = ui::div().size_full().flex_row();
            for (std::size_t p = 0; p < admits.size(); ++p) {
                OverlayProvider provider(
                    ui::ElementId::named_integer("provider", static_cast<std::int64_t>(p)));
                provider.children.push_back(ui::div().id("content").w(ui::px(50)).h(ui::px(20)));
                for (auto overlay : overlays) {
                    provider.overlays.push_back(overlay());
                }
                if (admits[p]) {
                    provider.filter = std::make_shared<const std::function<bool(const OverlayInfo&)>>(
                        [this, p, admitted = *admits[p]](const OverlayInfo& info) {
                            offered.push_back(std::to_string(p) + ":" + std::to_string(info.id.value));
                            return info.id.value == admitted;
                        });
                }
                ui::AnyElement root = std::move(provider).render(window, app);
                if (p == 0) {
                    children = static_cast<ui::Div*>(root.get())->child_elements().size();
                }
                row.child(std::move(root));
            }
            return row;
        });
    }
    ui::App& app() { return t->app(); }
    OverlayStoreHandle store() { return overlay_store(app()); }
    OverlayId add(bool open, bool remove_on_unmount = false) {
        auto render = std::make_shared<const OverlayRender>(
            [this](const OverlayValue&, OverlayId id, bool is_open, ui::Window&, ui::App&) {
                drawn.push_back(std::to_string(id.value) + (is_open ? ":open" : ":closed"));
                return ui::AnyElement(
                    ui::div().id(ui::ElementId::named_integer("entry", static_cast<std::int64_t>(id.value))));
            });
        return create_overlay(store(), render, overlay_value(0), open, remove_on_unmount, app());
    }
    void draw() {
        drawn.clear();
        offered.clear();
        t->refresh();
    }
};

TEST(OverlayProvider, WithNothingToShowThereIsNoOverlayLayer) {
    ProviderPage page;
    page.draw();
    EXPECT_EQ(page.children, 1u) << "the content alone";
    page.add(false);  // created closed: not mounted
    page.draw();
    EXPECT_EQ(page.children, 1u);
    EXPECT_TRUE(page.drawn.empty());

    page.overlays.push_back([] { return ui::AnyElement(ui::div().id("own-overlay")); });
    page.draw();
    EXPECT_EQ(page.children, 2u) << "the caller's overlay makes the layer";
}

TEST(OverlayProvider, EntriesInStoreOrderAboveTheCallersOverlays) {
    ProviderPage page;
    page.overlays.push_back([] { return ui::AnyElement(ui::div().id("own-overlay")); });
    const OverlayId a = page.add(true);
    const OverlayId b = page.add(true);
    page.draw();
    EXPECT_EQ(page.drawn, (Drawn{"1:open", "2:open"}));
    // A store change draws the window again by itself.
    close_overlay(page.store(), a, nullptr, page.app());
    page.drawn.clear();
    page.t->draw();
    EXPECT_EQ(page.drawn, (Drawn{"1:closed", "2:open"})) << "closing: drawn closed, for its exit";
    // Unmounted but kept: neither drawn nor offered.
    page.admits = {std::optional<std::uint64_t>(2)};
    unmount_overlay(page.store(), a, page.app());
    page.draw();
    EXPECT_EQ(page.drawn, (Drawn{"2:open"}));
    EXPECT_EQ(page.offered, (Drawn{"0:2"}));
    ASSERT_EQ(page.store().read(page.app()).entries.size(), 2u);
    EXPECT_TRUE(page.store().read(page.app()).find(b)->open);
}

TEST(OverlayProvider, AFilterHidesEntriesFromItsOwnProviderOnly) {
    ProviderPage page;
    page.admits = {std::optional<std::uint64_t>(1), std::nullopt};
    page.add(true);
    page.add(true);
    page.draw();
    // The first provider draws entry 1 only; the second, without a filter, draws both.
    EXPECT_EQ(page.drawn, (Drawn{"1:open", "1:open", "2:open"}));
    EXPECT_EQ(page.offered, (Drawn{"0:1", "0:2"}));
}

}  // namespace
}  // namespace vemo_ui::components::providers
