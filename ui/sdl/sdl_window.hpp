#pragma once

// One SDL window of the SdlPlatform, with its OpenGL context and renderer. SDL's window
// coordinates are device pixels; the framework's are logical (device / scale factor).

#include <expected>
#include <memory>
#include <optional>

#include "ui/platform/platform.hpp"
#include "ui/renderer/gl_renderer.hpp"

struct SDL_Window;
union SDL_Event;

namespace ui {

class SdlPlatform;
namespace sdl_os {
class AccessibilityBridge;
}

class SdlWindow final : public PlatformWindow {
  public:
    static std::expected<std::unique_ptr<SdlWindow>, PlatformError> open(SdlPlatform& platform, WindowId id,
                                                                         const WindowOptions& options,
                                                                         Bounds bounds,
                                                                         PlatformWindowEvents& events);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // --- Beyond the seam ------------------------------------------------------------------------
    WindowId id() const { return id_; }
    std::uint32_t sdl_id() const { return sdl_id_; }
    SDL_Window* sdl_window() const { return window_; }
    // The pixels of the last frame drawn, when the platform keeps frames.
    const std::optional<ImageFrame>& last_frame() const { return last_frame_; }
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    // What the window tells the framework, for the test seam's element queries.
    const PlatformWindowEvents& events() const { return events_; }
    const GlRenderer& renderer() const { return *renderer_; }
    // The device-pixel size of the drawable.
    std::pair<std::uint32_t, std::uint32_t> device_size() const;

    // --- Driven by the platform's loop ------------------------------------------------------------
    // Draws when a frame was asked for and is due at `now` (nanoseconds of the steady clock);
    // otherwise, or when the frame drawn asked for the next one (an animation), says when the next
    // one will be (none: nothing is asked).
    std::optional<std::int64_t> draw_if_due(std::int64_t now);
    void handle(const SDL_Event& event);
    void display_changed();
    // A request to close that comes from outside the window (a termination signal), as its own
    // close button would make it.
    void close_requested() { events_.on_close_requested(); }
    bool frame_requested() const { return frame_requested_; }
    // Lets the next requested frame draw at once, without waiting for the display's refresh.
    void forget_pacing() { last_frame_at_ = 0; }
    // What SDL's hit test answers for a point of a client-drawn window (device pixels): an
    // SDL_HitTestResult.
    int hit_test_at(int x, int y) const;

    // --- PlatformWindow -------------------------------------------------------------------------
    Bounds bounds() const override;
    Size viewport_size() const override;
    float scale_factor() const override;
    bool is_active() const override;
    bool is_hidden_or_minimized() const override;
    bool is_maximized() const override;
    bool is_fullscreen() const override;
    Appearance appearance() const override;
    Edges safe_area_insets() const override { return {}; }
    LayoutDirection layout_direction() const override { return LayoutDirection::LeftToRight; }
    Decorations decorations() const override;
    WindowControls window_controls() const override;
    NativeWindowHandle native_handle() const override;

    void set_title(std::string_view title) override;
    void activate() override;
    void minimize() override;
    void zoom() override;
    void start_move() override;
    void start_resize(ResizeEdge edge) override;
    void show_window_menu(Point position) override;
    void titlebar_double_click() override { zoom(); }
    void set_icon(std::shared_ptr<const RenderImage> icon) override;
    void set_client_inset(float) override {}
    void set_background(WindowBackground) override {}
    void set_input_region(InputRegion) override {}
    void set_corner_preference(CornerPreference preference) override;
    void request_frame() override { frame_requested_ = true; }
    void draw(const Scene& scene) override;

  private:
    // The least time between two frames: one display refresh, or while inactive the inactive
    // frame interval when that is longer.
    std::int64_t frame_interval() const;
    SdlWindow(SdlPlatform& platform, WindowId id, const WindowOptions& options, PlatformWindowEvents& events);
    static int hit_test(SDL_Window* window, const void* area, void* data);
    void input(const PlatformInput& event) { events_.on_input(event); }

    SdlPlatform& platform_;
    WindowId id_;
    WindowOptions options_;
    PlatformWindowEvents& events_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<sdl_os::AccessibilityBridge> accessibility_;
    std::uint32_t sdl_id_ = 0;
    bool frame_requested_ = true;
    // False once the window is destroyed: a frame may close it, and draw_if_due looks after the frame.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::int64_t last_frame_at_ = 0;
    std::uint64_t frames_drawn_ = 0;
    std::optional<ImageFrame> last_frame_;
    int clicks_ = 0;
};

}  // namespace ui
