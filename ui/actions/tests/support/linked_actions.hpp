#pragma once

#include <string_view>

// Two unit actions whose registrations live in a static library of their own (ui_test_actions), to
// show that registrations survive static linking.
namespace ui_test_linked {

struct First {
    static constexpr std::string_view name = "ui_test_linked::First";
    static constexpr std::string_view documentation = "The first action of the static test library.";
};

struct Second {
    static constexpr std::string_view name = "ui_test_linked::Second";
};

// Defined beside the registrations: calling it links their file into the program.
int linked_action_count();

}  // namespace ui_test_linked
