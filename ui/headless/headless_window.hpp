#pragma once

// A window of the HeadlessPlatform: state that tests set, and a record of every operation the
// framework asked of it. Operations that change state (activate, minimise, zoom) change it as a
// desktop would and report the change back, so the framework's reaction can be tested.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/platform/platform.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

class HeadlessPlatform;

// One operation asked of a window, as recorded.
struct WindowOperation {
    enum class Kind : std::uint8_t {
        SetTitle,
        Activate,
        Minimize,
        Zoom,
        StartMove,
        StartResize,
        ShowWindowMenu,
        TitlebarDoubleClick,
        SetIcon,
        SetClientInset,
        SetBackground,
        SetInputRegion,
        SetCornerPreference,
    };
    Kind kind = Kind::SetTitle;
    std::string text{};                 // SetTitle
    ResizeEdge edge = ResizeEdge::Top;  // StartResize
    Point position{};                   // ShowWindowMenu
    float value = 0;                    // SetClientInset
    std::uint64_t image_id = 0;         // SetIcon (0: none)
    WindowBackground background = WindowBackground::Opaque;
    InputRegion region = InputRegion::Window;
    CornerPreference corner = CornerPreference::Default;  // SetCornerPreference

    bool operator==(const WindowOperation&) const = default;
};

class HeadlessWindow final : public PlatformWindow {
  public:
    HeadlessWindow(HeadlessPlatform& platform, WindowId id, const WindowOptions& options, Bounds bounds,
                   float scale_factor, Appearance appearance, PlatformWindowEvents& events);
    ~HeadlessWindow() override;

    WindowId id() const { return id_; }
    const WindowOptions& options() const { return options_; }
    const std::vector<WindowOperation>& operations() const { return operations_; }
    void clear_operations() { operations_.clear(); }
    const std::string& title() const { return title_; }
    const std::shared_ptr<const RenderImage>& icon() const { return icon_; }
    bool frame_requested() const { return frame_requested_; }

    // --- Driving it, as the desktop or the user would ------------------------------------------
    // Draws a frame if one was requested (or always, when forced). True when on_frame ran.
    bool draw_frame(bool force = false);
    void set_active(bool active);
    void set_hidden(bool hidden);
    void set_bounds(Bounds bounds);
    void set_scale_factor(float scale_factor);
    void set_maximized(bool maximized);
    // Full screen as the desktop shows it; only what the window reports changes.
    void set_fullscreen(bool fullscreen) { fullscreen_ = fullscreen; }
    void set_appearance(Appearance appearance);
    void set_safe_area_insets(Edges insets) { safe_area_ = insets; }
    void set_layout_direction(LayoutDirection direction) { layout_direction_ = direction; }
    void set_decorations(Decorations decorations) { decorations_ = decorations; }
    void set_window_controls(WindowControls controls) { controls_ = controls; }
    // The user clicks the close button.
    void request_close();

    // --- Input, by window coordinates (logical pixels) ------------------------------------------
    // Each call delivers the events at once, as the platform would, and answers whether an element
    // handled the last of them. Modifiers held for the mouse come from the last key events.
    bool mouse_move(Point position);
    bool mouse_down(Point position, MouseButton button = MouseButton::Left);
    bool mouse_up(Point position, MouseButton button = MouseButton::Left);
    // Press and release at `position` (after moving there).
    bool click(Point position, MouseButton button = MouseButton::Left);
    bool mouse_exit();
    bool scroll(Point position, ScrollDelta delta);
    // One chord ("ctrl-shift-tab", "enter") pressed; `key_char` as a US layout would produce it.
    bool key_down(std::string_view chord, bool is_held = false);
    bool key_up(std::string_view chord);
    // Each chord of a space-separated list pressed and released in turn ("secondary-k m").
    bool keystrokes(std::string_view chords);
    bool type_text(std::string_view text);
    bool input(const PlatformInput& event) { return events_.on_input(event); }
    const Modifiers& modifiers() const { return modifiers_; }
    std::optional<WindowControlArea> window_control_area_at(Point position) const {
        return events_.window_control_area_at(position);
    }

    // --- Frames ---------------------------------------------------------------------------------
    // The scene of the last frame drawn (a copy), and how many were drawn.
    const Scene& last_scene() const { return last_scene_; }
    std::uint64_t scenes_drawn() const { return scenes_drawn_; }

    // --- PlatformWindow ------------------------------------------------------------------------
    Bounds bounds() const override { return bounds_; }
    Size viewport_size() const override { return bounds_.size; }
    float scale_factor() const override { return scale_factor_; }
    bool is_active() const override { return active_; }
    bool is_hidden_or_minimized() const override { return hidden_ || minimized_; }
    bool is_maximized() const override { return maximized_; }
    bool is_fullscreen() const override { return fullscreen_; }
    Appearance appearance() const override { return appearance_; }
    Edges safe_area_insets() const override { return safe_area_; }
    LayoutDirection layout_direction() const override { return layout_direction_; }
    Decorations decorations() const override { return decorations_; }
    WindowControls window_controls() const override { return controls_; }
    NativeWindowHandle native_handle() const override { return {}; }

    void set_title(std::string_view title) override;
    void activate() override;
    void minimize() override;
    void zoom() override;
    void start_move() override;
    void start_resize(ResizeEdge edge) override;
    void show_window_menu(Point position) override;
    void titlebar_double_click() override;
    void set_icon(std::shared_ptr<const RenderImage> icon) override;
    void set_client_inset(float inset) override;
    void set_background(WindowBackground background) override;
    void set_input_region(InputRegion region) override;
    void set_corner_preference(CornerPreference preference) override;
    void request_frame() override { frame_requested_ = true; }
    void draw(const Scene& scene) override;

  private:
    void record(WindowOperation operation) { operations_.push_back(std::move(operation)); }
    Keystroke typed_keystroke(std::string_view chord) const;
    int count_click(Point position, MouseButton button);

    HeadlessPlatform& platform_;
    WindowId id_;
    WindowOptions options_;
    PlatformWindowEvents& events_;
    std::vector<WindowOperation> operations_;
    std::string title_;
    std::shared_ptr<const RenderImage> icon_;
    Bounds bounds_;
    Bounds restored_bounds_;
    float scale_factor_ = 1;
    Appearance appearance_ = Appearance::Light;
    Edges safe_area_;
    LayoutDirection layout_direction_ = LayoutDirection::LeftToRight;
    Decorations decorations_;
    WindowControls controls_;
    bool active_ = false;
    bool hidden_ = false;
    bool minimized_ = false;
    bool maximized_ = false;
    bool fullscreen_ = false;
    bool frame_requested_ = false;
    Scene last_scene_;
    std::uint64_t scenes_drawn_ = 0;
    Modifiers modifiers_;
    Point pointer_;
    std::optional<MouseButton> pressed_;
    // The last press, for click counts: a press near it within the double-click time counts on.
    struct LastPress {
        Point position;
        MouseButton button = MouseButton::Left;
        Instant at{};
        int count = 0;
    };
    std::optional<LastPress> last_press_;
};

}  // namespace ui
