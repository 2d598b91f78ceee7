#pragma once

// SdlPlatform: ui::Platform over SDL2, the same code on Linux and Windows, with OpenGL 3.3 windows
// drawn by GlRenderer and text from FreeTypeTextSystem.
//
//   implements  the run loop (SDL events; wake-ups from any thread as an SDL user event; frames
//               drawn when requested, at most one per display refresh, and while a window is
//               inactive at most one per its inactive frame interval; an idle loop sleeps in
//               SDL_WaitEventTimeout, at most 100 ms at a time, and draws nothing), windows (system-drawn or
//               client-drawn and borderless, with SDL's hit test for drag, resize and caption-button areas;
//               minimise, zoom, close, icon, minimum size, not resizable), input (mouse, wheel,
//               keys with modifiers and repeat, text input), displays and their scale factor,
//               cursors, the clipboard, open_url (http, https and mailto only), the folder picker
//               (Windows: IFileOpenDialog; Linux: zenity when installed), appearance and reduced
//               motion (Windows: the system settings; Linux: the desktop's settings through
//               gsettings when installed), the window corner preference (Windows 11), the
//               compositor's timing, the build number and heap compaction (Windows; none and
//               nothing on Linux)
//   fakes       the scale factor, when the options fix one (tests and the gallery); input, when
//               UI_TEST_SCRIPT names a script (sdl_test_script.hpp), made up as SDL events, and the
//               folder picker's answers, when the script gives them
//   lacks       client insets, background materials and input regions (accepted and ignored);
//               a system move or resize started by code on Linux (the hit test serves drags);
//               the HTTP client (the hook stays empty); an accessibility bridge (the per-frame
//               tree is the seam for one)
//
// The App owns the platform; SDL is initialised by create() and shut down with the platform.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "ui/platform/platform.hpp"
#include "ui/sdl/sdl_os.hpp"
#include "ui/tasks/real_clock.hpp"
#include "ui/text/freetype_text_system.hpp"

union SDL_Event;

namespace ui {

class SdlWindow;

// Shows `message` in the system's message box when the process has no standard error to write it
// to (a Windows GUI program started by a double-click), so that a failure to bring up a window is
// never silent; does nothing when there is one. Needs no platform: it is for failures before one.
void show_message_without_standard_error(const std::string& title, const std::string& message);

struct SdlPlatformOptions {
    // SDL's video driver by name ("offscreen" for tests without a display); empty: SDL's choice.
    std::string video_driver;
    // A scale factor for every display instead of the system's (tests and screenshots).
    std::optional<float> scale_factor;
    // Keep each drawn frame's pixels for read-back (SdlWindow::last_frame); costs a copy a frame.
    bool keep_frames = false;
    // The text system; none: a FreeTypeTextSystem with the system's fonts.
    std::unique_ptr<FreeTypeTextSystem> text_system;
    // A test script (UI_TEST_SCRIPT, see sdl_test_script.hpp) that fails ends the process with
    // status 1 once run() returns; off, run() just returns (tests of the seam itself).
    bool exit_when_test_script_fails = true;
    // Tests only: the clock the App and its animations read (a ManualClock, so that a screenshot
    // shows a chosen instant); none: the real clock. A clock that does not advance by itself is
    // for pump(): run() would wait for it forever. Frame pacing stays on real time.
    std::shared_ptr<Clock> clock;
};

class SdlPlatform final : public Platform {
  public:
    static std::expected<std::unique_ptr<SdlPlatform>, PlatformError> create(SdlPlatformOptions options = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // --- Beyond the seam ------------------------------------------------------------------------
    SdlWindow* window(WindowId id) const;
    FreeTypeTextSystem& freetype() { return *text_system_; }
    const SdlPlatformOptions& options() const { return options_; }
    // Serves events and draws due frames until nothing is waiting, without sleeping (tests).
    void pump();
    std::uint64_t frames_drawn() const { return frames_drawn_; }
    // The open window that was opened first (the test seam drives it).
    SdlWindow* first_window() const;
    // Nothing waits: no event, no wake-up, no window asking for a frame.
    bool is_idle() const;
    // Whether the test script failed (and ended the run).
    bool test_script_failed() const { return test_script_failed_; }
    // The test seam's "choose": the next folder-picker request gets this answer at once, without a
    // chooser (none: cancelled). Answers queue up, one a request.
    void answer_next_folder_prompt(std::optional<std::filesystem::path> folder);

    // --- Platform -------------------------------------------------------------------------------
    void attach(PlatformHandler& handler) override { handler_ = &handler; }
    void run() override;
    void quit() override;
    void wake() override;
    Clock& clock() override { return *clock_; }
    void activate(bool ignoring_other_apps) override;
    std::vector<Display> displays() const override;
    std::optional<Display> primary_display() const override;
    std::expected<std::unique_ptr<PlatformWindow>, PlatformError> open_window(
        WindowId id, const WindowOptions& options, Bounds bounds, PlatformWindowEvents& events) override;
    std::optional<WindowButtonLayout> window_button_layout() const override;
    Appearance appearance() const override;
    bool prefers_reduced_motion() const override;
    std::expected<void, PlatformError> open_url(std::string_view url) override;
    OneshotReceiver<PathPromptAnswer> prompt_for_paths(const PathPromptOptions& options) override;
    void set_cursor_style(CursorStyle style) override;
    void write_to_clipboard(std::string text) override;
    std::optional<std::string> read_from_clipboard() override;
    TextSystem& text_system() override { return *text_system_; }
    std::optional<CompositionTiming> composition_timing() const override;
    std::optional<std::uint32_t> os_build_number() const override;
    void compact_heap() override;

  private:
    friend class SdlWindow;
    explicit SdlPlatform(SdlPlatformOptions options);
    float display_scale(int display_index) const;
    void window_gone(std::uint32_t sdl_id);
    // One round: serve every waiting event, then draw the windows whose frame is due. Returns how
    // long the loop may sleep before a frame is due (none: until the next event).
    std::optional<std::int64_t> serve_events_and_frames();
    void handle(const SDL_Event& event);

    SdlPlatformOptions options_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<FreeTypeTextSystem> text_system_;
    PlatformHandler* handler_ = nullptr;
    std::unordered_map<std::uint32_t, SdlWindow*> windows_;  // by SDL's window id
    std::uint32_t wake_event_ = 0;
    std::atomic<bool> wake_pending_{false};
    // Drivers without a desktop behind them (offscreen, dummy) can't wait for events: SDL would poll
    // every millisecond. The loop then sleeps here instead, woken by wake() (no other events come).
    bool driver_waits_ = true;
    std::mutex sleep_mutex_;
    std::condition_variable sleep_woken_;
    bool quit_requested_ = false;
    bool test_script_failed_ = false;
    std::deque<std::optional<std::filesystem::path>> scripted_folders_;
    std::uint64_t frames_drawn_ = 0;
    struct Cursors;
    std::unique_ptr<Cursors> cursors_;
    // Asked on a thread of its own from create() on, so the answer is there by the first frame.
    std::shared_future<sdl_os::DesktopPreferences> preferences_;
    const sdl_os::DesktopPreferences& preferences() const;
};

}  // namespace ui
