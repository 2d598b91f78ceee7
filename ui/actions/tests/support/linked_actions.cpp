/*
 * Submits both test actions for registration beside a function returning their count.
 */
#include "ui/actions/tests/support/linked_actions.hpp"

#include "ui/actions/action_registration.hpp"

UI_SUBMIT_ACTION(ui_test_linked::First)
UI_SUBMIT_ACTION(ui_test_linked::Second)

int ui_test_linked::linked_action_count() {
    return 2;
}
