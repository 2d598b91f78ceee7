#pragma once

// ui::Platform: the framework's one seam to the desktop. The core includes no system header; each
// implementation (HeadlessPlatform for tests, the SDL platform for real windows) lives in a folder
// of its own and opens with a checklist of what it implements, fakes or lacks. A service that a
// platform lacks answers with an explicit Unsupported error, which the caller handles.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/accessibility/accessibility.hpp"
#include "ui/core/geometry.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/input/input_event.hpp"
#include "ui/runtime/http_client.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/scene/scene.hpp"
#include "ui/style/cursor.hpp"
#include "ui/tasks/clock.hpp"
#include "ui/tasks/oneshot.hpp"
#include "ui/text/text_system.hpp"
#include "ui/window/window_options.hpp"

namespace ui {

struct PlatformError {
    enum class Kind : std::uint8_t { Unsupported, Failed };
    Kind kind = Kind::Failed;
    std::string message;
    bool operator==(const PlatformError&) const = default;
};

struct DisplayId {
    std::uint32_t value = 0;
    bool operator==(const DisplayId&) const = default;
};

struct Display {
    DisplayId id;
    Bounds bounds;          // in the desktop's logical coordinates
    Bounds visible_bounds;  // without task bars and docks
    float scale_factor = 1;
    bool operator==(const Display&) const = default;
};

// A request for the system's file or folder chooser.
struct PathPromptOptions {
    bool files = false;
    bool directories = true;
    bool multiple = false;
    std::optional<std::string> prompt;  // the text of the accepting button
    // The window the chooser belongs to and blocks while it is open; none: a chooser of its own.
    NativeWindowHandle owner{};
};

// The chooser's answer: the chosen paths, nothing when the user cancelled, or an error.
using PathPromptAnswer = std::expected<std::optional<std::vector<std::filesystem::path>>, PlatformError>;

// The window buttons a desktop shows, three slots on each side, for title bars that imitate it.
struct WindowButtonLayout {
    enum class Button : std::uint8_t { Minimize, Maximize, Close };
    std::optional<Button> left[3];
    std::optional<Button> right[3];
};

// The compositor's clock (Windows): the performance counter now and its ticks a second, the
// display's refresh period and the last vertical blank, both in counter ticks.
struct CompositionTiming {
    std::uint64_t counter = 0;
    std::uint64_t frequency = 0;
    std::uint64_t refresh_period = 0;
    std::uint64_t vblank = 0;
    bool operator==(const CompositionTiming&) const = default;
};

// How the desktop rounds a window's corners (Windows 11); the values are the system's own.
enum class CornerPreference : std::uint32_t { Default = 0, DoNotRound = 1, Round = 2, RoundSmall = 3 };

// What the App does for the platform's run loop. Implemented by ui::App.
class PlatformHandler {
  public:
    // The run loop has started: open the first windows.
    virtual void on_launch() = 0;
    // Foreground work was queued (after wake()): run it. UI thread.
    virtual void on_wake() = 0;
    // Test platforms: run foreground work and wait for the background pool until nothing is left
    // to do without outside help (input, time, a frame). UI thread.
    virtual void run_until_parked() = 0;

  protected:
    ~PlatformHandler() = default;
};

// What a platform window tells the framework. Implemented by ui::Window; all calls on the UI thread.
class PlatformWindowEvents {
  public:
    // Time to draw a frame (one was requested, or the system wants one).
    virtual void on_frame() = 0;
    virtual void on_active_changed(bool active) = 0;
    virtual void on_hidden_or_minimized_changed(bool hidden_or_minimized) = 0;
    // Moved, resized, maximised or restored, or moved to a display with another scale factor.
    virtual void on_bounds_changed() = 0;
    virtual void on_appearance_changed() = 0;
    // The user asked to close the window (its close button, the system menu).
    virtual void on_close_requested() = 0;
    // Mouse, wheel and keyboard input. True when an element handled it (the platform then skips its
    // own default, such as the system menu on Alt).
    virtual bool on_input(const PlatformInput& input) = 0;
    // For the platform's hit test of a client-drawn frame: the window-control area at `position`
    // (logical pixels) as the last frame's elements marked it, if any.
    virtual std::optional<WindowControlArea> window_control_area_at(Point position) const = 0;
    // For a platform's test seam (input aimed at elements, dumps): where the last frame drew the
    // element whose global id ends with `id`, and that frame's accessibility tree. Events without
    // elements answer none and an empty tree.
    virtual std::optional<Bounds> element_bounds(const ElementId& id) const;
    // Every element of the last frame whose global id ends with `id`, one entry each, so that the
    // seam can refuse an id that names more than one.
    virtual std::vector<Bounds> all_element_bounds(const ElementId& id) const;
    virtual const AccessibilityTree& accessibility_tree() const;
    // For an assistive-technology bridge: moves the focus to the last frame's tab stop with the
    // focus id (an AccessibilityNode's tab_stop); false when the frame has none.
    virtual bool focus_tab_stop(std::uint64_t focus);

