// The root provider on the headless platform: the locale and direction below it, nesting (one set
// of live regions, one application-wide toast region, the inner locale winning), the safe area
// inside and outside a window frame, the appearance subscription and the query registration made
// once per App element, the theme following the system appearance, and a Modal drawn under it.

#include "vemo_ui/src/components/providers/app.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/testing/element_harness.hpp"
#include "vemo_ui/query/src/focus.hpp"
#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/components/overlay/tests/modal_page.hpp"
#include "vemo_ui/src/components/toasts/tests/toaster_fixture.hpp"
#include "vemo_ui/src/components/window/window_frame.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::providers {
namespace {

using namespace std::chrono_literals;

// Records the locale its subtree reads, and draws a 50 × 10 box at the start of a row.
struct Probe {
    // Points at the page's field, which each render overwrites, so it shows the locale of the
    // latest frame.
    std::optional<ProviderLocale>* seen;
    ui::AnyElement render(ui::Window&, ui::App& app) && {
        *seen = current_locale(app);
        // The row fills the space it is given, so the box's x shows the direction: 0 from left to
        // right, 400 - 50 = 350 from right to left.
        return ui::div().size_full().flex().flex_row().child(
            ui::div().id("probe").w(ui::px(50)).h(ui::px(10)));
    }
};

// A 400 × 300 window whose view draws what `build` makes of the page, with a probe as content.
struct AppPage {
    std::optional<ProviderLocale> seen;
    std::function<ui::AnyElement(AppPage&)> build;
    // Declared last so that it is destroyed first, while `seen` and `build`, which its view uses,
    // still exist.
    std::unique_ptr<ui::testing::ElementHarness> t;

    // The view captures `this`, so a page must stay where it was made. The tests read results
    // straight after construction, so the harness draws its first frame while `t` is still null;
    // `build` must therefore not call `app()` or `window()`.
    explicit AppPage(std::function<ui::AnyElement(AppPage&)> build_) : build(std::move(build_)) {
        t = std::make_unique<ui::testing::ElementHarness>(
            [this](ui::Window&, ui::App&) -> ui::AnyElement { return build(*this); });
    }
    ui::AnyElement probe() { return Probe{&seen}; }
    App app_with_probe(ui::ElementId id, std::string tag = "en") {
        App app(std::move(id));
        app.locale = locale_of(std::move(tag));
        app.children.push_back(probe());
        return app;
    }
    ui::App& app() { return t->app(); }
    ui::Window& window() { return t->window(); }
    // Counts the elements drawn under an id, so a test can tell one from a duplicate, or from
    // none.
    std::size_t count(const char* id) { return window().all_element_bounds(ui::ElementId(id)).size(); }
    // Counts the toast regions by their accessible name, so other regions in the tree do not
    // disturb the result.
    std::size_t regions() {
        std::size_t n = 0;
        for (const ui::AccessibilityNode* node :
             window().accessibility_tree().find_all(ui::AccessibilityRole::Region)) {
            n += node->properties.name == "Notifications" ? 1 : 0;
        }
        return n;
    }
    // Reads through the optional unchecked: the probe must have been drawn in the last frame.
    ui::Bounds probe_bounds() { return *window().element_bounds(ui::ElementId("probe")); }
};

TEST(App, TheLocaleAndItsDirectionOrTheOverride) {
    struct Case {
        const char* tag;
        std::optional<TextDirection> dir;
        TextDirection expected;
        float probe_x;  // the row's first box: at the start edge
    };
    // Each tag appears with its own direction and with the opposite one forced, so a direction
    // taken only from the tag, or only from the override, fails a row.
    const Case cases[] = {
        {"en", std::nullopt, TextDirection::Ltr, 0},
        {"ar", std::nullopt, TextDirection::Rtl, 350},
        {"ar", TextDirection::Ltr, TextDirection::Ltr, 0},
        {"en", TextDirection::Rtl, TextDirection::Rtl, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.dir ? " with an override" : ""));
        AppPage page([&](AppPage& p) -> ui::AnyElement {
            App app = p.app_with_probe("root", c.tag);
            app.dir = c.dir;
            return app;
        });
        ASSERT_TRUE(page.seen.has_value());
        EXPECT_EQ(*page.seen, (ProviderLocale{c.tag, c.expected}))
            << "the tag is kept whatever the direction";
        EXPECT_EQ(page.probe_bounds().origin.x, c.probe_x);
    }
}

