#pragma once

// The Ready screen, the one the window opens on, in its four forms by mode: the install choices,
// the uninstall confirmation, the notice for a setup file that can't be used and the one for a
// program without a bundle. Each form gives the content elements and the footer buttons that the
// frame (setup_view.cpp) lays out; its controls call the Setup's handlers.

#include <cstdint>
#include <vector>

#include "src/setup/setup.hpp"
#include "ui/elements/element.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::view {

// What a screen puts into the frame.
struct ScreenParts {
    std::vector<ui::AnyElement> content;
    std::vector<ui::AnyElement> footer;
};

// What an install in Install mode does, decided from the registered version on every render.
enum class InstallKind : std::uint8_t {
    Install = 0,    // nothing registered
    Update = 1,     // registered with another version text (any other: no ordering)
    Reinstall = 2,  // registered with the same version text
};
InstallKind install_kind(const Setup& setup);

// Whether the main button must show that Windows will ask for an administrator: an install for
// everyone, or an uninstall of an installation made for everyone, by a user who is not one.
bool elevation_needed(const Setup& setup);

// The width the content area gives its elements, in pixels (the window less its side paddings).
inline constexpr float kContentWidth = 640 - 2 * 32;

ScreenParts ready_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle,
                         const vemo_ui::theme::Theme& theme);

}  // namespace kavrel::setup::view
