/*
 * Turns a RadioGroup into an element tree and moves its selection from the keyboard. A render
 * settles the look and the current selection, merges the disabled flags, picks the tab stop,
 * builds the rows, then packs focus handles, flags and setter into a RadioKeyHandler for the
 * root's listener. Clicks and keys end in the same setter from use_controllable, whoever owns the
 * value. next_enabled_index does the searching for both the tab stop and the keys. Order matters
 * in render: the rows read the handles and flags before these are moved into the listener.
 */
#include "vemo_ui/src/components/forms/radio_group.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"
#include "vemo_ui/src/components/action/line_height.hpp"
#include "vemo_ui/src/components/forms/component_defaults.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::forms {

namespace {

// Pixels, indexed by the numeric value of CheckSize; radio_row_gap clamps the index to this table.
constexpr std::array<float, 5> kRowGaps = {2, 2, 4, 4, 6};

// `step` counts for IndexMove::Step alone; First and Last carry 0, which next_enabled_index never
// reads for them.
struct Move {
    IndexMove kind;
    int step;
};

// Empty for a key the group does not handle, so the caller leaves the event alone. A vertical
// group ignores left and right, a horizontal one up and down.
std::optional<Move> move_for_key(const std::string& key, bool vertical, bool rtl) {
    if (key == "home" || key == "pageup") {
        return Move{IndexMove::First, 0};
    }
    if (key == "end" || key == "pagedown") {
        return Move{IndexMove::Last, 0};
    }
    if (vertical) {
        if (key == "up") {
            return Move{IndexMove::Step, -1};
        }
        if (key == "down") {
            return Move{IndexMove::Step, 1};
        }
        return std::nullopt;
    }
    // Items run from right to left under rtl, so the left arrow then goes to the next index (+1)
    // instead of the previous one.
    if (key == "left") {
        return Move{IndexMove::Step, rtl ? 1 : -1};
    }
    if (key == "right") {
        return Move{IndexMove::Step, rtl ? -1 : 1};
    }
    return std::nullopt;
}

}  // namespace

float radio_row_gap(CheckSize size) {
    // A value past the table takes the last gap: 7 is clamped to index 4 and gives 6.
    return kRowGaps[std::min<std::size_t>(static_cast<std::size_t>(size), kRowGaps.size() - 1)];
}

// `current` matters for Step only. First and Last scan from their end of the list and return
// before `step` and `loop` are looked at.
std::optional<std::size_t> next_enabled_index(const std::vector<bool>& disabled, std::size_t current,
                                              IndexMove move, int step, bool loop) {
    const std::size_t n = disabled.size();
    switch (move) {
        case IndexMove::First:
            for (std::size_t i = 0; i < n; ++i) {
                if (!disabled[i]) {
                    return i;
                }
            }
            return std::nullopt;
        case IndexMove::Last:
            // The test runs before the decrement, so the body sees n-1 down to 0 and an empty list
            // never enters it, although `i` is unsigned.
            for (std::size_t i = n; i-- > 0;) {
                if (!disabled[i]) {
                    return i;
                }
            }
            return std::nullopt;
        case IndexMove::Step:
            break;
    }
    // An empty list would make the modulo below divide by zero, and a step of 0 would keep the
    // non-looping search on one index forever.
    if (n == 0 || (step != 1 && step != -1)) {
        return std::nullopt;
    }
    // Signed arithmetic lets a step back from item 0 become -1, which ends the bounded search or
    // is wrapped, instead of a huge unsigned index.
    const auto count = static_cast<std::int64_t>(n);
    const auto from = static_cast<std::int64_t>(current);
    if (!loop) {
        for (std::int64_t i = from + step; i >= 0 && i < count; i += step) {
            if (!disabled[static_cast<std::size_t>(i)]) {
                return static_cast<std::size_t>(i);
            }
        }
        return std::nullopt;
    }
    // Visits each other item once, nearest first in the direction of `step`. With 3 items, from 0
    // and step -1, x is -1; -1 % 3 is -1 in C++, so adding 3 before the second modulo gives item
    // 2.
    for (std::int64_t k = 1; k < count; ++k) {
        const std::int64_t x = from + k * step;
        const auto i = static_cast<std::size_t>(((x % count) + count) % count);
        if (!disabled[i]) {
            return i;
        }
    }
    // All the others are disabled, so a full turn ends on the starting item, provided that it is
    // enabled itself. A group of one item comes straight here.
    if (current < n && !disabled[current]) {
        return current;
    }
    return std::nullopt;
}

