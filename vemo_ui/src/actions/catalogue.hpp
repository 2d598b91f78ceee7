#pragma once

// The library's action catalogue: 190 unit actions in eight namespaces, kept as constant tables (one
// per namespace group, under catalogue_data/) and joined here in registration order. Every row gets a
// C++ type of its own, `CatalogueAction<row>`; constant data names an action through `ActionRef`, so
// a name that the catalogue lacks does not compile.

#include "vemo_ui/src/actions/action_entry.hpp"
#include "vemo_ui/src/actions/catalogue_data/code_editor.hpp"
#include "vemo_ui/src/actions/catalogue_data/dock.hpp"
#include "vemo_ui/src/actions/catalogue_data/flow_file_explorer_palette.hpp"
#include "vemo_ui/src/actions/catalogue_data/text_input_markdown_focus.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace vemo_ui::actions {

namespace detail {

template <std::size_t... Sizes>
consteval auto join_tables(const ActionEntry (&... tables)[Sizes]) {
    std::array<ActionEntry, (Sizes + ...)> all{};
    std::size_t at = 0;
    ((std::copy(std::begin(tables), std::end(tables), all.begin() + static_cast<std::ptrdiff_t>(at)),
      at += Sizes),
     ...);
    return all;
}

// Deliberately not constexpr: a compile-time name lookup that reaches it fails with its name.
void action_name_is_not_in_the_catalogue();

}  // namespace detail

// Every action of the library, in the order its registrations are pushed at start-up.
inline constexpr auto catalogue = detail::join_tables(
    code_editor_actions, dock_actions, text_input_markdown_focus_actions, flow_file_explorer_palette_actions);

inline constexpr std::size_t action_count = catalogue.size();
static_assert(action_count == 190);

// The row of the action called `name`, at compile time only.
consteval std::size_t action_index(std::string_view name) {
    for (std::size_t row = 0; row < catalogue.size(); ++row) {
        if (catalogue[row].name == name) {
            return row;
        }
    }
    detail::action_name_is_not_in_the_catalogue();
    return catalogue.size();
}

namespace detail {
consteval bool names_are_distinct() {
    for (std::size_t row = 0; row < catalogue.size(); ++row) {
        if (action_index(catalogue[row].name) != row) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::names_are_distinct(), "an action name is in the catalogue twice");

// An action of the catalogue named in constant data ("vemo_focus::FocusNext"). The name is looked up
// when the data is compiled; an unknown one is a compile error.
class ActionRef {
  public:
    template <std::size_t Size>
    consteval ActionRef(const char (&name)[Size])  // implicit: tables name actions by their bare text
        : row_(static_cast<std::uint16_t>(action_index(std::string_view(name, Size - 1)))) {}

    constexpr std::size_t row() const { return row_; }
    constexpr std::string_view name() const { return catalogue[row_].name; }
    constexpr bool operator==(const ActionRef&) const = default;

  private:
    std::uint16_t row_;
};

// The unit action type of one catalogue row. It carries no data; its row gives it its name and its
// documentation, and types of two rows are never the same type.
template <std::size_t Row>
struct CatalogueAction {
    static_assert(Row < action_count, "no such catalogue row");
    static constexpr std::size_t row = Row;
    static constexpr std::string_view name = catalogue[Row].name;
    static constexpr std::string_view documentation = catalogue[Row].documentation;
};

}  // namespace vemo_ui::actions

// The two actions that this program handles itself (a focus-trapping modal answers them).
namespace vemo_focus {
using FocusNext = vemo_ui::actions::CatalogueAction<vemo_ui::actions::action_index("vemo_focus::FocusNext")>;
using FocusPrevious =
    vemo_ui::actions::CatalogueAction<vemo_ui::actions::action_index("vemo_focus::FocusPrevious")>;
}  // namespace vemo_focus