TEST(App, DrawsTheContentTheToastRegionAndTheLiveRegionsOnce) {
    AppPage page([](AppPage& p) -> ui::AnyElement { return p.app_with_probe("kavrel"); });
    EXPECT_EQ(page.count("kavrel"), 1u);
    // The provider's id is built from the root's, here "kavrel" and a suffix.
    EXPECT_EQ(page.count("kavrel-overlay-provider"), 1u);
    EXPECT_EQ(page.count("probe"), 1u);
    EXPECT_EQ(page.count("vemo-live-polite"), 1u);
    EXPECT_EQ(page.count("vemo-live-assertive"), 1u);
    // An ASSERT, since the lookup below is dereferenced and needs the region to be there.
    ASSERT_EQ(page.regions(), 1u);
    const auto region =
        page.window().accessibility_tree().find(ui::AccessibilityRole::Region, "Notifications");
    EXPECT_EQ(region->bounds.size.height, 0) << "no toasts yet";
    // The root fills the window and carries the theme's face; no safe area, so no padding or fill.
    EXPECT_EQ(*page.window().element_bounds(ui::ElementId("kavrel")), (ui::Bounds{{0, 0}, {400, 300}}));
    EXPECT_EQ(page.probe_bounds().origin, (ui::Point{0, 0}));
    EXPECT_TRUE(page.window().last_scene().quads().empty());
}

TEST(App, ANestedAppAddsNoLiveRegionsDropsAnAppWideToasterAndItsLocaleWins) {
    for (const bool app_wide : {true, false}) {
        SCOPED_TRACE(app_wide ? "an application-wide toaster" : "an ordinary toaster");
        AppPage page([&](AppPage& p) -> ui::AnyElement {
            App inner = p.app_with_probe("inner", "ar");
            // Only the inner toaster is altered; the outer App keeps its default one, which
            // accounts for the region expected in both rounds.
            inner.toaster->app_wide = app_wide;
            inner.toaster->element_id = ui::ElementId("inner-toaster");
            App outer("outer");
            outer.children.push_back(std::move(inner));
            return outer;
        });
        ASSERT_TRUE(page.seen.has_value());
        EXPECT_EQ(*page.seen, (ProviderLocale{"ar", TextDirection::Rtl}));
        EXPECT_EQ(page.count("vemo-live-polite"), 1u);
        EXPECT_EQ(page.count("vemo-live-assertive"), 1u);
        // An application-wide inner toaster gives way to the outer one, leaving 1 region; an
        // ordinary one is drawn beside it, making 2.
        EXPECT_EQ(page.regions(), app_wide ? 1u : 2u);
        EXPECT_EQ(page.count("inner-toaster"), app_wide ? 0u : 1u);
    }
}

TEST(App, InsetsPadTheRootAndFillItUnlessAFrameAlreadyDoes) {
    // Four different values, so that a mixed-up edge shows: the probe's origin is checked against
    // 12 from the left and 20 from the top.
    const ui::Edges insets{20, 8, 24, 12};
    // Reads the default background from a throwaway page, which lives until the end of this
    // statement; the colour is copied out before that.
    const ui::Hsla background =
        theme::theme(AppPage([](AppPage&) { return ui::AnyElement(); }).app())->background();
    {
        SCOPED_TRACE("alone");
        AppPage page([](AppPage& p) -> ui::AnyElement { return p.app_with_probe("root"); });
        // The first frame was drawn without insets, so the page has to be refreshed before the new
        // ones can show.
        page.t->native().set_safe_area_insets(insets);
        page.t->refresh();
        EXPECT_EQ(page.probe_bounds().origin, (ui::Point{12, 20}));
        const auto& quads = page.window().last_scene().quads();
        // The probe paints nothing, so the single quad is the root's fill. It covers the whole
        // window, the padded edges included.
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].bounds, (ui::Bounds{{0, 0}, {400, 300}}));
        EXPECT_EQ(quads[0].background, background);
    }
    {
        SCOPED_TRACE("the caller's style wins");
        const ui::Hsla tint{0.3f, 1, 0.5f, 1};
        AppPage page([&](AppPage& p) -> ui::AnyElement {
            App app = p.app_with_probe("root");
            // Only the top padding is overridden: the probe moves up to y = 0 but keeps the left
            // inset of 12.
            app.style.padding_top = ui::px(0);
            app.style.background = tint;
            return app;
        });
        page.t->native().set_safe_area_insets(insets);
        page.t->refresh();
        EXPECT_EQ(page.probe_bounds().origin, (ui::Point{12, 0}));
        ASSERT_EQ(page.window().last_scene().quads().size(), 1u);
        EXPECT_EQ(page.window().last_scene().quads()[0].background, tint);
    }
    {
        SCOPED_TRACE("in a window frame");
        AppPage page([](AppPage& p) -> ui::AnyElement {
            window::WindowFrame frame;
            frame.children.push_back(p.app_with_probe("root"));
            return frame;
        });
        page.t->native().set_safe_area_insets(insets);
        page.t->refresh();
        // Padding by both the frame and the App would put the probe at (24, 40).
        EXPECT_EQ(page.probe_bounds().origin, (ui::Point{12, 20})) << "padded once, by the frame";
        EXPECT_EQ(page.count("vemo-live-polite"), 1u) << "a frame is not an enclosing App";
        EXPECT_EQ(page.regions(), 1u);
    }
}

