// Must not compile: a default binding that names an action the catalogue lacks.
#include "vemo_ui/src/actions/default_binding.hpp"

namespace {
constexpr vemo_ui::actions::DefaultBinding typo{"tab", "vemo_focus::FocusNxet"};
}

int main() {
    return static_cast<int>(typo.action.row());
}
