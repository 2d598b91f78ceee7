#pragma once

// How a window is asked for, and the small vocabularies of window state.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/core/geometry.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

// Windows are named by a number that is never reused within one App.
struct WindowId {
    std::uint64_t value = 0;
    constexpr bool operator==(const WindowId&) const = default;
};

struct WindowIdHash {
    std::size_t operator()(WindowId id) const { return std::hash<std::uint64_t>{}(id.value); }
};

// Where a new window goes.
struct WindowBounds {
    enum class Placement : std::uint8_t { At, CenteredOnPrimaryDisplay };
    Placement placement = Placement::CenteredOnPrimaryDisplay;
    Bounds bounds{{0, 0}, {1024, 700}};  // for At; for centring only the size counts

    static constexpr WindowBounds at(Bounds bounds) { return {Placement::At, bounds}; }
    // Centred on the primary display; at the origin when the platform reports none.
    static constexpr WindowBounds centered(Size size) {
        return {Placement::CenteredOnPrimaryDisplay, {{0, 0}, size}};
    }
    constexpr bool operator==(const WindowBounds&) const = default;
};

struct TitlebarOptions {
    std::optional<std::string> title;
    // The window draws its own title bar over the top of its content (the system's stays invisible).
    bool appears_transparent = false;
    bool operator==(const TitlebarOptions&) const = default;
};

enum class WindowKind : std::uint8_t {
    Normal,  // an ordinary top-level application window with a taskbar button
    PopUp,   // a window above the others, without a taskbar button
};

// Who draws the frame around the window.
enum class WindowDecorations : std::uint8_t { Server, Client };

// The window's background material, as the platform can show it.
enum class WindowBackground : std::uint8_t { Opaque, Transparent, Blurred, Mica, MicaAlt };

// Which parts of the window take pointer input.
enum class InputRegion : std::uint8_t { Window, Empty, Hitboxes };

enum class Appearance : std::uint8_t { Light, Dark };

enum class LayoutDirection : std::uint8_t { LeftToRight, RightToLeft };

enum class ResizeEdge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };

struct WindowOptions {
    WindowBounds bounds;
    // None: no title bar at all.
    std::optional<TitlebarOptions> titlebar = TitlebarOptions{};
    WindowKind kind = WindowKind::Normal;
    bool focus = true;  // take the input focus when opened
    bool show = true;   // visible when opened
    bool is_movable = true;
    bool is_minimizable = true;
    bool is_resizable = true;
    std::optional<Size> min_size;
    // While the window is not active, draw it at most once per this interval; none: no limit.
    std::optional<Duration> inactive_frame_interval;
    WindowDecorations decorations = WindowDecorations::Server;
    WindowBackground background = WindowBackground::Opaque;
};

// What the platform says about the frame around a window: drawn by the system, or by the client
// with the edges that touch a screen edge or a neighbouring window ("tiled").
struct Decorations {
    struct Tiling {
        bool top = false;
        bool left = false;
        bool right = false;
        bool bottom = false;
        bool operator==(const Tiling&) const = default;
    };
    WindowDecorations kind = WindowDecorations::Server;
    Tiling tiling;
    bool operator==(const Decorations&) const = default;
};

// Which window controls the platform offers.
struct WindowControls {
    bool fullscreen = true;
    bool maximize = true;
    bool minimize = true;
    bool window_menu = false;  // the system menu of the window
    bool operator==(const WindowControls&) const = default;
};

// The native window behind a platform window, for the few calls that need it.
struct NativeWindowHandle {
    enum class Kind : std::uint8_t { None, Win32, X11, Wayland };
    Kind kind = Kind::None;
    std::uintptr_t value = 0;
};

}  // namespace ui