// An appearance observer the test adds after the App's first render. Told of a change, it notes
// whether the dark Theme was installed already, that is, whether the App's callback ran before it.
struct Witness {
    // Limits the note to the switch to dark, so that the return to light does not overwrite it.
    bool recording = false;
    bool saw_dark = false;
    ui::Subscription subscription;
};

struct Switch {
    bool dark_after = false;  // the Theme once the system turned dark
    bool app_first = false;   // the App's callback ran before the witness
};

// Turns the system dark, notes the outcome, then goes back to light, so that each call starts from
// the same state. The order of the two callbacks is judged by what the witness sees: a dark Theme
// means the App's had already run.
Switch switch_to_dark(AppPage& page, Witness& witness) {
    witness.recording = true;
    witness.saw_dark = false;
    page.t->h.platform.set_appearance(ui::Appearance::Dark);
    page.t->draw();
    witness.recording = false;
    // Taken before the appearance is set back, as the Theme global changes with it.
    const Switch result{theme::theme(page.app())->dark, witness.saw_dark};
    page.t->h.platform.set_appearance(ui::Appearance::Light);
    // Applied by hand so that the light Theme returns even while no App is subscribed.
    theme::apply_theme(page.app());
    page.t->draw();
    return result;
}

TEST(App, SubscribesAndRegistersOncePerAppElementAndAgainAfterLeavingAFrame) {
    bool shown = true;
    // `shown` is captured by reference and read at each frame, so changing it and refreshing takes
    // the App element out or puts it back.
    AppPage page([&](AppPage& p) -> ui::AnyElement {
        return shown ? ui::AnyElement(p.app_with_probe("kavrel")) : ui::AnyElement();
    });
    theme::apply_theme(page.app());
    const ui::WindowId window = page.window().id();
    // Looks the global up at each call, so it gives the present state rather than that of the
    // first frame.
    auto registered = [&] { return page.app().global<vemo_query::focus::Focus>().windows.contains(window); };
    ASSERT_TRUE(registered());
    Witness witness;
    witness.subscription = page.window().observe_appearance([&](ui::Window&, ui::App& a) {
        if (witness.recording) {
            witness.saw_dark = theme::theme(a)->dark;
        }
    });

    // A second render keeps both: the first subscription still runs before the witness, and a
    // registration the query layer forgot is not made again.
    page.app().update_global<vemo_query::focus::Focus>(
        [&](vemo_query::focus::Focus& focus, ui::App&) { focus.windows.erase(window); });
    page.t->refresh();
    // Had the second render registered again, the window erased above would be back.
    EXPECT_FALSE(registered());
    const Switch kept = switch_to_dark(page, witness);
    EXPECT_TRUE(kept.dark_after);
    // A subscription renewed by the refresh would come after the witness, which would then still
    // have seen the light Theme.
    EXPECT_TRUE(kept.app_first) << "subscribed on the first render, not again";

    // Left out for a frame: the subscription ends with its state.
    shown = false;
    page.t->refresh();
    // Nobody reinstalls the Theme now, so it stays light although the system is dark.
    EXPECT_FALSE(switch_to_dark(page, witness).dark_after);

    // Back: subscribed and registered anew.
    shown = true;
    page.t->refresh();
    EXPECT_TRUE(registered());
    const Switch again = switch_to_dark(page, witness);
    EXPECT_TRUE(again.dark_after);
    // The Theme does turn dark, but only after the older witness was told: the reverse of the
    // first round.
    EXPECT_FALSE(again.app_first) << "a new subscription, made after the witness";
}

