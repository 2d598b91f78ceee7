#pragma once

// What SDL2 lacks, one file per operating system (sdl_os_linux.cpp, sdl_os_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/platform/platform.hpp"

struct SDL_Window;

namespace ui::sdl_os {

// The desktop's settings the window follows; each none when the system does not say.
struct DesktopPreferences {
    std::optional<Appearance> appearance;  // light or dark
    std::optional<bool> reduced_motion;    // whether the user asked for less motion
};
// Asks the system once. Linux runs a helper program for it, so any thread may ask (the platform
// asks on one of its own while SDL starts).
DesktopPreferences desktop_preferences();
#ifndef _WIN32
// The preferences in what `gsettings list-recursively org.gnome.desktop.interface` printed.
DesktopPreferences preferences_from_gsettings(std::string_view listing);
#endif
// Why no window could be seen, when SDL is left to choose its video driver (none named by the caller
// or by SDL_VIDEODRIVER) and the session names no display: on Linux, neither DISPLAY nor
// WAYLAND_DISPLAY is set (SDL would then settle on a driver that shows nobody anything). None when a
// display may be there, and always on Windows.
std::optional<std::string> missing_display(std::string_view requested_driver);
// The desktop's corner rounding for the window (Windows 11; a refusal is ignored); nothing elsewhere.
void set_corner_preference(SDL_Window* window, CornerPreference preference);
// The compositor's timing for the desktop (Windows); none elsewhere.
std::optional<CompositionTiming> composition_timing();
// The system's build number (Windows); none elsewhere.
std::optional<std::uint32_t> os_build_number();
// Compacts the process heap (Windows); nothing elsewhere. Any thread.
void compact_heap();
// A system move or resize following the pointer from the current press; false when the system
// has no such call (the hit test then serves drags).
bool start_system_move(SDL_Window* window);
bool start_system_resize(SDL_Window* window, ResizeEdge edge);
// The window's system menu at a point of the window (device pixels).
void show_window_menu(SDL_Window* window, int x, int y);
// The test seam: the script the UI_TEST_SCRIPT variable names, if it is set and not empty.
std::optional<std::filesystem::path> test_script_path();
// The whole of a regular file (no device, pipe or folder), up to `limit` bytes.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit);
// Writes a new file: never replaces one and never follows a link (or, on Windows, a reparse point)
// at the path; a file it began is removed when writing fails.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes);
// Shows the folder chooser and waits for the answer: call it on a thread of its own.
PathPromptAnswer pick_folder(const PathPromptOptions& options);
// The system's accessibility bridge for one window (Windows: UI Automation, ui/sdl/uia_bridge.hpp);
// none elsewhere. It goes before the window does.
class AccessibilityBridge {
  public:
    virtual ~AccessibilityBridge() = default;
    // After each frame drawn. UI thread.
    virtual void frame_drawn() = 0;
};
std::unique_ptr<AccessibilityBridge> accessibility_bridge(SDL_Window* window,
                                                          const PlatformWindow& platform_window,
                                                          PlatformWindowEvents& events, Clock& clock);
#ifdef _WIN32
// UTF-8 as the system's UTF-16.
std::wstring widen(std::string_view text);
#endif
// Whether the process has a standard error it can write to: a Windows GUI program started by a
// double-click has none (no console, file or pipe).
bool has_standard_error();

}  // namespace ui::sdl_os
