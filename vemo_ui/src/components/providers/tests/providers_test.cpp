// The provider stack: what components read inside providers, deferred content re-entering the
// place it was declared, theme scopes, and a stack that is always empty again after a frame.

#include "vemo_ui/src/components/providers/providers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/elements/custom_element.hpp"
#include "ui/elements/deferred.hpp"
#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::providers {
namespace {

using ui::testing::ElementHarness;

// Exercises the provider stack in two ways: directly, through guards that push a context and pop
// it when their block ends, and through drawn frames, where scope elements surround the phases of
// their children. Small helpers build contexts and themes, and probes record the locale and theme
// seen in each phase. Expected values follow from nesting: lookups take the innermost context that
// has an answer, and siblings outside a scope see none of it. Many tests finish by checking that
// the stack is empty and that no Theme global was left behind.
ContextHandle locale_context(std::string tag, TextDirection direction) {
    ProviderContext context;
    context.locale = ProviderLocale{std::move(tag), direction};
    return std::make_shared<const ProviderContext>(std::move(context));
}

// Sets the safe area flag and nothing else, so it also serves as a context that is pushed but has
// no locale to offer.
ContextHandle safe_area_context() {
    ProviderContext context;
    context.safe_area_applied = true;
    return std::make_shared<const ProviderContext>(std::move(context));
}

// Each call builds a new Theme. Tests that compare handles must keep one, since equality of shared
// pointers compares the address, not the content.
ThemeHandle dark_theme() {
    return std::make_shared<const Theme>(theme::resolve_theme(theme::default_theme_config(), true));
}

// What a probe saw, per phase: the locale and whether the Theme it read was dark.
struct Sighting {
    ui::ElementPhase phase;
    ProviderLocale locale;
    bool dark = false;
};

// Records what is readable at the moment a phase reaches this element, before its own child runs.
// The element's callback captures this, so a probe must outlive the harness that draws it, and is
// declared first. Sightings add up across frames, so the render functions clear them to keep only
// the latest frame.
struct Probe {
    std::vector<Sighting> seen;
    ui::AnyElement element() {
        return ui::custom(ui::div().size(ui::px(10)),
                          [this](ui::ElementPhase phase, std::optional<ui::Bounds>, ui::Window&, ui::App& app,
                                 ui::FunctionRef<void()> run) {
                              seen.push_back({phase, current_locale(app), theme::theme(app)->dark});
                              run();
                          });
    }
    // Three is one sighting each for layout, prepaint and paint. A wrong count returns from this
    // helper only; the calling test goes on.
    void expect_all(const ProviderLocale& locale, std::size_t phases = 3) const {
        ASSERT_EQ(seen.size(), phases);
        for (const Sighting& s : seen) {
            EXPECT_EQ(s.locale, locale) << "phase " << static_cast<int>(s.phase);
        }
    }
};

ui::AnyElement scope(ContextHandle context, ui::AnyElement child, ThemeHandle theme_scope = nullptr) {
    return ProviderScope{std::move(context), std::move(child), std::move(theme_scope)};
}

// Requires a stack that exists and is empty, so it fits only after something has created one. An
// app that has merely been read from has no stack and would fail the first check.
void expect_stack_clear(const ui::App& app) {
    const ProviderStack* stack = find_provider_stack(app);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->entries.empty());
    EXPECT_EQ(stack->theme_scope, nullptr);
}

const ProviderLocale english{"en", TextDirection::Ltr};
const ProviderLocale arabic{"ar", TextDirection::Rtl};

// --- Locale -------------------------------------------------------------------------------------------

