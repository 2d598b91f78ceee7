#pragma once

// The screens that follow a job: Working (the heading, the bar with its step label and percentage,
// and for an install the four step rows with the current one pulsing), Done (what the install left
// behind and "Open", or what the uninstall removed) and Failed (the error in an alert and "Try
// again"). Each gives the content elements and footer buttons that the frame (setup_view.cpp)
// lays out.

#include <cstdint>
#include <string>

#include "src/setup/setup.hpp"
#include "src/setup/window/ready_screen.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::view {

// The bar's value and the percentage's number: the progress in hundredths, rounded half away from
// zero.
float shown_percentage(float progress);
// "42%".
std::string percentage_label(float percentage);
// The label under the bar for a step byte: the install's four steps, "Removing files" for none.
const char* step_label(std::uint8_t step);

ScreenParts working_screen(const Setup& setup, const vemo_ui::theme::Theme& theme);
ScreenParts done_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle,
                        const vemo_ui::theme::Theme& theme);
ScreenParts failed_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle,
                          const vemo_ui::theme::Theme& theme);

}  // namespace kavrel::setup::view
