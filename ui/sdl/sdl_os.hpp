#pragma once

// What SDL2 lacks, one file per operating system (sdl_os_linux.cpp, sdl_os_windows.cpp).

#include <optional>

#include "ui/platform/platform.hpp"

struct SDL_Window;

namespace ui::sdl_os {

// The desktop's light or dark preference; none when the system does not say.
std::optional<Appearance> system_appearance();
// Whether the user asked for less motion; none when the system does not say.
std::optional<bool> system_reduced_motion();
// Rounded corners for a client-drawn window (Windows 11); nothing elsewhere.
void apply_corner_preference(SDL_Window* window);
// A system move or resize following the pointer from the current press; false when the system
// has no such call (the hit test then serves drags).
bool start_system_move(SDL_Window* window);
bool start_system_resize(SDL_Window* window, ResizeEdge edge);
// The window's system menu at a point of the window (device pixels).
void show_window_menu(SDL_Window* window, int x, int y);
// Shows the folder chooser and waits for the answer: call it on a thread of its own.
PathPromptAnswer pick_folder(const PathPromptOptions& options);

}  // namespace ui::sdl_os