TEST(App, TheSystemAppearanceRedrawsInDarkColoursOnlyWithTheSystemColourMode) {
    // The light round is the control: the same change of the system must then leave both the Theme
    // and the picture alone.
    for (const theme::ColorMode mode : {theme::ColorMode::System, theme::ColorMode::Light}) {
        SCOPED_TRACE(mode == theme::ColorMode::System ? "system" : "light");
        AppPage page([](AppPage& p) -> ui::AnyElement { return p.app_with_probe("root"); });
        theme::ThemeSettings settings;
        settings.color_mode = mode;
        // The settings go in before the Theme is applied, so that the Theme is made from them.
        page.app().set_global(std::move(settings));
        theme::apply_theme(page.app());
        page.t->native().set_safe_area_insets({4, 4, 4, 4});  // so that the root paints the background
        page.t->refresh();
        // Holding the handle keeps the first Theme alive, so it can still be compared after
        // another has replaced it.
        const std::shared_ptr<const theme::Theme> before = theme::theme(page.app());
        ASSERT_FALSE(before->dark);

        page.t->h.platform.set_appearance(ui::Appearance::Dark);
        // Calls `draw`, not `refresh`, so a new colour on screen can only come from a redraw that
        // the appearance change itself asked for.
        page.t->draw();
        const std::shared_ptr<const theme::Theme> after = theme::theme(page.app());
        const auto& quads = page.window().last_scene().quads();
        ASSERT_EQ(quads.size(), 1u);
        if (mode == theme::ColorMode::System) {
            EXPECT_TRUE(after->dark);
            EXPECT_EQ(quads[0].background, after->background()) << "drawn again without being asked";
            // Makes sure the two backgrounds differ; if they were equal, the check above would
            // pass on a stale picture.
            EXPECT_NE(after->background(), before->background());
        } else {
            // Compares handles, so an equal Theme built anew would fail as well.
            EXPECT_EQ(after, before) << "the same Theme stays installed";
            EXPECT_EQ(quads[0].background, before->background());
        }
    }
}

TEST(App, AModalUnderItIsAboveTheContentBelowAToastAndReadsItsLocale) {
    using overlay::testing::ModalPage;
    ModalPage page(
        [](ModalPage&) {
            overlay::Modal modal = overlay::testing::dialog();
            modal.open = true;
            return modal;
        },
        {640, 540},
        [](ui::AnyElement content) -> ui::AnyElement {
            // This wrapper puts the page's content, the Modal with it, below an App set to Arabic.
            App app("root");
            app.locale = locale_of("ar");
            app.children.push_back(std::move(content));
            return app;
        });
    feedback::testing::append_toast(page.app(), feedback::testing::toast("saved", 0));
    page.draw();
    page.advance(400ms);

    const auto& quads = page.t->scene().quads();
    // Points into the scene's own quads, so nothing may be drawn between here and the comparisons
    // below.
    const ui::Quad* panel = page.panel_quad();
    ASSERT_NE(panel, nullptr);
    const auto toast = page.window().element_bounds(ui::ElementId("app-toaster"));
    ASSERT_TRUE(toast.has_value());
    ASSERT_GT(toast->size.height, 0) << "the toast is shown";
    // Gives a quad's place in the painting order, or the number of quads when none matches; hence
    // the check of `toast_at` against the size.
    const auto index_of = [&](auto&& match) { return std::ranges::find_if(quads, match) - quads.begin(); };
    // Found by address, as another quad could have the same bounds or colour.
    const auto panel_at = index_of([&](const ui::Quad& q) { return &q == panel; });
    // The first quad in the toast's region that is not the panel's own.
    const auto toast_at = index_of([&](const ui::Quad& q) {
        return toast->contains(q.bounds.origin) && !panel->bounds.contains(q.bounds.origin);
    });
    ASSERT_LT(toast_at, static_cast<long>(quads.size()));
    // Quads are painted in order, so the smaller index lies underneath.
    EXPECT_LT(panel_at, toast_at) << "the toast's layer is painted over the Modal's";
    // The label is looked up by its Arabic text, so it is found only if the locale reached the
    // Modal's layer.
    EXPECT_NE(page.node(ui::AccessibilityRole::Button, "إغلاق"), nullptr) << "the close label in Arabic";
}

}  // namespace
}  // namespace vemo_ui::components::providers