TEST(ProviderLocale, InnermostLocaleWinsAndNoProviderMeansEnglish) {
    ui::testing::HeadlessApp h;
    EXPECT_EQ(current_locale(h.app), english) << "no stack at all";
    EXPECT_EQ(find_provider_stack(h.app), nullptr) << "reading creates nothing";
    EXPECT_EQ(translate(h.app, "modal.close"), "Close");

    {
        // The guards are named so that they live to the end of their block; an unnamed one would
        // pop its entry at once.
        const ScopeGuard outer =
            push_provider_entry(locale_context("ar", TextDirection::Rtl), nullptr, h.app);
        EXPECT_EQ(current_locale(h.app), arabic);
        EXPECT_TRUE(inside_locale_provider(h.app));
        {
            const ScopeGuard frame = push_provider_entry(safe_area_context(), nullptr, h.app);
            EXPECT_EQ(current_locale(h.app), arabic) << "a context without a locale is skipped";
            const ScopeGuard inner =
                push_provider_entry(locale_context("de", TextDirection::Ltr), nullptr, h.app);
            EXPECT_EQ(current_locale(h.app), (ProviderLocale{"de", TextDirection::Ltr}));
            EXPECT_EQ(translate(h.app, "modal.close"), "Schließen");
            // A key without a translation comes back unchanged.
            EXPECT_EQ(translate(h.app, "no.such.key"), "no.such.key");
            // The count covers "ar", the safe area context and "de": a context that the locale
            // lookup skips still takes a place on the stack.
            EXPECT_EQ(provider_stack(h.app).entries.size(), 3U);
        }
        EXPECT_EQ(current_locale(h.app), arabic);
    }
    EXPECT_EQ(current_locale(h.app), english);
    EXPECT_FALSE(inside_locale_provider(h.app));
    expect_stack_clear(h.app);
}

TEST(ProviderLocale, AContextCarryingNothingIsNeitherPushedNorPopped) {
    ui::testing::HeadlessApp h;
    const ScopeGuard outer = push_provider_entry(locale_context("ar", TextDirection::Rtl), nullptr, h.app);
    {
        const ScopeGuard empty =
            push_provider_entry(std::make_shared<const ProviderContext>(), nullptr, h.app);
        // The guard has to know that it added nothing. If it popped on leaving the block, it would
        // take off the "ar" entry that belongs to the outer guard.
        EXPECT_FALSE(empty.pushed());
        EXPECT_EQ(provider_stack(h.app).entries.size(), 1U);
    }
    EXPECT_EQ(provider_stack(h.app).entries.size(), 1U) << "the outer context stays";
    EXPECT_EQ(current_locale(h.app), arabic);

    // Each field alone is enough to be pushed.
    std::vector<ProviderContext> carriers(4);
    carriers[0].delays = DelaySettings{};
    carriers[1].safe_area_applied = true;
    // Probe is used here only as a type to file the record under; the record itself can be of any
    // type, here an int.
    carriers[2].set_component_defaults<Probe>(1);
    carriers[3].set_slot_style<Probe>("base", ui::StyleRefinement{});
    for (ProviderContext& context : carriers) {
        const ScopeGuard guard =
            push_provider_entry(std::make_shared<const ProviderContext>(std::move(context)), nullptr, h.app);
        EXPECT_TRUE(guard.pushed());
        // One outer entry plus this one. The count stays at 2 in every round because the guard of
        // the round before has already popped its entry.
        EXPECT_EQ(provider_stack(h.app).entries.size(), 2U);
    }
}

TEST(ProviderScopeElement, ChildPhasesSeeTheScopesLocale) {
    Probe inside_frame;
    Probe inside;
    Probe outside;
    ElementHarness t([&](ui::Window&, ui::App&) -> ui::AnyElement {
        inside_frame.seen.clear();
        inside.seen.clear();
        outside.seen.clear();
        // One probe sits directly in the "ar" scope, one sits a level deeper under a context
        // without a locale, and the last is a sibling outside both.
        return ui::div()
            .child(scope(
                locale_context("ar", TextDirection::Rtl),
                ui::div().child(inside.element()).child(scope(safe_area_context(), inside_frame.element()))))
            .child(outside.element());
    });
    inside.expect_all(arabic);
    inside_frame.expect_all(arabic);
    outside.expect_all(english);
    expect_stack_clear(t.app());
}

// --- Deferred content ---------------------------------------------------------------------------------

