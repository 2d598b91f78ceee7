#pragma once

#include <string_view>

namespace vemo_ui::actions {

// One row of the action catalogue: a unit action's full name ("namespace::Name") and the
// documentation the registry keeps for it. Both point into read-only data for the life of the process.
struct ActionEntry {
    std::string_view name;
    std::string_view documentation;
};

}  // namespace vemo_ui::actions
