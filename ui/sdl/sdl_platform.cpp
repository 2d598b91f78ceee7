#include "ui/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "ui/sdl/sdl_os.hpp"
#include "ui/sdl/sdl_test_script.hpp"
#include "ui/sdl/sdl_window.hpp"

namespace ui {

void show_message_without_standard_error(const std::string& title, const std::string& message) {
    if (sdl_os::has_standard_error()) {
        return;
    }
    // Works without SDL_Init; where no box can be shown (no display) it fails at once.
    (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

// ============================================================================================
// [SECTION] Cursors: one SDL system cursor per style, in enum order
// ============================================================================================

namespace {

constexpr std::array<SDL_SystemCursor, static_cast<std::size_t>(CursorStyle::Count)> kSystemCursors = {
    SDL_SYSTEM_CURSOR_ARROW,      // Arrow
    SDL_SYSTEM_CURSOR_IBEAM,      // IBeam
    SDL_SYSTEM_CURSOR_CROSSHAIR,  // Crosshair
    SDL_SYSTEM_CURSOR_HAND,       // PointingHand
    SDL_SYSTEM_CURSOR_SIZEALL,    // ClosedHand (SDL2 has no grabbing hand)
    SDL_SYSTEM_CURSOR_HAND,       // OpenHand
    SDL_SYSTEM_CURSOR_SIZEWE,     // ResizeLeftRight
    SDL_SYSTEM_CURSOR_SIZENS,     // ResizeUpDown
    SDL_SYSTEM_CURSOR_SIZENWSE,   // ResizeUpLeftDownRight
    SDL_SYSTEM_CURSOR_SIZENESW,   // ResizeUpRightDownLeft
    SDL_SYSTEM_CURSOR_NO,         // NotAllowed
};
static_assert(kSystemCursors.size() == static_cast<std::size_t>(CursorStyle::Count));

// How often a test script that waits looks again.
constexpr std::int64_t kScriptPoll = 10'000'000;  // 10 ms
// The longest the loop sleeps, whatever it waits for: a frame asked for without an event to announce
// it, and without a driver that waits on SDL's queue what SDL queues itself (the quit event of a
// termination signal, raised while SDL's queue is pumped), are served within this time.
constexpr std::int64_t kLongestSleep = 100'000'000;  // 100 ms

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A URL scheme the default handler may open: the web and mail only, so that a text from outside
// can't name a program, a file or an option of the opener.
bool has_openable_scheme(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (url.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), url.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            return true;
        }
    }
    return false;
}

}  // namespace

struct SdlPlatform::Cursors {
    std::array<SDL_Cursor*, static_cast<std::size_t>(CursorStyle::Count)> cursors{};
    ~Cursors() {
        for (SDL_Cursor* cursor : cursors) {
            if (cursor != nullptr) {
                SDL_FreeCursor(cursor);
            }
        }
    }
};

// ============================================================================================
// [SECTION] Start and stop
// ============================================================================================

SdlPlatform::SdlPlatform(SdlPlatformOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : std::make_shared<RealClock>()),
      cursors_(std::make_unique<Cursors>()) {
    text_system_ =
        options_.text_system ? std::move(options_.text_system) : std::make_unique<FreeTypeTextSystem>();
}

std::expected<std::unique_ptr<SdlPlatform>, PlatformError> SdlPlatform::create(SdlPlatformOptions options) {
    // The program's own main runs, not SDL's: tell SDL so (Windows checks it).
    SDL_SetMainReady();
    // Refused before SDL starts: without a display it would open a window nobody sees, and a
    // program waiting on that window would never end.
    if (auto missing = sdl_os::missing_display(options.video_driver)) {
        return std::unexpected(PlatformError{PlatformError::Kind::Failed, std::move(*missing)});
    }
    if (!options.video_driver.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, options.video_driver.c_str());
    }
    // The window's own code decides what a close of the last window means.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The desktop's settings take a helper program on Linux: ask while SDL and the first window start.
    std::shared_future<sdl_os::DesktopPreferences> preferences =
        std::async(std::launch::async, sdl_os::desktop_preferences).share();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return std::unexpected(PlatformError{PlatformError::Kind::Failed,
                                             std::string("SDL could not start: ") + SDL_GetError()});
    }
    auto platform = std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(options)));
    platform->preferences_ = std::move(preferences);
    const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    platform->driver_waits_ = driver != "offscreen" && driver != "dummy";
    platform->wake_event_ = SDL_RegisterEvents(1);
    if (platform->wake_event_ == static_cast<std::uint32_t>(-1)) {
        return std::unexpected(PlatformError{PlatformError::Kind::Failed, "SDL has no user events left"});
    }
    return platform;
}

