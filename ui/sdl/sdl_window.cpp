/*
 * Runs one SDL window: open() creates it with its own OpenGL 3.3 context, renderer and
 * accessibility bridge, and the other methods convert between SDL's device pixels and logical
 * units by the scale of the display the window is on. SDL events enter at handle(), which passes
 * them to events_ as callbacks or input, and sets frame_requested_ when the picture must be
 * renewed. draw_if_due() then paces the frames and starts one through on_frame(), while draw()
 * renders a scene, presents it and counts it. Windows come from open() alone, because the methods
 * use window_ without a null check.
 */
#include "ui/sdl/sdl_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cmath>

#include "ui/sdl/sdl_input.hpp"
#include "ui/sdl/sdl_os.hpp"
#include "ui/sdl/sdl_platform.hpp"

namespace ui {

namespace {

// How far inside its edge a client-drawn, resizable window takes a press as a resize (logical px).
constexpr float kResizeBorder = 6;

// Float precision is enough for frame times: 1/60 s gives about 16.7 million ns. The fraction of a
// nanosecond is cut off.
std::int64_t to_nanoseconds(float seconds) {
    return static_cast<std::int64_t>(seconds * 1e9f);
}

}  // namespace

// Creates no SDL window yet; open() fills in the rest. The options are copied, but the platform
// and the events are kept as references, so both must outlive the window.
SdlWindow::SdlWindow(SdlPlatform& platform, WindowId id, const WindowOptions& options,
                     PlatformWindowEvents& events)
    : platform_(platform), id_(id), options_(options), events_(events) {}

std::expected<std::unique_ptr<SdlWindow>, PlatformError> SdlWindow::open(SdlPlatform& platform, WindowId id,
                                                                         const WindowOptions& options,
                                                                         Bounds bounds,
                                                                         PlatformWindowEvents& events) {
    // Owned from the start, so each error return below destroys the half-built window. The
    // destructor skips the context or SDL window that was not reached.
    auto window = std::unique_ptr<SdlWindow>(new SdlWindow(platform, id, options, events));
    // The scale of the display the window opens on.
    const SDL_Point centre{static_cast<int>(bounds.center().x), static_cast<int>(bounds.center().y)};
    // Display 0 stays the choice when no display contains the centre.
    int display = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect rect;
        if (SDL_GetDisplayBounds(i, &rect) == 0 && SDL_PointInRect(&centre, &rect) == SDL_TRUE) {
            display = i;
            break;
        }
    }
    const float scale = platform.display_scale(display);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= options.show ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.is_resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    // Without a titlebar in the options the window is borderless too, even when server decorations
    // are asked for. This flag also decides below whether the hit test is installed.
    if (options.decorations == WindowDecorations::Client || !options.titlebar) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (options.kind == WindowKind::PopUp) {
        flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP;
    }
    const std::string title = options.titlebar && options.titlebar->title ? *options.titlebar->title : "";
    // The GL attributes must be set before SDL_CreateWindow, which picks the window's pixel format
    // from them, and before the context is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Logical bounds become device pixels, rounded to the nearest: at scale 1.5, a width of 801
    // gives 1201.5 and so 1202. bounds() divides by the scale again.
    window->window_ = SDL_CreateWindow(title.c_str(), static_cast<int>(std::lround(bounds.origin.x * scale)),
                                       static_cast<int>(std::lround(bounds.origin.y * scale)),
                                       static_cast<int>(std::lround(bounds.size.width * scale)),
                                       static_cast<int>(std::lround(bounds.size.height * scale)), flags);
    if (window->window_ == nullptr) {
        return std::unexpected(PlatformError{
            PlatformError::Kind::Failed, std::string("the window could not be created: ") + SDL_GetError()});
    }
    window->sdl_id_ = SDL_GetWindowID(window->window_);
    window->accessibility_ = sdl_os::accessibility_bridge(window->window_, *window, events, platform.clock());
    if (options.min_size) {
        SDL_SetWindowMinimumSize(window->window_,
                                 static_cast<int>(std::lround(options.min_size->width * scale)),
                                 static_cast<int>(std::lround(options.min_size->height * scale)));
    }
    // With no system frame there is nothing to drag or resize by, so SDL asks hit_test() instead.
    // It gets the raw pointer, which stays valid when the unique_ptr is moved to the caller, since
    // the object itself does not move.
    if ((flags & SDL_WINDOW_BORDERLESS) != 0) {
        SDL_SetWindowHitTest(window->window_, reinterpret_cast<SDL_HitTest>(&SdlWindow::hit_test),
                             window.get());
        // Rounded corners for a client-drawn frame until its content asks for others.
        window->set_corner_preference(CornerPreference::Round);
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (window->context_ == nullptr) {
        return std::unexpected(PlatformError{PlatformError::Kind::Failed,
                                             std::string("no OpenGL 3.3 context: ") + SDL_GetError()});
    }
    // The swap interval applies to the current context, and the renderer loads its GL functions
    // through it, so it is made current before both.
    SDL_GL_MakeCurrent(window->window_, window->context_);
    SDL_GL_SetSwapInterval(1);
    auto renderer =
        GlRenderer::create([](const char* name) { return SDL_GL_GetProcAddress(name); }, platform.freetype());
    if (!renderer) {
        return std::unexpected(
            PlatformError{PlatformError::Kind::Failed, "the renderer could not start: " + renderer.error()});
    }
    window->renderer_ = std::move(*renderer);
    // A window opened hidden is not raised, even if focus is asked for.
    if (options.focus && options.show) {
        SDL_RaiseWindow(window->window_);
    }
    return window;
}

// Teardown runs against the order of creation. The bridge goes while the SDL window it was given
// still exists, the renderer while its context is current, then the context, and the SDL window
// last. Left to the members' own destruction, the renderer would release its GL objects after the
// context was deleted. Clearing *alive_ tells a draw_if_due() still on the stack that its window
// is gone.
SdlWindow::~SdlWindow() {
    *alive_ = false;
    accessibility_.reset();
    platform_.window_gone(sdl_id_);
    if (context_ != nullptr) {
        SDL_GL_MakeCurrent(window_, context_);
        renderer_.reset();  // its textures go with the context
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

// ============================================================================================
// [SECTION] State
// ============================================================================================

float SdlWindow::scale_factor() const {
    // SDL answers a negative index on failure; display 0 stands in for it. The scale is asked for
    // anew on each call, so it follows a window moved to another display.
    const int display = SDL_GetWindowDisplayIndex(window_);
    return platform_.display_scale(display < 0 ? 0 : display);
}

// Position and size in logical units, from SDL's window size. viewport_size() starts from the GL
// drawable's size instead, which is what the renderer fills.
Bounds SdlWindow::bounds() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const float scale = scale_factor();
    return {{static_cast<float>(x) / scale, static_cast<float>(y) / scale},
            {static_cast<float>(w) / scale, static_cast<float>(h) / scale}};
}

std::pair<std::uint32_t, std::uint32_t> SdlWindow::device_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1 by 1, even when SDL reports an empty drawable, so the renderer and
    // viewport_size() never get a zero size.
    return {static_cast<std::uint32_t>(std::max(w, 1)), static_cast<std::uint32_t>(std::max(h, 1))};
}

Size SdlWindow::viewport_size() const {
    const auto [w, h] = device_size();
    const float scale = scale_factor();
    return {static_cast<float>(w) / scale, static_cast<float>(h) / scale};
}

bool SdlWindow::is_active() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
bool SdlWindow::is_hidden_or_minimized() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}
bool SdlWindow::is_maximized() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}
bool SdlWindow::is_fullscreen() const {
    // SDL's desktop fullscreen flag contains this bit, so both kinds of fullscreen answer true.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}
Appearance SdlWindow::appearance() const {
    return platform_.appearance();
}

Decorations SdlWindow::decorations() const {
    // A borderless window keeps the system's shadow and rounding (SDL adds no frame of its own to
    // draw), so content never draws a frame of its own: system-drawn on every build, which also
    // keeps host and Windows screenshots alike.
    return {WindowDecorations::Server, {}};
}

WindowControls SdlWindow::window_controls() const {
    // The two options passed on are the ones zoom() and minimize() obey.
    return {false, options_.is_resizable, options_.is_minimizable,
#ifdef _WIN32
            true
#else
            false
#endif
    };
}

NativeWindowHandle SdlWindow::native_handle() const {
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the struct the caller was built with, so it
    // must be filled in before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) {
        return {};
    }
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
        case SDL_SYSWM_WINDOWS:
            return {NativeWindowHandle::Kind::Win32, reinterpret_cast<std::uintptr_t>(info.info.win.window)};
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            return {NativeWindowHandle::Kind::X11, static_cast<std::uintptr_t>(info.info.x11.window)};
#endif
        default:
            // A subsystem other than those built in above gives an empty handle, as a failed query
            // does.
            return {};
    }
}