  protected:
    ~PlatformWindowEvents() = default;
};

// One native window. Destroying it closes the window.
class PlatformWindow {
  public:
    virtual ~PlatformWindow() = default;

    // --- State --------------------------------------------------------------------------------
    virtual Bounds bounds() const = 0;  // outer bounds in desktop coordinates
    virtual Size viewport_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual bool is_active() const = 0;
    virtual bool is_hidden_or_minimized() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual Appearance appearance() const = 0;
    virtual Edges safe_area_insets() const = 0;
    virtual LayoutDirection layout_direction() const = 0;
    virtual Decorations decorations() const = 0;
    virtual WindowControls window_controls() const = 0;
    virtual NativeWindowHandle native_handle() const = 0;

    // --- Operations ---------------------------------------------------------------------------
    virtual void set_title(std::string_view title) = 0;
    virtual void activate() = 0;
    virtual void minimize() = 0;
    // Maximises, or restores a maximised window.
    virtual void zoom() = 0;
    // A system move that follows the pointer from the current press.
    virtual void start_move() = 0;
    virtual void start_resize(ResizeEdge edge) = 0;
    virtual void show_window_menu(Point position) = 0;
    // What the desktop does on a double click on a title bar.
    virtual void titlebar_double_click() = 0;
    virtual void set_icon(std::shared_ptr<const RenderImage> icon) = 0;
    virtual void set_client_inset(float inset) = 0;
    virtual void set_background(WindowBackground background) = 0;
    virtual void set_input_region(InputRegion region) = 0;
    // Windows: the desktop's corner rounding, written to the window each call (a refusal is
    // ignored); nothing elsewhere.
    virtual void set_corner_preference(CornerPreference preference) = 0;
    // Asks for on_frame() soon.
    virtual void request_frame() = 0;
    // Shows a frame: called from on_frame() with the scene the framework painted. The scene is
    // valid only during the call.
    virtual void draw(const Scene& scene) = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // --- Run loop -----------------------------------------------------------------------------
    // Called once by the App that owns the platform.
    virtual void attach(PlatformHandler& handler) = 0;
    // Calls on_launch() and serves events until quit(). UI thread.
    virtual void run() = 0;
    virtual void quit() = 0;
    // Any thread: foreground work is waiting; make the run loop call on_wake() soon.
    virtual void wake() = 0;
    virtual Clock& clock() = 0;

    // --- Application --------------------------------------------------------------------------
    // Brings the application to the front, also when another program is active if asked.
    virtual void activate(bool ignoring_other_apps) = 0;

    // --- Displays -----------------------------------------------------------------------------
    virtual std::vector<Display> displays() const = 0;
    virtual std::optional<Display> primary_display() const = 0;

    // --- Windows ------------------------------------------------------------------------------
    // Opens a window with the options and its bounds (already placed); it reports to `events`.
    virtual std::expected<std::unique_ptr<PlatformWindow>, PlatformError> open_window(
        WindowId id, const WindowOptions& options, Bounds bounds, PlatformWindowEvents& events) = 0;
    virtual std::optional<WindowButtonLayout> window_button_layout() const = 0;

    // --- System preferences -------------------------------------------------------------------
    virtual Appearance appearance() const = 0;
    // The system's animation preference; the App's reduced-motion flag is separate (see App).
    virtual bool prefers_reduced_motion() const = 0;

    // --- Services -----------------------------------------------------------------------------
    virtual std::expected<void, PlatformError> open_url(std::string_view url) = 0;
    // Shows the chooser; the answer arrives later through the receiver.
    virtual OneshotReceiver<PathPromptAnswer> prompt_for_paths(const PathPromptOptions& options) = 0;
    virtual void set_cursor_style(CursorStyle style) = 0;
    virtual void write_to_clipboard(std::string text) = 0;
    virtual std::optional<std::string> read_from_clipboard() = 0;
    // The font stack every window's text is laid out with. Lives as long as the platform.
    virtual TextSystem& text_system() = 0;
    // Windows: the compositor's timing; none elsewhere or when the compositor does not answer.
    virtual std::optional<CompositionTiming> composition_timing() const = 0;
    // Windows: the system's build number; none elsewhere.
    virtual std::optional<std::uint32_t> os_build_number() const = 0;
    // Windows: gives the process heap's free pages back to the system; nothing elsewhere. Any
    // thread.
    virtual void compact_heap() = 0;

    // The HTTP client hook; none until an application installs one.
    const std::shared_ptr<HttpClient>& http_client() const { return http_client_; }
    void set_http_client(std::shared_ptr<HttpClient> client) { http_client_ = std::move(client); }

  private:
    std::shared_ptr<HttpClient> http_client_;
};

}  // namespace ui