SdlPlatform::~SdlPlatform() {
    cursors_.reset();
    SDL_Quit();
}

// ============================================================================================
// [SECTION] Run loop
// ============================================================================================

void SdlPlatform::quit() {
    quit_requested_ = true;
}

void SdlPlatform::wake() {
    // Any thread. One event waits at a time; on_wake serves everything queued until then.
    if (wake_pending_.exchange(true)) {
        return;
    }
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
    if (!driver_waits_) {
        std::lock_guard lock(sleep_mutex_);
        sleep_woken_.notify_one();
    }
}

void SdlPlatform::handle(const SDL_Event& event) {
    if (event.type == wake_event_) {
        wake_pending_.store(false);
        if (handler_ != nullptr) {
            handler_->on_wake();
        }
        return;
    }
    std::uint32_t window_id = 0;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            window_id = event.window.windowID;
            break;
        case SDL_MOUSEMOTION:
            window_id = event.motion.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            window_id = event.button.windowID;
            break;
        case SDL_MOUSEWHEEL:
            window_id = event.wheel.windowID;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            window_id = event.key.windowID;
            break;
        case SDL_TEXTINPUT:
            window_id = event.text.windowID;
            break;
        case SDL_DISPLAYEVENT:
            for (auto& [id, window] : windows_) {
                window->display_changed();
            }
            return;
        case SDL_QUIT: {
            // A termination signal: each window is asked to close, as its close button would. Copy
            // the ids: a close request may close windows.
            std::vector<std::uint32_t> ids;
            for (const auto& [id, window] : windows_) {
                ids.push_back(id);
            }
            for (const std::uint32_t id : ids) {
                if (auto found = windows_.find(id); found != windows_.end()) {
                    found->second->close_requested();
                }
            }
            return;
        }
        default:
            return;
    }
    if (auto found = windows_.find(window_id); found != windows_.end()) {
        found->second->handle(event);
    }
}

std::optional<std::int64_t> SdlPlatform::serve_events_and_frames() {
    SDL_Event event;
    while (!quit_requested_ && SDL_PollEvent(&event) != 0) {
        handle(event);
    }
    std::optional<std::int64_t> sleep;
    // Copy the ids: drawing a frame may close windows.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, window] : windows_) {
        ids.push_back(id);
    }
    for (std::uint32_t id : ids) {
        auto found = windows_.find(id);
        if (found == windows_.end()) {
            continue;
        }
        if (auto wait = found->second->draw_if_due(steady_nanoseconds())) {
            sleep = sleep ? std::min(*sleep, *wait) : *wait;
        }
    }
    return sleep;
}

