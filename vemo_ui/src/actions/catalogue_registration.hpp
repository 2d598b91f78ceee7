#pragma once

// The catalogue's actions as the framework handles them. The type of every row,
// `CatalogueAction<row>`, is one of the framework's unit actions: its identity is
// `ui::action_type_id` of that type, its operation table that of `ui::UnitAction`, and boxing it
// allocates nothing. All 190 are pushed onto the framework's start-up list before `main`, in
// catalogue order, right after the framework's own two.
//
// The registrations are submitted from the same source file that defines the functions below, so
// any program that builds one of the catalogue's bindings or actions also links every registration.

#include "vemo_ui/src/actions/catalogue.hpp"

#include "ui/actions/action.hpp"
#include "ui/actions/action_registration.hpp"
#include "ui/actions/key_binding.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace vemo_ui::actions {

static_assert(ui::UnitActionType<CatalogueAction<0>>);
static_assert(ui::UnitActionType<vemo_focus::FocusNext>);

// The start-up priority of the catalogue's registrations. The framework pushes its own at 101;
// whatever registers without a priority (the router's actions) is pushed after these.
inline constexpr int catalogue_registration_priority = 102;

// The unit action of catalogue row `row`.
ui::BoxedAction boxed_catalogue_action(std::size_t row);

// The framework's default-binding constructor fixed to the action type of catalogue row `row`.
using DefaultBindingConstructor = ui::KeyBinding (*)(std::string_view keystrokes,
                                                     std::optional<std::string_view> context);
DefaultBindingConstructor default_binding_constructor(std::size_t row);

// The start-up registration node of catalogue row `row`.
const ui::ActionRegistrationNode& catalogue_registration_node(std::size_t row);

}  // namespace vemo_ui::actions
