#pragma once

// The framework's two built-in actions, registered before every other action type.
//
//   ui::NoAction  bound to a keystroke, it disables the bindings of that keystroke that rank below
//                 it (it is never dispatched)
//   ui::Unbind    names another action; bound to a keystroke, it disables the bindings of that
//                 keystroke to the named action that rank below it (it is never dispatched)
//
// The keymap recognises both by their identities when bindings are added.

#include <string>
#include <string_view>

#include "ui/actions/action.hpp"

namespace ui {

struct NoAction {
    static constexpr std::string_view name = "ui::NoAction";
    static constexpr std::string_view documentation =
        "Does nothing; bound to a keystroke, it turns off the bindings of that keystroke that rank below it.";
};

class Unbind final : public Action {
  public:
    static constexpr std::string_view kName = "ui::Unbind";
    static constexpr std::string_view kDocumentation =
        "Turns off the bindings of its keystroke to the action it names that rank below it.";

    explicit Unbind(std::string action_name) : action_name_(std::move(action_name)) {}

    ActionTypeId type_id() const override { return action_type_id<Unbind>; }
    BoxedAction clone_boxed() const override;
    bool equals(const Action& other) const override;
    std::string_view name() const override { return kName; }

    // The action whose bindings it turns off.
    const std::string& action_name() const { return action_name_; }

  private:
    std::string action_name_;
};

BoxedAction unbind_action(std::string_view action_name);

namespace detail {
// Referred to by the App, so that the built-in registrations are linked into every program.
void link_builtin_actions();
}  // namespace detail

}  // namespace ui