// ============================================================================================
// [SECTION] Operations
// ============================================================================================

void SdlWindow::set_title(std::string_view title) {
    // A string_view need not end in a null character, which SDL needs, hence the copy.
    SDL_SetWindowTitle(window_, std::string(title).c_str());
}
void SdlWindow::activate() {
    SDL_RaiseWindow(window_);
}
void SdlWindow::minimize() {
    if (options_.is_minimizable) {
        SDL_MinimizeWindow(window_);
    }
}
// Toggles between maximized and restored; a double click on the titlebar ends here too. Only
// maximizing needs a resizable window, so one that is already maximized can always be restored.
void SdlWindow::zoom() {
    if (is_maximized()) {
        SDL_RestoreWindow(window_);
    } else if (options_.is_resizable) {
        SDL_MaximizeWindow(window_);
    }
}
void SdlWindow::set_corner_preference(CornerPreference preference) {
    sdl_os::set_corner_preference(window_, preference);
}
void SdlWindow::start_move() {
    sdl_os::start_system_move(window_);
}
void SdlWindow::start_resize(ResizeEdge edge) {
    if (options_.is_resizable) {
        sdl_os::start_system_resize(window_, edge);
    }
}
void SdlWindow::show_window_menu(Point position) {
    const float scale = scale_factor();
    sdl_os::show_window_menu(window_, static_cast<int>(position.x * scale),
                             static_cast<int>(position.y * scale));
}

