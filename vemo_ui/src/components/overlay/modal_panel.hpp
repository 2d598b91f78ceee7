#pragma once

// The Modal's panel, shared by modal.cpp and modal_panel.cpp: its sections, size, frame and
// accessibility. Private to the overlay module.

#include "ui/elements/div.hpp"
#include "vemo_ui/src/components/overlay/modal.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::overlay::detail {

// The panel ("content") built from the Modal's sections, which it takes out of `modal`. Called
// during the render, inside the Modal's id (the body's scroll handle is kept under it).
ui::Div modal_panel(Modal& modal, const ModalClosers& closers, const theme::Theme& theme, ui::Window& window,
                    ui::App& app);

}  // namespace vemo_ui::components::overlay::detail