TEST(DeferredContent, ReentersTheScopeWhereItWasDeclared) {
    // The plain deferred run is the control: it shows that the scope really is lost without
    // re-entry, so the other run proves something.
    for (const bool reenter : {true, false}) {
        SCOPED_TRACE(reenter ? "with re-entry" : "plain deferred");
        Probe probe;
        ElementHarness t([&](ui::Window&, ui::App&) -> ui::AnyElement {
            probe.seen.clear();
            ui::AnyElement layer = reenter ? deferred_in_provider_scope(probe.element(), 1)
                                           : ui::AnyElement(ui::deferred(probe.element()));
            return scope(locale_context("ar", TextDirection::Rtl),
                         ui::div()
                             .child(std::move(layer))
                             .child(ui::div().id("hover").size(ui::px(20)).hover([](ui::StyleRefinement& s) {
                                 s.flex_grow = 1;
                             })),
                         dark_theme());
        });
        ASSERT_EQ(probe.seen.size(), 3U);
        EXPECT_EQ(probe.seen[0].locale, arabic) << "layout runs in place";
        // Index 0 is layout; 1 and 2 are prepaint and paint, which a deferred element runs later,
        // when the surrounding scope has been left. Without re-entry they fall back to "en" and
        // the light default.
        for (std::size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(probe.seen[i].locale, reenter ? arabic : english);
            EXPECT_EQ(probe.seen[i].dark, reenter) << "the captured theme scope comes along";
        }
        expect_stack_clear(t.app());
        // The scope puts its theme in the app's Theme global for the time it is entered. None was
        // installed before, so leaving must remove the global, not just reset it.
        EXPECT_FALSE(t.app().has_global<theme::ThemeGlobal>());

        // Frames that render nothing new (an animation frame, a hover) end with the stack clear too.
        (void)t.handle.update(
            t.app(), [](ui::testing::TreeView&, ui::Window& w, auto&) { w.request_animation_frame(); });
        t.draw_once();
        expect_stack_clear(t.app());
        (void)ui::move_to_element(t.window(), "hover");
        t.draw();
        expect_stack_clear(t.app());
        EXPECT_FALSE(t.app().has_global<theme::ThemeGlobal>());
    }
}

// --- Theme scopes ---------------------------------------------------------------------------------------

TEST(ThemeScope, EnteredWithoutAThemeGlobalLeavesNone) {
    ui::testing::HeadlessApp h;
    const ThemeHandle dark = dark_theme();
    // The saved value holds what leaving has to restore and is moved into the leave call, so each
    // enter is paired with one leave.
    SavedThemeScope saved = enter_theme_scope(dark, h.app);
    EXPECT_EQ(theme::theme(h.app), dark);
    EXPECT_EQ(provider_stack(h.app).theme_scope, dark);
    // Null records that no Theme was installed, which is the case where leaving removes the
    // global.
    EXPECT_EQ(saved.previous_theme, nullptr);
    leave_theme_scope(std::move(saved), h.app);
    EXPECT_FALSE(h.app.has_global<theme::ThemeGlobal>());
    expect_stack_clear(h.app);

    // With a Theme installed, it comes back.
    const ThemeHandle light =
        std::make_shared<const Theme>(theme::resolve_theme(theme::default_theme_config(), false));
    (void)theme::set_theme(h.app, light);
    {
        // A null context with a theme is allowed: the guard adds no context but still enters the
        // theme scope.
        const ScopeGuard guard = push_provider_entry(nullptr, dark, h.app);
        EXPECT_TRUE(guard.entered_theme_scope());
        EXPECT_EQ(theme::theme(h.app), dark);
    }
    EXPECT_EQ(theme::theme(h.app), light);
}

TEST(ThemeScope, SubtreeReadsItsThemeSiblingsTheOuterOneAndTheWindowGoesIdle) {
    Probe inside;
    Probe sibling;
    ElementHarness t([&](ui::Window&, ui::App&) -> ui::AnyElement {
        inside.seen.clear();
        sibling.seen.clear();
        // The context given to the scope carries nothing, so the theme is the only thing that sets
        // the two children apart.
        return ui::div()
            .child(scope(std::make_shared<const ProviderContext>(), inside.element(), dark_theme()))
            .child(sibling.element());
    });
    ASSERT_EQ(inside.seen.size(), 3U);
    ASSERT_EQ(sibling.seen.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(inside.seen[i].dark);
        EXPECT_FALSE(sibling.seen[i].dark);
    }
    expect_stack_clear(t.app());
    EXPECT_FALSE(t.app().has_global<theme::ThemeGlobal>());
    EXPECT_EQ(t.h.platform.draw_frames(), 0U) << "swapping the theme in and back dirties nothing";
    // Still the first render: entering and leaving the theme scope did not make the view build
    // again.
    EXPECT_EQ(t.view().renders, 1);
}

