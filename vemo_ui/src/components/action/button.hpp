#pragma once

// Button: the library's push button. One horizontal row (leading content, label, trailing
// content) styled by a colour role, a variant and a size preset. It can show a spinning loading
// indicator, be busy while an asynchronous click handler runs (loading_auto), act as a router link
// with an active look, join a group of buttons, and reports itself to assistive technology as a
// button or a link.
//
// A render-once record: fill it with the builders and hand it to a parent; it renders in the frame
// that lays it out. Its per-element state lives under `id` ("loading-auto", "hovered", "tint",
// and the icons' "loading-indicator" and "trailing-turn"), so a button keeps its busy flag and
// hover fade for as long as it renders under the same id. Colours, hover tint, pressed, focus and
// dimmed looks: appearance.hpp and tint.hpp; what a click does: button_click.hpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/input/interactivity.hpp"
#include "ui/style/style.hpp"
#include "ui/tasks/task.hpp"
#include "vemo_ui/router/src/location.hpp"
#include "vemo_ui/router/src/router.hpp"
#include "vemo_ui/src/components/action/appearance.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/data_display/avatar.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::action {

enum class ButtonSize : std::uint8_t { ExtraSmall = 0, Small = 1, Medium = 2, Large = 3, ExtraLarge = 4 };

enum class GroupPosition : std::uint8_t { Single = 0, First = 1, Middle = 2, Last = 3 };

// One row of the size table, in pixels.
struct ButtonSizeValues {
    float icon = 0;
    float font = 0;
    float gap = 0;  // also the vertical padding
    float horizontal_padding = 0;
    data_display::AvatarSize avatar = 0;
};
ButtonSizeValues button_size_values(ButtonSize size);

// An object a click is forwarded to, whose pending state can make the button busy.
class ActionTarget {
  public:
    virtual ~ActionTarget() = default;
    virtual void run(ui::Window& window, ui::App& app) = 0;
    virtual bool is_pending(ui::Window& window) = 0;
};

// Defaults a provider gives the buttons inside it; an absent field gives nothing.
struct ButtonDefaults {
    std::optional<bool> uppercase;
    std::optional<ButtonSize> size;
    std::optional<ButtonVariant> variant;
    std::optional<ColorRole> color;
};

using ClickHandler = std::function<void(const ui::ClickEvent&, ui::Window&, ui::App&)>;
// Its task's result is not looked at.
using AsyncClickHandler = std::function<ui::Task<void>(const ui::ClickEvent&, ui::Window&, ui::App&)>;

struct ButtonGroup {
    bool vertical = false;
    GroupPosition position = GroupPosition::Single;
};

// What component_icons chooses.
struct ComponentIcons {
    std::optional<std::string> leading;
    std::optional<std::string> trailing;
    bool is_leading = false;
    bool is_trailing = false;
    bool operator==(const ComponentIcons&) const = default;
};

inline constexpr const char* kDefaultLoadingIcon = "i-lucide-loader-circle";

// Which icons show on which side: the generic icon leads unless `trailing` is true (with `leading`
// on both sides); the loading icon takes the generic icon's side while busy; `trailing` false hides
// the trailing icon.
ComponentIcons component_icons(const std::optional<std::string>& icon,
                               const std::optional<std::string>& leading_icon,
                               const std::optional<std::string>& trailing_icon,
                               const std::optional<std::string>& loading_icon, std::optional<bool> trailing,
                               bool leading, bool busy);

// The record. Fields are public for the render and the tests; callers use the builders, which also
// set the `_set` flags an inherited ButtonDefaults respects.
struct Button {
    Button(ui::ElementId id_, std::string label_) : id(std::move(id_)), label(std::move(label_)) {}

    ui::ElementId id;
    std::string label;
    std::optional<std::string> icon;
    std::optional<std::string> leading_icon;
    std::optional<std::string> trailing_icon;
    std::optional<std::string> loading_icon;
    bool leading = false;
    std::optional<bool> trailing;
    std::optional<data_display::Avatar> avatar;
    ui::AnyElement leading_slot;  // empty: none
    ui::AnyElement trailing_slot;
    ColorRole color = ColorRole::Primary;
    ButtonVariant variant = ButtonVariant::Filled;
    ButtonSize size = ButtonSize::Medium;
    bool color_set = false;
    bool variant_set = false;
    bool size_set = false;
    std::optional<ColorRole> active_color;
    std::optional<ButtonVariant> active_variant;
    std::optional<ColorRole> leading_icon_color;
    bool loading = false;
    bool loading_auto = false;
    bool disabled = false;
    bool square = false;
    bool block = false;
    bool active = false;
    bool active_set = false;
    bool exact = false;
    bool selected = false;
    std::optional<bool> expanded;
    bool tab_stop = true;
    std::optional<ButtonGroup> group;
    std::optional<float> label_width;  // NaN counts as absent
    float trailing_rotation = 0;       // turns; NaN counts as 0
    std::optional<std::string> accessible_label;
    std::optional<vemo_router::LinkTarget> link;
    std::shared_ptr<vemo_router::Router> router;  // none: the window's
    std::optional<bool> preload;
    std::shared_ptr<const ClickHandler> on_click;
    std::shared_ptr<const AsyncClickHandler> on_click_async;
    std::shared_ptr<ActionTarget> action_target;
    ui::StyleRefinement style;
    ui::StyleRefinement active_style;
    ui::StyleRefinement inactive_style;