void SdlPlatform::run() {
    expect(handler_ != nullptr, "SdlPlatform::run before the App attached itself");
    auto loaded = SdlTestScript::from_environment();
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        std::fflush(stderr);
        test_script_failed_ = true;
    }
    std::optional<SdlTestScript> script = loaded ? std::move(*loaded) : std::nullopt;
    if (script) {
        options_.keep_frames = true;  // the script's screenshots read frames back
    }
    if (!test_script_failed_) {
        handler_->on_launch();
    }
    while (!quit_requested_ && !test_script_failed_) {
        // A pause that is over ends before anything is drawn: what follows it sees the frames the
        // program drew by itself, not one the pause's own wake-up made due.
        if (script && script->pause_ends() && steady_nanoseconds() >= *script->pause_ends()) {
            if (script->step(*this, steady_nanoseconds()) == SdlTestScript::Step::Failed) {
                test_script_failed_ = true;
                continue;
            }
        }
        std::optional<std::int64_t> sleep = serve_events_and_frames();
        if (quit_requested_) {
            break;
        }
        if (script) {
            const std::int64_t now = steady_nanoseconds();
            switch (script->step(*this, now)) {
                case SdlTestScript::Step::Failed:
                    test_script_failed_ = true;
                    continue;
                case SdlTestScript::Step::Done:
                    // The program runs on as it would without one, once the last command's input,
                    // which no wake-up announces, is served.
                    script.reset();
                    continue;
                case SdlTestScript::Step::Continue:
                    continue;  // its input is queued: serve it
                case SdlTestScript::Step::Waiting:
                    // Look again soon: what it waits for may come without an event.
                    sleep = std::min<std::int64_t>(sleep.value_or(kScriptPoll), kScriptPoll);
                    break;
                case SdlTestScript::Step::Pausing: {
                    const std::int64_t left = std::max<std::int64_t>(0, *script->pause_ends() - now);
                    sleep = std::min(sleep.value_or(left), left);
                    break;
                }
            }
        }
        // Nothing due: sleep until an event (input, a wake-up) or the next frame's time, and never
        // for ever.
        const std::int64_t bounded = std::min(sleep.value_or(kLongestSleep), kLongestSleep);
        const int timeout = static_cast<int>(std::max<std::int64_t>(1, bounded / 1'000'000));
        if (driver_waits_) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeout) != 0) {
                handle(event);
            }
            continue;
        }
        std::unique_lock lock(sleep_mutex_);
        auto woken = [this] { return wake_pending_.load() || quit_requested_; };
        sleep_woken_.wait_for(lock, std::chrono::milliseconds(timeout), woken);
    }
    if (test_script_failed_ && options_.exit_when_test_script_fails) {
        // The failure is on standard error; the status tells the one who ran the script.
        std::fflush(stdout);
        std::exit(EXIT_FAILURE);
    }
}

bool SdlPlatform::is_idle() const {
    if (wake_pending_.load() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        return false;
    }
    return std::none_of(windows_.begin(), windows_.end(),
                        [](const auto& entry) { return entry.second->frame_requested(); });
}

SdlWindow* SdlPlatform::first_window() const {
    SdlWindow* first = nullptr;
    for (const auto& [sdl_id, window] : windows_) {
        if (first == nullptr || window->id().value < first->id().value) {
            first = window;
        }
    }
    return first;
}

void SdlPlatform::pump() {
    for (int round = 0; round < 64; ++round) {
        bool due = false;
        for (auto& [id, window] : windows_) {
            window->forget_pacing();  // a test does not wait for the display's refresh
            due = due || window->frame_requested();
        }
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) != SDL_TRUE && !due) {
            return;
        }
        serve_events_and_frames();
    }
}

// ============================================================================================
// [SECTION] Displays, windows, preferences
// ============================================================================================

float SdlPlatform::display_scale(int display_index) const {
    if (options_.scale_factor) {
        return *options_.scale_factor;
    }
#ifdef _WIN32
    // SDL's window coordinates are device pixels on a DPI-aware program; 96 dpi is scale 1.
    float dpi = 0;
    if (SDL_GetDisplayDPI(display_index, &dpi, nullptr, nullptr) == 0 && dpi > 0) {
        return dpi / 96.0f;
    }
#else
    (void)display_index;
#endif
    return 1;
}

std::vector<Display> SdlPlatform::displays() const {
    std::vector<Display> result;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        SDL_Rect usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) {
            usable = bounds;
        }
        const float scale = display_scale(i);
        auto logical = [scale](const SDL_Rect& r) {
            return Bounds{{static_cast<float>(r.x) / scale, static_cast<float>(r.y) / scale},
                          {static_cast<float>(r.w) / scale, static_cast<float>(r.h) / scale}};
        };
        result.push_back(
            Display{DisplayId{static_cast<std::uint32_t>(i)}, logical(bounds), logical(usable), scale});
    }
    return result;
}

std::optional<Display> SdlPlatform::primary_display() const {
    auto all = displays();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();  // SDL's display 0 is the primary one
}