// --- A phase that throws ----------------------------------------------------------------------------------

TEST(ProviderScopeElement, APhaseThatThrowsLeavesTheStackAndThemeAsBefore) {
    for (const ui::ElementPhase failing :
         {ui::ElementPhase::RequestLayout, ui::ElementPhase::Prepaint, ui::ElementPhase::Paint}) {
        SCOPED_TRACE(static_cast<int>(failing));
        // Stays false while the harness is built, so the first frame draws normally and only the
        // refresh below throws.
        bool armed = false;
        int caught = 0;
        ElementHarness t([&](ui::Window&, ui::App&) -> ui::AnyElement {
            ui::AnyElement thrower = ui::custom(ui::div().size(ui::px(10)),
                                                [&](ui::ElementPhase phase, std::optional<ui::Bounds>,
                                                    ui::Window&, ui::App&, ui::FunctionRef<void()> run) {
                                                    // Throws before running the child, so the exception
                                                    // starts inside both scopes with their contexts and
                                                    // themes entered.
                                                    if (armed && phase == failing) {
                                                        throw std::runtime_error("phase failed");
                                                    }
                                                    run();
                                                });
            // Two scopes, each with a context and a theme, so unwinding has to undo two levels in
            // the right order and not merely clear one.
            ui::AnyElement scoped =
                scope(locale_context("ar", TextDirection::Rtl),
                      scope(safe_area_context(), std::move(thrower), dark_theme()), dark_theme());
            // The catching element sits outside both scopes, so the exception crosses each of them
            // before it is stopped here. The frame can then finish, and the checks below see what
            // the scopes left behind.
            return ui::custom(std::move(scoped), [&](ui::ElementPhase, std::optional<ui::Bounds>, ui::Window&,
                                                     ui::App&, ui::FunctionRef<void()> run) {
                try {
                    run();
                } catch (const std::runtime_error&) {
                    ++caught;
                }
            });
        });
        armed = true;
        t.refresh();
        // The thrower fails in a single phase, so exactly one exception arrives; zero would mean
        // that the phase never reached it.
        EXPECT_EQ(caught, 1);
        expect_stack_clear(t.app());
        EXPECT_FALSE(t.app().has_global<theme::ThemeGlobal>()) << "no Theme global before, none after";
        EXPECT_EQ(current_locale(t.app()), english);
    }
}

// --- Safe area --------------------------------------------------------------------------------------------

TEST(SafeArea, InsetsAreZeroUnderAProviderThatAppliesThem) {
    std::vector<ui::Edges> seen;
    const ui::Edges insets{10, 0, 24, 0};
    ElementHarness t([&](ui::Window& window, ui::App& app) -> ui::AnyElement {
        seen.clear();
        // Read in the render function itself, outside any scope, which makes this entry 0.
        seen.push_back(safe_area_insets(window, app));
        auto reader = [&seen](ui::ElementPhase phase, std::optional<ui::Bounds>, ui::Window& w, ui::App& a,
                              ui::FunctionRef<void()> run) {
            // The callback runs in every phase; recording only in layout gives one entry per
            // reader, so a frame yields 1 + 1 + 1 = 3.
            if (phase == ui::ElementPhase::RequestLayout) {
                seen.push_back(safe_area_insets(w, a));
            }
            run();
        };
        // Both readers are under the same locale context, and only the second has the safe area
        // context as well, so that flag alone explains a different result.
        return ui::div()
            .child(scope(locale_context("ar", TextDirection::Rtl), ui::custom(ui::div(), reader)))
            .child(scope(locale_context("ar", TextDirection::Rtl),
                         scope(safe_area_context(), ui::custom(ui::div(), reader))));
    });
    // The first frame was drawn before the insets were set, so a refresh is needed for the render
    // function and the readers to see them.
    t.native().set_safe_area_insets(insets);
    t.refresh();
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[0], insets) << "no provider";
    EXPECT_EQ(seen[1], insets) << "a provider that leaves the safe area alone";
    EXPECT_EQ(seen[2], ui::Edges{}) << "nested inside one that applies it";
}

