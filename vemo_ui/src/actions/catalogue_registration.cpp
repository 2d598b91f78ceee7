/*
 * Maps a catalogue row number known only at run time to objects and functions that exist once per
 * action type. Expanding one index sequence over a template fills each table, so slot 5 of all
 * three belongs to CatalogueAction<5>. The accessors check the row, then index. Separately, a
 * static object submits the registrations during start-up.
 */
#include "vemo_ui/src/actions/catalogue_registration.hpp"

#include "ui/core/contract.hpp"

#include <array>
#include <string>
#include <utility>

namespace vemo_ui::actions {
namespace {

// Per-row tables, generated from the catalogue; every entry is a constant.
template <std::size_t... Rows>
constexpr std::array<const ui::Action*, action_count> action_objects(std::index_sequence<Rows...>) {
    return {&ui::unit_action_object<CatalogueAction<Rows>>...};
}

template <std::size_t... Rows>
constexpr std::array<DefaultBindingConstructor, action_count> binding_constructors(
    std::index_sequence<Rows...>) {
    return {&ui::new_default_binding<CatalogueAction<Rows>>...};
}

template <std::size_t... Rows>
constexpr std::array<const ui::ActionRegistrationNode*, action_count> registration_nodes(
    std::index_sequence<Rows...>) {
    return {&ui::action_registration_node<CatalogueAction<Rows>>...};
}

constexpr auto rows = std::make_index_sequence<action_count>{};
constexpr auto objects = action_objects(rows);
constexpr auto constructors = binding_constructors(rows);
constexpr auto nodes = registration_nodes(rows);

// The row is unsigned, so this one comparison also stops a negative number a caller converted: -1
// arrives as the largest size_t.
void expect_row(std::size_t row) {
    ui::expect(row < action_count, "there is no catalogue row " + std::to_string(row));
}

// Each row's own submit step, in catalogue order: the comma fold runs them left to right.
template <std::size_t... Rows>
void submit_catalogue(std::index_sequence<Rows...>) {
    (ui::submit_action_registration<CatalogueAction<Rows>>(), ...);
}

struct CatalogueSubmitter {
    CatalogueSubmitter() { submit_catalogue(rows); }
};
// Construction order between source files is otherwise unspecified. The priority fixes it, and
// lower numbers are constructed first.
const CatalogueSubmitter catalogue_submitter __attribute__((init_priority(catalogue_registration_priority)));

}  // namespace

ui::BoxedAction boxed_catalogue_action(std::size_t row) {
    expect_row(row);
    return ui::BoxedAction::immortal(*objects[row]);
}

DefaultBindingConstructor default_binding_constructor(std::size_t row) {
    expect_row(row);
    return constructors[row];
}

const ui::ActionRegistrationNode& catalogue_registration_node(std::size_t row) {
    expect_row(row);
    return *nodes[row];
}

}  // namespace vemo_ui::actions
