#include "vemo_ui/src/components/providers/app.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/runtime/subscription.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/query/src/focus.hpp"
#include "vemo_ui/src/components/announce/announce.hpp"
#include "vemo_ui/src/components/providers/overlay_provider.hpp"
#include "vemo_ui/src/locale/locale.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::providers {

namespace {

// The element state that keeps the App's window subscribed to appearance changes.
struct AppearanceWatch {
    ui::Subscription subscription;
};

// The element state whose creation registered the window with the query layer.
struct QueryFocusMarker {};

ui::ElementId derived_id(const ui::ElementId& id, std::string_view suffix) {
    return ui::ElementId(id.to_string() + std::string(suffix));
}

bool any_inset(const ui::Edges& insets) {
    return insets.top != 0 || insets.right != 0 || insets.bottom != 0 || insets.left != 0;
}

// The derived ids: the App's id as text followed by a suffix.
ui::ElementId app_appearance_id(const ui::ElementId& id) {
    return derived_id(id, "-system-appearance");
}
ui::ElementId app_query_focus_id(const ui::ElementId& id) {
    return derived_id(id, "-query-focus");
}
ui::ElementId app_overlay_provider_id(const ui::ElementId& id) {
    return derived_id(id, "-overlay-provider");
}

}  // namespace

ProviderLocale locale_of(std::string tag) {
    const TextDirection direction = locale::is_rtl_locale(tag) ? TextDirection::Rtl : TextDirection::Ltr;
    return {std::move(tag), direction};
}

feedback::Toaster default_app_toaster() {
    feedback::Toaster toaster(ui::ElementId("app-toaster"));
    toaster.app_wide = true;
    return toaster;
}

ui::AnyElement App::render(ui::Window& window, ui::App& app) && {
    // 1. The direction: the override, else the locale's own.
    const TextDirection direction = dir.value_or(locale.direction);

    // 2. Follow the system appearance. A Theme that apply_theme installs redraws every window that
    // read the old one, so the callback asks for nothing more, and it never unsubscribes itself.
    window.with_element_state<AppearanceWatch>(
        window.global_id(app_appearance_id(id)),
        [&] {
            return AppearanceWatch{window.observe_appearance([](ui::Window&, ui::App& a) {
                theme::apply_theme(a);
                return true;
            })};
        },
        [](AppearanceWatch&) {});

    // 3. Register the window with the query layer, once per App element.
    window.with_element_state<QueryFocusMarker>(
        window.global_id(app_query_focus_id(id)),
        [&] {
            vemo_query::focus::subscribe_query_focus(window, app);
            return QueryFocusMarker{};
        },
        [](QueryFocusMarker&) {});

    // 4-5. Inside another App: no second set of live regions, and no second application-wide
    // toast region.
    const bool nested = inside_locale_provider(app);
    if (nested && toaster && toaster->app_wide) {
        toaster.reset();
    }

    // 6-7. The theme, and the safe area unless an enclosing provider already pads by it.
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const ui::Edges insets = safe_area_insets(window, app);
    const bool padded = any_inset(insets);
    if (padded) {
        track_safe_area_bottom(insets.bottom, window, app);
    }

    // 8. The root.
    ui::Div root = ui::div()
                       .id(id)
                       .font_family(current->sans_family)
                       .line_height(ui::LineHeight::relative(1.5F))
                       .size_full()
                       .relative();
    if (direction == TextDirection::Rtl) {
        root.rtl();
    } else {
        root.ltr();
    }
    if (padded) {
        root.p_t(ui::px(insets.top))
            .p_r(ui::px(insets.right))
            .p_b(ui::px(insets.bottom))
            .p_l(ui::px(insets.left))
            .bg(current->background());
    }

    // 9. The content in the overlay provider, the toast region, the live regions.
    OverlayProvider overlay_provider(app_overlay_provider_id(id));
    overlay_provider.children = std::move(children);
    overlay_provider.overlays = std::move(overlay_children);
    root.child(std::move(overlay_provider));
    if (toaster) {
        root.child(std::move(*toaster));
    }
    if (!nested) {
        root.child(announce::register_live_regions(app));
    }

    // 10. The caller's style wins.
    root.refine(style);

    // 11-12. The context every component below reads.
    auto context = std::make_shared<ProviderContext>();
    context->delays = delays;
    context->locale = ProviderLocale{std::move(locale.tag), direction};
    context->safe_area_applied = true;
    return ProviderScope{std::move(context), std::move(root), nullptr};
}

}  // namespace vemo_ui::components::providers