TEST(SafeArea, AGrowingBottomInsetRevealsTheFocusedElement) {
    ui::FocusHandle row = ui::FocusHandle::create();
    ui::ScrollHandle scroll;
    float bottom = 0;
    ElementHarness t([&](ui::Window& window, ui::App& app) -> ui::AnyElement {
        // Called on every render with the current value of the captured variable, so each refresh
        // compares the new inset with the one from the render before.
        track_safe_area_bottom(bottom, window, app);
        ui::Div list = ui::div().flex_col().h(ui::px(100)).overflow_y_scroll().track_scroll(scroll);
        for (int i = 0; i < 10; ++i) {
            // Without this the ten rows, 300 pixels in all, could be shrunk to fit the 100 pixel
            // list, and there would be nothing to scroll.
            ui::Div item = ui::div().id(i).h(ui::px(30)).flex_shrink_0();
            if (i == 5) {
                std::move(item).track_focus(row);
            }
            list.child(std::move(item));
        }
        return list;
    });
    // Focus is given and drawn before the steps start, so the first growth already has a focused
    // row to reveal.
    row.focus(t.window());
    t.draw();
    // Row 5 spans 150..180 in a list 100 pixels high; revealed with the margin its bottom sits 16
    // pixels above the edge.
    const struct {
        // The steps depend on their order, since each is judged against the one before: 0 to 24
        // grows and reveals, 24 to 24 is no change, 24 to 10 shrinks, and 10 to 24 grows again.
        float bottom;
        bool reveals;
    } steps[] = {{24, true}, {24, false}, {10, false}, {24, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.bottom);
        // Back to the top each time, so an offset left by an earlier step cannot pass for a reveal
        // in this one.
        scroll.set_offset({0, 0});
        bottom = step.bottom;
        t.refresh();
        // The row's bottom at 180 plus the 16 pixel margin is 196; less the list height of 100,
        // the content has to move up by 96.
        EXPECT_EQ(scroll.offset(), (step.reveals ? ui::Point{0, -96} : ui::Point{0, 0}));
    }
}

// --- Defaults and slot styles ----------------------------------------------------------------------------

struct Widget {};
// An empty field means not set at this level, which lets an outer context supply it. Plain ints
// could not tell a set 0 from an unset one.
struct WidgetDefaults {
    std::optional<int> a;
    std::optional<int> b;
    std::optional<int> c;
};

// Merges field by field: records are visited from the innermost context outwards, and a field that
// already has a value is not overwritten. With a = 10 inside and a = 1 outside, 10 is taken first
// and 1 is ignored; b is empty inside, so the outer 2 fills it. Visiting in the other order would
// let outer values win.
WidgetDefaults read_widget_defaults(const ui::App& app) {
    WidgetDefaults merged;
    for_each_component_defaults<Widget, WidgetDefaults>(app, [&](const WidgetDefaults& record) {
        take_if_unset(merged.a, record.a);
        take_if_unset(merged.b, record.b);
        take_if_unset(merged.c, record.c);
    });
    return merged;
}

// The number only marks which context a style came from; nothing is laid out with it.
ui::StyleRefinement grow(float value) {
    ui::StyleRefinement style;
    style.flex_grow = value;
    return style;
}