// Uses the first frame only. An icon that is null or has no frames, or whose byte count is not
// width * height * 4, leaves the present icon as it is.
void SdlWindow::set_icon(std::shared_ptr<const RenderImage> icon) {
    if (icon == nullptr || icon->frames.empty()) {
        return;
    }
    const ImageFrame& frame = icon->frames[0];
    // The loop and SDL both trust the dimensions, so a buffer of another size would be read out of
    // bounds. The product is computed as size_t so that large dimensions don't wrap in a narrower
    // type.
    if (frame.bgra.size() != std::size_t{frame.width} * frame.height * 4) {
        return;
    }
    // SDL takes straight alpha: divide the premultiplied colour back out.
    std::vector<std::uint8_t> straight(frame.bgra.size());
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned a = frame.bgra[i + 3];
        // Adding a / 2 rounds to the nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. Alpha 0 would divide by zero and has no colour to recover, and the cap at 255
        // catches a colour larger than its alpha, which would wrap in a byte.
        for (int c = 0; c < 3; ++c) {
            straight[i + c] =
                a == 0 ? 0
                       : static_cast<std::uint8_t>(std::min(255u, (frame.bgra[i + c] * 255u + a / 2) / a));
        }
        straight[i + 3] = static_cast<std::uint8_t>(a);
    }
    // The surface borrows the pixels of `straight` instead of copying them, so the vector must
    // live until the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        straight.data(), static_cast<int>(frame.width), static_cast<int>(frame.height), 32,
        static_cast<int>(frame.width) * 4, SDL_PIXELFORMAT_BGRA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
}

// ============================================================================================
// [SECTION] Hit test of client-drawn frames
// ============================================================================================

int SdlWindow::hit_test(SDL_Window*, const void* area, void* data) {
    const auto* point = static_cast<const SDL_Point*>(area);
    return static_cast<const SdlWindow*>(data)->hit_test_at(point->x, point->y);
}

// Resize borders are tried before the drag area, so the top 6 logical px of a draggable titlebar
// resize the window. At scale 1.5, x = 8 is 5.33 logical and on the left border, while x = 9 is
// exactly 6 and no longer is. A maximized window has no borders to pull.
int SdlWindow::hit_test_at(int x, int y) const {
    const float scale = scale_factor();
    const Point at{static_cast<float>(x) / scale, static_cast<float>(y) / scale};
    const Size size = viewport_size();
    if (options_.is_resizable && !is_maximized()) {
        const bool left = at.x < kResizeBorder;
        const bool right = at.x >= size.width - kResizeBorder;
        const bool top = at.y < kResizeBorder;
        const bool bottom = at.y >= size.height - kResizeBorder;
        // Corners come first, since a point in a corner also lies on two edges and would otherwise
        // resize in one direction only.
        if (top && left)
            return SDL_HITTEST_RESIZE_TOPLEFT;
        if (top && right)
            return SDL_HITTEST_RESIZE_TOPRIGHT;
        if (bottom && left)
            return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        if (bottom && right)
            return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
        if (top)
            return SDL_HITTEST_RESIZE_TOP;
        if (bottom)
            return SDL_HITTEST_RESIZE_BOTTOM;
        if (left)
            return SDL_HITTEST_RESIZE_LEFT;
        if (right)
            return SDL_HITTEST_RESIZE_RIGHT;
    }
    // Caption buttons stay ordinary: their elements take the clicks.
    const auto area = events_.window_control_area_at(at);
    if (area == WindowControlArea::Drag && options_.is_movable) {
        return SDL_HITTEST_DRAGGABLE;
    }
    return SDL_HITTEST_NORMAL;
}

