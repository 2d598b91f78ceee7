#pragma once

// check_control: one selectable row, an indicator (a square check box or a round radio button)
// beside a label and an optional description, with keyboard focus, a click handler and an
// accessibility node. Shared by the Checkbox (one row) and the RadioGroup (one row per item). It
// keeps nothing between frames.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/elements/div.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/input/focus.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"
#include "vemo_ui/src/components/form_field/form_field.hpp"
#include "vemo_ui/src/components/forms/check_state.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::forms {

using action::ColorRole;

enum class CheckSize : std::uint8_t { ExtraSmall = 0, Small = 1, Medium = 2, Large = 3, ExtraLarge = 4 };

// A row of the size table, in pixels.
struct CheckSizeSpec {
    float box;
    float icon;  // the icon in the box, and a card's padding
    float dot;   // a radio button's dot
    float text;
    float row;  // the indicator's row height
};
CheckSizeSpec check_size_spec(CheckSize size);

enum class CheckVariant : std::uint8_t {
    List = 0,   // a bare row
    Card = 1,   // inside a bordered, padded, rounded box
    Table = 2,  // bordered boxes joined into one block (radio groups; a checkbox draws it as Card)
};

enum class IndicatorPosition : std::uint8_t {
    Start = 0,
    End = 1,
    Hidden = 2,  // no indicator: the row is a centred tile
};

// Runs on activation (a click, or Enter or Space on the focused row).
using RowCallback = std::shared_ptr<const std::function<void(ui::Window&, ui::App&)>>;

inline constexpr std::uint8_t kNotInTable = 2;

struct CheckControl {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> position_in_set;  // (index, set size)
    std::optional<float> width;
    ui::FocusHandle focus_handle;
    ui::ElementId id;
    std::string label;
    std::string indeterminate_icon;
    std::optional<std::string> accessible_label;
    std::optional<std::string> description;
    std::optional<std::string> icon;
    RowCallback on_click;
    bool radio = false;
    bool required = false;
    bool disabled = false;
    bool highlight = false;
    bool tab_stop = true;
    CheckState state = CheckState::Unchecked;
    CheckVariant variant = CheckVariant::List;
    IndicatorPosition indicator = IndicatorPosition::Start;
    std::uint8_t table_first = kNotInTable;  // 0 or 1 inside a table
    bool table_last = false;
    bool horizontal = false;
    CheckSize size = CheckSize::Medium;
    ColorRole color = ColorRole::Primary;
};

ui::AnyElement check_control(CheckControl options, ui::Window& window, ui::App& app);

// A focus handle kept in an entity under the child `key` of `owner` in the current element: made
// the first time, the same handle afterwards.
ui::FocusHandle keyed_focus_handle(const ui::ElementId& owner, const ui::ElementId& key, ui::Window& window,
                                   ui::App& app);

// The form field's invalid and required flags and its message on the element's accessibility
// node; the element unchanged without a context.
ui::Div apply_form_field_accessibility(ui::Div element,
                                       const std::optional<form_field::FormFieldContext>& context);

// The row's root is a div, so that the Checkbox can add the form field's accessibility to it.
ui::Div check_control_row(CheckControl options, ui::Window& window, ui::App& app);

}  // namespace vemo_ui::components::forms