std::expected<std::unique_ptr<PlatformWindow>, PlatformError> SdlPlatform::open_window(
    WindowId id, const WindowOptions& options, Bounds bounds, PlatformWindowEvents& events) {
    auto window = SdlWindow::open(*this, id, options, bounds, events);
    if (!window) {
        return std::unexpected(window.error());
    }
    windows_.emplace((*window)->sdl_id(), window->get());
    return std::unique_ptr<PlatformWindow>(std::move(*window));
}

SdlWindow* SdlPlatform::window(WindowId id) const {
    for (const auto& [sdl_id, window] : windows_) {
        if (window->id() == id) {
            return window;
        }
    }
    return nullptr;
}

void SdlPlatform::window_gone(std::uint32_t sdl_id) {
    windows_.erase(sdl_id);
}

std::optional<WindowButtonLayout> SdlPlatform::window_button_layout() const {
    // Windows' order: minimise, maximise, close on the right.
    WindowButtonLayout layout;
    layout.right[0] = WindowButtonLayout::Button::Minimize;
    layout.right[1] = WindowButtonLayout::Button::Maximize;
    layout.right[2] = WindowButtonLayout::Button::Close;
    return layout;
}

void SdlPlatform::activate(bool) {
    for (auto& [id, window] : windows_) {
        window->activate();
        return;
    }
}

const sdl_os::DesktopPreferences& SdlPlatform::preferences() const {
    return preferences_.get();
}

Appearance SdlPlatform::appearance() const {
    return preferences().appearance.value_or(Appearance::Light);
}

bool SdlPlatform::prefers_reduced_motion() const {
    return preferences().reduced_motion.value_or(false);
}

// ============================================================================================
// [SECTION] Services
// ============================================================================================

std::expected<void, PlatformError> SdlPlatform::open_url(std::string_view url) {
    if (!has_openable_scheme(url)) {
        return std::unexpected(
            PlatformError{PlatformError::Kind::Failed,
                          "only http, https and mailto links are opened: " + std::string(url)});
    }
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        return std::unexpected(PlatformError{PlatformError::Kind::Failed,
                                             std::string("the link could not be opened: ") + SDL_GetError()});
    }
    return {};
}

void SdlPlatform::answer_next_folder_prompt(std::optional<std::filesystem::path> folder) {
    scripted_folders_.push_back(std::move(folder));
}

OneshotReceiver<PathPromptAnswer> SdlPlatform::prompt_for_paths(const PathPromptOptions& options) {
    auto [sender, receiver] = oneshot<PathPromptAnswer>();
    if (!scripted_folders_.empty()) {
        std::optional<std::filesystem::path> folder = std::move(scripted_folders_.front());
        scripted_folders_.pop_front();
        std::move(sender).send(folder ? PathPromptAnswer(std::vector{std::move(*folder)})
                                      : PathPromptAnswer(std::nullopt));
        return std::move(receiver);
    }
    // The chooser blocks until answered: on a thread of its own, so the window keeps drawing.
    std::thread([options, sender = std::move(sender)]() mutable {
        std::move(sender).send(sdl_os::pick_folder(options));
    }).detach();
    return std::move(receiver);
}

void SdlPlatform::set_cursor_style(CursorStyle style) {
    const auto index = static_cast<std::size_t>(style);
    if (index >= kSystemCursors.size()) {
        return;
    }
    if (cursors_->cursors[index] == nullptr) {
        cursors_->cursors[index] = SDL_CreateSystemCursor(kSystemCursors[index]);
    }
    if (cursors_->cursors[index] != nullptr) {
        SDL_SetCursor(cursors_->cursors[index]);
    }
}

std::optional<CompositionTiming> SdlPlatform::composition_timing() const {
    return sdl_os::composition_timing();
}

std::optional<std::uint32_t> SdlPlatform::os_build_number() const {
    return sdl_os::os_build_number();
}

void SdlPlatform::compact_heap() {
    sdl_os::compact_heap();
}

void SdlPlatform::write_to_clipboard(std::string text) {
    SDL_SetClipboardText(text.c_str());
}

std::optional<std::string> SdlPlatform::read_from_clipboard() {
    if (SDL_HasClipboardText() != SDL_TRUE) {
        return std::nullopt;
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result(text);
    SDL_free(text);
    return result;
}

}  // namespace ui
