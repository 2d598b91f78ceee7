// A program that refers to nothing of the action module but one registration step, as library
// initialisation does, still has every catalogue registration on the start-up list: the static
// library's registrations are not left behind by the linker.

#include "vemo_ui/src/actions/default_keymap.hpp"

#include "ui/actions/action_registration.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(ActionModuleLinking, OneRegistrationStepBringsEveryRegistrationAlong) {
    void (*volatile step)(ui::App&) = &vemo_ui::actions::register_focus_bindings;
    ASSERT_NE(step, nullptr);
    std::size_t count = 0;
    for (const ui::ActionRegistrationNode* node = ui::action_registration_list.load(); node != nullptr;
         node = node->next) {
        ++count;
    }
    EXPECT_EQ(count, 192u) << "the library's 190 and the framework's 2";
}

}  // namespace
