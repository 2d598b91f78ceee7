#pragma once

// RadioGroup: at most one of a list of items, each drawn by check_control as a radio row, under
// an optional legend. The selection is bound, controlled or kept locally. Arrow, Home, End, Page
// Up and Page Down move focus and selection together between the enabled items; Tab reaches the
// group only at one item (the selected enabled one, else the first enabled one).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/input/input_event.hpp"
#include "vemo_ui/src/components/controllable/controllable.hpp"
#include "vemo_ui/src/components/forms/check_control.hpp"

namespace vemo_ui::components::forms {

struct RadioItem {
    std::optional<float> width{};
    std::string label{};
    std::optional<std::string> description{};
    std::optional<std::string> icon{};  // shown above the label when the indicator is hidden
    bool disabled = false;
};

// Defaults a provider can give the radio groups inside it; 255 leaves a field unset.
struct RadioGroupDefaults {
    std::uint8_t variant = 255;
    std::uint8_t size = 255;
    std::uint8_t color = 255;
};

using IndexCallback = std::shared_ptr<const std::function<void(std::uint64_t index, ui::Window&, ui::App&)>>;

// The vertical distance between stacked items (and wrapped lines of a horizontal group).
float radio_row_gap(CheckSize size);

enum class IndexMove : std::uint8_t { Step, First, Last };

// The enabled item a move lands on: `step` is −1 or +1 for Step. None when there is no such item.
std::optional<std::size_t> next_enabled_index(const std::vector<bool>& disabled, std::size_t current,
                                              IndexMove move, int step, bool loop);

// What the group's key listener needs of one render.
struct RadioKeyHandler {
    std::vector<ui::FocusHandle> focus_handles;
    std::vector<bool> disabled;
    controllable::ValueCallback<controllable::Index> set;
    bool vertical = true;
    bool rtl = false;
    bool loop = true;
};

// The group root's key listener (bubble phase).
void radio_group_key_down(const RadioKeyHandler& handler, const ui::KeyDownEvent& event, ui::Window& window,
                          ui::App& app);

struct RadioGroup {
    explicit RadioGroup(ui::ElementId group_id) : id(std::move(group_id)) {}

    std::optional<std::uint64_t> default_value;
    std::optional<controllable::Index> value;  // controlled: given, as a selection or none
    std::vector<RadioItem> items;
    std::optional<form_field::FormFieldContext> form_field;
    ui::ElementId id;
    std::optional<std::string> legend;
    std::optional<std::string> accessible_label;
    IndexCallback on_change;
    std::optional<controllable::ValueBinding<controllable::Index>> binding;
    bool vertical = true;
    bool disabled = false;
    bool required = false;
    bool highlight = false;
    bool loop = true;
    bool color_set = false;
    bool variant_set = false;
    bool size_set = false;
    CheckVariant variant = CheckVariant::List;
    IndicatorPosition indicator = IndicatorPosition::Start;
    CheckSize size = CheckSize::Medium;
    ColorRole color = ColorRole::Primary;

    // --- Builders -------------------------------------------------------------------------------
    RadioGroup&& set_default_value(std::uint64_t index) { return with(default_value, index); }
    RadioGroup&& set_value(controllable::Index selection) { return with(value, selection); }
    RadioGroup&& set_items(std::vector<RadioItem> list) { return with(items, std::move(list)); }
    RadioGroup&& add_item(RadioItem item) {
        items.push_back(std::move(item));
        return std::move(*this);
    }
    RadioGroup&& set_form_field(form_field::FormFieldContext context) {
        return with(form_field, std::move(context));
    }
    RadioGroup&& set_legend(std::string text) { return with(legend, std::move(text)); }
    RadioGroup&& set_accessible_label(std::string text) { return with(accessible_label, std::move(text)); }
    template <class F>  // f(std::uint64_t index, Window&, App&)
    RadioGroup&& set_on_change(F f) {
        return with(
            on_change,
            std::make_shared<const std::function<void(std::uint64_t, ui::Window&, ui::App&)>>(std::move(f)));
    }
    RadioGroup&& set_binding(controllable::ValueBinding<controllable::Index> b) {
        return with(binding, std::move(b));
    }
    RadioGroup&& set_vertical(bool on) { return with(vertical, on); }
    RadioGroup&& set_disabled(bool on = true) { return with(disabled, on); }
    RadioGroup&& set_required(bool on = true) { return with(required, on); }
    RadioGroup&& set_highlight(bool on = true) { return with(highlight, on); }
    RadioGroup&& set_loop(bool on) { return with(loop, on); }
    RadioGroup&& set_indicator(IndicatorPosition position) { return with(indicator, position); }
    RadioGroup&& set_variant(CheckVariant v) {
        variant_set = true;
        return with(variant, v);
    }
    RadioGroup&& set_size(CheckSize s) {
        size_set = true;
        return with(size, s);
    }
    RadioGroup&& set_color(ColorRole c) {
        color_set = true;
        return with(color, c);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    template <class Field, class Value>
    RadioGroup&& with(Field& field, Value&& v) {
        field = std::forward<Value>(v);
        return std::move(*this);
    }
};

}  // namespace vemo_ui::components::forms