void radio_group_key_down(const RadioKeyHandler& handler, const ui::KeyDownEvent& event, ui::Window& window,
                          ui::App& app) {
    // The focused item, not the selected one, is the starting point of the move. `focus_handles`
    // and `disabled` must have the same length and order, because an index found in one is used in
    // the other.
    const std::optional<Move> move = move_for_key(event.keystroke.key, handler.vertical, handler.rtl);
    if (!move) {
        return;
    }
    std::optional<std::size_t> focused;
    for (std::size_t i = 0; i < handler.focus_handles.size(); ++i) {
        if (handler.focus_handles[i].is_focused(window)) {
            focused = i;
            break;
        }
    }
    if (!focused) {
        return;
    }
    const std::optional<std::size_t> target =
        next_enabled_index(handler.disabled, *focused, move->kind, move->step, handler.loop);
    if (!target) {
        return;
    }
    // Reached only once a target exists, so a key that moves nothing, such as down on the last
    // item without `loop`, still propagates to the ancestors.
    app.stop_propagation();
    handler.focus_handles[*target].focus(window);
    window.refresh();
    if (handler.set != nullptr && *handler.set) {
        (*handler.set)(controllable::Index(*target), window, app);
    }
}

// Consumes the group: labels, descriptions and icons are moved out of `items`, hence the &&
// qualifier.
ui::AnyElement RadioGroup::render(ui::Window& window, ui::App& app) && {
    const bool invalid = form_field && form_field->invalid();
    // Has to come before the first use of `variant`, `size` and `color` below. The *_set flags
    // tell values chosen through the builders from untouched initial ones.
    apply_check_defaults(resolve_check_defaults<RadioGroup, RadioGroupDefaults>(app), invalid, color_set,
                         variant_set, size_set, color, variant, size);
    std::optional<form_field::FormFieldContext> copy;
    if (form_field) {
        copy = form_field::clone_form_field_context(*form_field);
    }

    // Stays empty without an on_change. The wrapper drops an empty selection, since on_change
    // takes a plain index, and holds its own shared pointer because the group is spent after
    // render.
    controllable::ValueCallback<controllable::Index> handler;
    if (on_change != nullptr && *on_change) {
        handler = controllable::value_callback<controllable::Index>(
            [on_change = on_change](const controllable::Index& index, ui::Window& w, ui::App& a) {
                if (index) {
                    (*on_change)(*index, w, a);
                }
            });
    }
    const controllable::UsedValue<controllable::Index> used =
        controllable::use_controllable<controllable::Index>(
            id, binding, value, controllable::Index(default_value), std::move(handler), window, app);
    const std::size_t count = items.size();
    // An index at or beyond the item count selects nothing.
    std::optional<std::size_t> selected;
    // With 3 items a stored 3 leaves `selected` empty, which also keeps the lookup in
    // `item_disabled` within range.
    if (used.value && *used.value < count) {
        selected = static_cast<std::size_t>(*used.value);
    }

    // Disabling the group disables every item here, so the tab stop, the rows and the key handler
    // need no separate check of the group's flag.
    std::vector<bool> item_disabled(count);
    for (std::size_t i = 0; i < count; ++i) {
        item_disabled[i] = items[i].disabled || disabled;
    }
    std::optional<std::size_t> tab_stop;
    if (selected && !item_disabled[*selected]) {
        tab_stop = selected;
    } else {
        // If item 1 is selected but disabled and item 0 is enabled, the tab stop is 0 while the
        // selection stays on 1. It is empty when all items are disabled.
        tab_stop = next_enabled_index(item_disabled, 0, IndexMove::First, 0, false);
    }

    std::vector<ui::FocusHandle> handles;
    handles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Keyed by group id and item position, so the same position asks for the same key in every
        // render; reordered items do not take their handles along.
        handles.push_back(keyed_focus_handle(
            id, ui::ElementId::named_integer("focus", static_cast<std::int64_t>(i)), window, app));
    }
    // The form is given the handle of the item that Tab would reach; a group with nothing enabled
    // registers none.
    if (copy && copy->form && tab_stop) {
        copy->form->register_focus(copy->key, handles[*tab_stop]);
    }

    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const CheckSizeSpec spec = check_size_spec(size);
    ui::Div list = ui::div().flex();
    if (vertical) {
        list.flex_col();
    } else {
        list.flex_row();
    }
    // Table rows get no gap and never wrap; the other variants wrap only when horizontal.
    if (variant != CheckVariant::Table) {
        list.gap_x(ui::rems(0.5f)).gap_y(ui::px(radio_row_gap(size)));
        if (!vertical) {
            list.flex_wrap();
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        RadioItem& item = items[i];
        CheckControl row;
        row.position_in_set = std::pair<std::uint64_t, std::uint64_t>{i, count};
        row.width = item.width;
        row.focus_handle = handles[i];
        row.id = ui::ElementId(std::to_string(i));
        row.label = std::move(item.label);
        row.description = std::move(item.description);
        row.icon = std::move(item.icon);
        // Captures the setter and the index by value, because the click comes after the locals of
        // render are gone.
        row.on_click = std::make_shared<const std::function<void(ui::Window&, ui::App&)>>(
            [set = used.set, i](ui::Window& w, ui::App& a) { (*set)(controllable::Index(i), w, a); });
        row.radio = true;
        row.disabled = item_disabled[i];
        row.highlight = highlight;
        // An empty optional equals no index, so without a tab stop or a selection these
        // comparisons are false for all rows.
        row.tab_stop = tab_stop == i;
        row.state = selected == i ? CheckState::Checked : CheckState::Unchecked;
        row.variant = variant;
        row.indicator = indicator;
        // In a table 1 marks the first row and 0 the others; the other variants pass kNotInTable.
        row.table_first = variant == CheckVariant::Table ? static_cast<std::uint8_t>(i == 0) : kNotInTable;
        row.table_last = i + 1 == count;
        row.horizontal = !vertical;
        row.size = size;
        row.color = color;
        list.child(check_control(std::move(row), window, app));
    }

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::RadioGroup;
    // An explicit accessible label wins over the visible legend; with neither, the node has no
    // name.
    node.name = accessible_label ? accessible_label : legend;
    ui::Div root = ui::div().id(id).accessibility(std::move(node)).relative().flex().flex_col();
    if (legend) {
        ui::Div heading = ui::div()
                              .flex()
                              .flex_row()
                              .m_b(ui::rems(0.25f))
                              .text_size(ui::px(spec.text))
                              .line_height(ui::LineHeight::pixels(action::line_height_for(spec.text)))
                              .font_weight(ui::FontWeight{500})
                              .text_color(current->text())
                              .child(ui::text(*legend));
        if (required) {
            heading.child(
                ui::div().m_start(ui::rems(0.125f)).text_color(current->error()).child(ui::text("*")));
        }
        root.child(std::move(heading));
    }
    root.child(std::move(list));
    // `handles` and `item_disabled` are moved from here on, so rows and form registration must be
    // finished by now.
    RadioKeyHandler keys{std::move(handles),
                         std::move(item_disabled),
                         used.set,
                         vertical,
                         providers::current_locale(app).direction == providers::TextDirection::Rtl,
                         loop};
    // Sits on the root so that one listener serves all rows. It owns its copy of this render's
    // handles and flags.
    root.on_key_down([keys = std::move(keys)](const ui::KeyDownEvent& event, ui::Window& w, ui::App& a) {
        radio_group_key_down(keys, event, w, a);
    });
    return apply_form_field_accessibility(std::move(root), copy);
}

}  // namespace vemo_ui::components::forms