// ============================================================================================
// [SECTION] Frames and events
// ============================================================================================

std::int64_t SdlWindow::frame_interval() const {
    SDL_DisplayMode mode;
    const int refresh =
        SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    std::int64_t interval = to_nanoseconds(1.0f / static_cast<float>(refresh));
    if (!is_active() && options_.inactive_frame_interval) {
        interval = std::max<std::int64_t>(interval, options_.inactive_frame_interval->count());
    }
    return interval;
}

// Answers with a time to wait, not an instant: with a frame begun at 1000 ms and an interval of 16
// ms, a call at 1010 ms returns 6 ms and draws nothing.
std::optional<std::int64_t> SdlWindow::draw_if_due(std::int64_t now) {
    // A request made while hidden stays set, so it is served once the window shows again.
    if (!frame_requested_ || is_hidden_or_minimized()) {
        return std::nullopt;
    }
    // At most one frame a display refresh; while inactive, one per the inactive interval.
    const std::int64_t interval = frame_interval();
    const std::int64_t due = last_frame_at_ + interval;
    // The first frame is not paced. The count rises in draw(), so the window counts as undrawn
    // until a scene has been presented.
    if (frames_drawn_ > 0 && now < due) {
        return due - now;
    }
    // Cleared before the callback: a request made during on_frame() must survive it, and clearing
    // afterwards would lose an animation's next frame.
    frame_requested_ = false;
    last_frame_at_ = now;
    // A copy of the pointer on the stack, because the member itself is destroyed with the window.
    // After the callback no member may be read until this flag has been checked.
    const std::shared_ptr<bool> alive = alive_;
    events_.on_frame();
    if (!*alive) {
        return std::nullopt;  // the frame closed the window, which is gone with it
    }
    // An animation asks for its next frame while this one is drawn, and no event announces it: the
    // loop must wake for it by itself, or the animation stands until the next input.
    if (frame_requested_ && !is_hidden_or_minimized()) {
        return interval;
    }
    return std::nullopt;
}

void SdlWindow::draw(const Scene& scene) {
    // Each window has its own context, and another window may have drawn last.
    SDL_GL_MakeCurrent(window_, context_);
    const auto [width, height] = device_size();
    renderer_->draw(scene, width, height, Rgba{1, 1, 1, 1});
    // Read back before the swap, after which the content of the back buffer is undefined.
    if (platform_.options().keep_frames) {
        last_frame_ = renderer_->read_pixels(width, height);
    }
    SDL_GL_SwapWindow(window_);
    ++frames_drawn_;
    ++platform_.frames_drawn_;
    if (accessibility_) {
        accessibility_->frame_drawn();
    }
}

// Logical bounds depend on the display's scale, so they can change while the device size stays the
// same.
void SdlWindow::display_changed() {
    events_.on_bounds_changed();
    frame_requested_ = true;
}

// Window events are dealt with here and end here; the rest go through sdl_input::translate(), and
// those it has no input for are dropped.
void SdlWindow::handle(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                events_.on_active_changed(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                events_.on_active_changed(false);
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                events_.on_hidden_or_minimized_changed(false);
                events_.on_bounds_changed();
                frame_requested_ = true;
                break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
                events_.on_hidden_or_minimized_changed(true);
                // No frame is requested, as draw_if_due() would not draw it until the window shows
                // again.
                break;
            case SDL_WINDOWEVENT_MOVED:
            // SDL sends SIZE_CHANGED for a resize by the user and by the program alike. RESIZED
            // falls to the default case, so one resize isn't reported twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                events_.on_bounds_changed();
                frame_requested_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                frame_requested_ = true;
                break;
            case SDL_WINDOWEVENT_LEAVE: {
                int x = 0, y = 0;
                // The leave event carries no position, so the pointer's last one in the window is
                // asked for.
                SDL_GetMouseState(&x, &y);
                const float scale = scale_factor();
                input(MouseExitEvent{{static_cast<float>(x) / scale, static_cast<float>(y) / scale},
                                     sdl_input::modifiers(static_cast<unsigned>(SDL_GetModState()))});
                break;
            }
            case SDL_WINDOWEVENT_CLOSE:
                // Only passes the request on; the window is not destroyed by this function.
                // Nothing of it is touched after the callback.
                events_.on_close_requested();
                break;
            default:
                break;
        }
        return;
    }
    if (auto translated = sdl_input::translate(event, scale_factor())) {
        input(*translated);
    }
}

}  // namespace ui