TEST(ComponentDefaults, EachFieldComesFromTheInnermostContextSettingIt) {
    ui::testing::HeadlessApp h;
    const WidgetDefaults own = read_widget_defaults(h.app);
    EXPECT_FALSE(own.a || own.b || own.c) << "no stack: the component keeps its own";
    EXPECT_EQ(find_slot_style<Widget>(h.app, "base"), nullptr);

    ProviderContext outer;
    outer.set_component_defaults<Widget>(WidgetDefaults{.a = 1, .b = 2, .c = {}});
    // The record has the right type but is filed under Probe, so its c = 9 must not turn up in
    // Widget's merged defaults.
    outer.set_component_defaults<Probe>(WidgetDefaults{.a = {}, .b = {}, .c = 9});  // another component's
    outer.set_slot_style<Widget>("base", grow(1));
    outer.set_slot_style<Widget>("label", grow(5));
    ProviderContext inner;
    inner.set_component_defaults<Widget>(WidgetDefaults{.a = 10, .b = {}, .c = {}});
    inner.set_slot_style<Widget>("base", grow(2));
    ProviderContext mismatched;  // a record of the wrong type is not taken for the component's
    // This context ends up innermost, so its record is met first: the string has to be passed over
    // without hiding the real records further out.
    mismatched.set_component_defaults<Widget>(std::string("not defaults"));

    // The contexts are copied into shared const objects and pushed outer first, so the last one
    // pushed is the innermost.
    const ScopeGuard g1 = push_provider_entry(std::make_shared<const ProviderContext>(outer), nullptr, h.app);
    const ScopeGuard g2 = push_provider_entry(std::make_shared<const ProviderContext>(inner), nullptr, h.app);
    const ScopeGuard g3 =
        push_provider_entry(std::make_shared<const ProviderContext>(mismatched), nullptr, h.app);
    const WidgetDefaults merged = read_widget_defaults(h.app);
    EXPECT_EQ(merged.a, 10) << "inner";
    EXPECT_EQ(merged.b, 2) << "outer";
    EXPECT_FALSE(merged.c) << "set only for another component";

    // Slot styles are looked up by slot name: "base" is held by both contexts and the inner 2
    // wins, while "label" exists only in the outer one and is found there.
    const ui::StyleRefinement* base = find_slot_style<Widget>(h.app, "base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->flex_grow, 2.0F) << "the innermost holder";
    const ui::StyleRefinement* label = find_slot_style<Widget>(h.app, "label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->flex_grow, 5.0F);
    // The component type is part of the lookup, so Widget's "base" is not found for Probe.
    EXPECT_EQ(find_slot_style<Probe>(h.app, "base"), nullptr);
}

// --- Captured scopes --------------------------------------------------------------------------------------

TEST(CapturedScope, ReentryPushesTheSnapshotAndPopsBackToTheLengthBefore) {
    ui::testing::HeadlessApp h;
    CapturedScope captured;
    const ThemeHandle dark = dark_theme();
    {
        const ScopeGuard app_scope =
            push_provider_entry(locale_context("ar", TextDirection::Rtl), dark, h.app);
        const ScopeGuard frame = push_provider_entry(safe_area_context(), nullptr, h.app);
        // Taken while both guards are alive. The snapshot outlives them, so it can be pushed again
        // after the stack has emptied.
        capture_provider_scope(captured, h.app);
    }
    ASSERT_EQ(captured.entries.size(), 2U);
    EXPECT_EQ(captured.theme_scope, dark);
    expect_stack_clear(h.app);

    // Stands for the place where the content is re-entered. Its "de" must be covered by the
    // snapshot during re-entry and readable again afterwards.
    const ScopeGuard unrelated =
        push_provider_entry(locale_context("de", TextDirection::Ltr), nullptr, h.app);
    ScopeGuard guard = push_provider_scope(captured, h.app);
    EXPECT_TRUE(guard.pushed());
    // One entry, "de", was on the stack before the two captured ones went on top; this is the
    // length that popping returns to.
    EXPECT_EQ(guard.length_before(), 1U);
    EXPECT_EQ(current_locale(h.app), arabic);
    EXPECT_EQ(theme::theme(h.app), dark);
    // Popping consumes the guard, so it is moved in here, while the guard for "de" stays alive and
    // keeps its entry.
    pop_provider_scope(std::move(guard));
    EXPECT_EQ(provider_stack(h.app).entries.size(), 1U);
    EXPECT_EQ(current_locale(h.app).tag, "de");
    EXPECT_FALSE(h.app.has_global<theme::ThemeGlobal>());

    // Refilled from an empty stack, the snapshot holds nothing.
    const ScopeGuard nothing = push_provider_scope(CapturedScope{}, h.app);
    // With no entries and no theme there is nothing to push, so the guard reports that the stack
    // was left as it was.
    EXPECT_FALSE(nothing.pushed());
}

}  // namespace
}  // namespace vemo_ui::components::providers
