/*
 * Describes a checkbox as a plain record that is filled by chained setters and then used up by
 * render. The setters for variant, size and color also raise a flag, which render passes on so
 * that a provider's default does not replace the caller's choice. Writing one of those three
 * fields directly leaves its flag down, and a default may then override it.
 */
#pragma once

// Checkbox: one check row whose value is bound, controlled by its caller or kept locally. A click,
// or Enter or Space on the focused row, makes an unchecked or indeterminate box checked and a
// checked one unchecked; the caller's handler hears whether it is now checked.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vemo_ui/src/components/controllable/controllable.hpp"
#include "vemo_ui/src/components/forms/check_control.hpp"

namespace vemo_ui::components::forms {

// Defaults a provider can give the checkboxes inside it; 255 leaves a field unset.
struct CheckboxDefaults {
    // Kept as raw bytes rather than enums so that 255 can stand for unset; 0 is a real choice,
    // List for the variant and ExtraSmall for the size.
    std::uint8_t variant = 255;
    std::uint8_t size = 255;
    std::uint8_t color = 255;
};

using CheckedCallback = std::shared_ptr<const std::function<void(bool checked, ui::Window&, ui::App&)>>;

struct Checkbox {
    Checkbox(ui::ElementId checkbox_id, std::string checkbox_label)
        : id(std::move(checkbox_id)), label(std::move(checkbox_label)) {}

    std::optional<form_field::FormFieldContext> form_field;
    ui::ElementId id;
    std::string label;
    std::string indeterminate_icon = "i-lucide-minus";
    std::optional<std::string> accessible_label;
    std::optional<std::string> description;
    std::optional<std::string> icon;
    CheckedCallback on_change;
    std::optional<controllable::ValueBinding<CheckState>> binding;
    bool disabled = false;
    bool required = false;
    bool highlight = false;
    // These three flags tell a value the caller chose from the initial one, even if both are
    // equal: set_size(CheckSize::Medium) holds against a provider's size, while an untouched
    // Medium gives way.
    bool color_set = false;
    bool variant_set = false;
    bool size_set = false;
    CheckState default_value = CheckState::Unchecked;
    CheckVariant variant = CheckVariant::List;
    IndicatorPosition indicator = IndicatorPosition::Start;
    // Empty unless the caller supplies a state, which keeps "no value given" distinct from
    // Unchecked; default_value has no such empty case.
    std::optional<CheckState> value;
    CheckSize size = CheckSize::Medium;
    ColorRole color = ColorRole::Primary;

    // --- Builders -------------------------------------------------------------------------------
    Checkbox&& set_form_field(form_field::FormFieldContext context) {
        return with(form_field, std::move(context));
    }
    Checkbox&& set_indeterminate_icon(std::string name) { return with(indeterminate_icon, std::move(name)); }
    Checkbox&& set_accessible_label(std::string text) { return with(accessible_label, std::move(text)); }
    Checkbox&& set_description(std::string text) { return with(description, std::move(text)); }
    Checkbox&& set_icon(std::string name) { return with(icon, std::move(name)); }
    template <class F>  // f(bool checked, Window&, App&)
    Checkbox&& set_on_change(F f) {
        // The function is wrapped in a shared pointer, so render's click path can hold on to it
        // after this record is gone.
        return with(on_change,
                    std::make_shared<const std::function<void(bool, ui::Window&, ui::App&)>>(std::move(f)));
    }
    Checkbox&& set_binding(controllable::ValueBinding<CheckState> b) { return with(binding, std::move(b)); }
    Checkbox&& set_disabled(bool on = true) { return with(disabled, on); }
    Checkbox&& set_required(bool on = true) { return with(required, on); }
    Checkbox&& set_highlight(bool on = true) { return with(highlight, on); }
    Checkbox&& set_default_value(CheckState state) { return with(default_value, state); }
    Checkbox&& set_indicator(IndicatorPosition position) { return with(indicator, position); }
    Checkbox&& set_value(CheckState state) { return with(value, state); }
    Checkbox&& set_variant(CheckVariant v) {
        // Must go with the assignment, or a provider's variant would win over this one.
        variant_set = true;
        return with(variant, v);
    }
    Checkbox&& set_size(CheckSize s) {
        size_set = true;
        return with(size, s);
    }
    Checkbox&& set_color(ColorRole c) {
        color_set = true;
        return with(color, c);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    // Assigns the field and returns this same object as an rvalue, so a chain can end in render,
    // which accepts only rvalues. Nothing is copied: the returned reference is valid only as long
    // as the Checkbox it was called on, so a chain begun on a temporary has to be finished or
    // stored by value within the same expression.
    template <class Field, class Value>
    Checkbox&& with(Field& field, Value&& v) {
        field = std::forward<Value>(v);
        return std::move(*this);
    }
};

}  // namespace vemo_ui::components::forms