    // --- Builders -----------------------------------------------------------------------------------
    Button&& with_icon(std::string name) { return set(icon, std::move(name)); }
    Button&& with_leading_icon(std::string name) { return set(leading_icon, std::move(name)); }
    Button&& with_trailing_icon(std::string name) { return set(trailing_icon, std::move(name)); }
    Button&& with_loading_icon(std::string name) { return set(loading_icon, std::move(name)); }
    Button&& icon_leading(bool value = true) { return set(leading, value); }
    Button&& icon_trailing(bool value = true) { return set(trailing, value); }
    Button&& with_avatar(data_display::Avatar value) { return set(avatar, std::move(value)); }
    Button&& with_leading_slot(ui::AnyElement element) { return set(leading_slot, std::move(element)); }
    Button&& with_trailing_slot(ui::AnyElement element) { return set(trailing_slot, std::move(element)); }
    Button&& with_color(ColorRole role) {
        color_set = true;
        return set(color, role);
    }
    Button&& with_variant(ButtonVariant value) {
        variant_set = true;
        return set(variant, value);
    }
    Button&& with_size(ButtonSize value) {
        size_set = true;
        return set(size, value);
    }
    Button&& with_active_color(ColorRole role) { return set(active_color, role); }
    Button&& with_active_variant(ButtonVariant value) { return set(active_variant, value); }
    Button&& with_leading_icon_color(ColorRole role) { return set(leading_icon_color, role); }
    Button&& with_loading(bool value = true) { return set(loading, value); }
    Button&& with_loading_auto(bool value = true) { return set(loading_auto, value); }
    Button&& with_disabled(bool value = true) { return set(disabled, value); }
    Button&& with_square(bool value = true) { return set(square, value); }
    Button&& with_block(bool value = true) { return set(block, value); }
    Button&& with_active(bool value = true) {
        active_set = true;
        return set(active, value);
    }
    Button&& with_exact(bool value = true) { return set(exact, value); }
    Button&& with_selected(bool value = true) { return set(selected, value); }
    Button&& with_expanded(bool value) { return set(expanded, value); }
    Button&& with_tab_stop(bool value) { return set(tab_stop, value); }
    Button&& with_group(bool vertical, GroupPosition position) {
        return set(group, ButtonGroup{vertical, position});
    }
    Button&& with_label_width(float pixels) { return set(label_width, pixels); }
    Button&& with_trailing_rotation(float turns) { return set(trailing_rotation, turns); }
    Button&& with_accessible_label(std::string text) { return set(accessible_label, std::move(text)); }
    Button&& with_link(vemo_router::LinkTarget target) { return set(link, std::move(target)); }
    Button&& with_router(std::shared_ptr<vemo_router::Router> value) { return set(router, std::move(value)); }
    Button&& with_preload(bool value) { return set(preload, value); }
    Button&& with_on_click(ClickHandler handler) {
        return set(on_click, std::make_shared<const ClickHandler>(std::move(handler)));
    }
    Button&& with_on_click_async(AsyncClickHandler handler) {
        return set(on_click_async, std::make_shared<const AsyncClickHandler>(std::move(handler)));
    }
    Button&& with_action_target(std::shared_ptr<ActionTarget> target) {
        return set(action_target, std::move(target));
    }
    // `f(StyleRefinement&)`: the caller's own style, over the button's.
    template <class F>
    Button&& with_style(F&& f) {
        std::forward<F>(f)(style);
        return std::move(*this);
    }
    template <class F>
    Button&& with_active_style(F&& f) {
        std::forward<F>(f)(active_style);
        return std::move(*this);
    }
    template <class F>
    Button&& with_inactive_style(F&& f) {
        std::forward<F>(f)(inactive_style);
        return std::move(*this);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    template <class T, class V>
    Button&& set(T& field, V&& value) {
        field = std::forward<V>(value);
        return std::move(*this);
    }
};

// The render body; consumes the record.
ui::AnyElement render_button(Button button, ui::Window& window, ui::App& app);

}  // namespace vemo_ui::components::action
