/*
 * Works out a checkbox's look and value for one frame and draws it as a check control row.
 * Provider defaults come first, as they may change the fields copied into the row later. The focus
 * handle has to exist before the form's focus events can watch it, and the used value before the
 * row, since both the drawn state and the click's target come from it. Form field details are
 * added last, to the finished row.
 */
#include "vemo_ui/src/components/forms/checkbox.hpp"

#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/forms/component_defaults.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::forms {

// Uses up the record: label, icons and descriptions are moved into the row, so a Checkbox is
// rendered once.
ui::AnyElement Checkbox::render(ui::Window& window, ui::App& app) && {
    const bool invalid = form_field && form_field->invalid();
    apply_check_defaults(resolve_check_defaults<Checkbox, CheckboxDefaults>(app), invalid, color_set,
                         variant_set, size_set, color, variant, size);

    std::optional<form_field::FormFieldContext> copy;
    if (form_field) {
        copy = form_field::clone_form_field_context(*form_field);
    }
    const ui::FocusHandle focus = keyed_focus_handle(id, "focus", window, app);
    if (copy) {
        // The null reader means there is no text to compare, so leaving the field reports Blur
        // without a Change.
        form_field::focus_events(id, focus, *copy, nullptr, window, app);
    }

    controllable::ValueCallback<CheckState> handler;
    if (on_change != nullptr && *on_change) {
        // The caller hears a bool, so Indeterminate arrives as false.
        handler = controllable::value_callback<CheckState>(
            [on_change = on_change](const CheckState& state, ui::Window& w, ui::App& a) {
                (*on_change)(state == CheckState::Checked, w, a);
            });
    }
    const controllable::UsedValue<CheckState> used =
        controllable::use_controllable(id, binding, value, default_value, std::move(handler), window, app);

    // Fixed at render time and captured by the click handler, so a click acts on the state that
    // was drawn.
    const CheckState next = used.value == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked;
    CheckControl row;
    row.focus_handle = focus;
    row.id = id;
    row.label = std::move(label);
    row.indeterminate_icon = std::move(indeterminate_icon);
    row.accessible_label = std::move(accessible_label);
    row.description = std::move(description);
    row.icon = std::move(icon);
    row.on_click = std::make_shared<const std::function<void(ui::Window&, ui::App&)>>(
        [set = used.set, next](ui::Window& w, ui::App& a) { (*set)(next, w, a); });
    row.required = required;
    row.disabled = disabled;
    row.highlight = highlight;
    row.tab_stop = true;
    row.state = used.value;
    // Joining rows into a table needs a position among them, which a single checkbox lacks.
    row.variant = variant == CheckVariant::Table ? CheckVariant::Card : variant;
    row.indicator = indicator;
    row.table_first = kNotInTable;
    row.size = size;
    row.color = color;
    return apply_form_field_accessibility(check_control_row(std::move(row), window, app), copy);
}

}  // namespace vemo_ui::components::forms
