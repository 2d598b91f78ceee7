#pragma once

// HeadlessPlatform: ui::Platform for tests and benchmarks, with no display and no real time.
//
//   implements  the run loop (it serves work until parked, draws requested frames, then runs the
//               steps a test queued with on_idle), wake-ups from any thread, windows (state that
//               tests set, every operation recorded), displays, appearance and the animation
//               preference (settable), the path chooser (answers at once with the answer a test
//               set; cancelled by default), cursor and clipboard (kept), application activation
//               (counted), open_url (recorded), the Windows-only answers (composition
//               timing and build number: none unless a test sets them; asks and heap compactions
//               counted, the latter from any thread)
//   fakes       time: a ManualClock unless another clock is given; frames: drawn when a test asks
//               (draw_frames) or when the run loop is parked
//   text        a FixedTextSystem (deterministic metrics) unless another text system is given
//   input       injected by the test through each HeadlessWindow (mouse, wheel, keys, text), with
//               click counts from the clock; see headless_input.hpp for input aimed at elements
//   lacks       an HTTP client (the hook stays empty)
//
// A run loop that has nothing left to do, no step queued and a clock that does not move by itself
// stops instead of waiting forever; stalled() then says so. Animation frames asked for again and
// again at one instant of such a clock are drawn a few times, then left for the next step.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/headless/headless_window.hpp"
#include "ui/platform/platform.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "ui/text/fixed_text_system.hpp"

namespace ui {

class HeadlessPlatform final : public Platform {
  public:
    // Without a clock the platform makes a ManualClock. One display of 1920 × 1080 at the origin.
    explicit HeadlessPlatform(std::shared_ptr<Clock> clock = nullptr,
                              std::unique_ptr<TextSystem> text_system = nullptr);
    ~HeadlessPlatform() override;

    // --- Driving the App from a test --------------------------------------------------------------
    // Runs foreground work and waits for background work until nothing is left.
    void run_until_parked();
    // Moves the ManualClock forward, firing timers in order; the App settles after each one.
    void advance_clock(Duration duration);
    ManualClock& manual_clock();
    // Draws every window that asked for a frame. Returns how many drew.
    std::size_t draw_frames();
    // A step for the run loop to take once it is parked (moving the clock, closing a window).
    void on_idle(std::function<void()> step) { idle_steps_.push_back(std::move(step)); }
    bool stalled() const { return stalled_; }
    bool quit_requested() const { return quit_requested_; }

    // --- Settable desktop -----------------------------------------------------------------------
    // The first display is the primary one; none leaves the platform without a primary display.
    void set_displays(std::vector<Display> displays) { displays_ = std::move(displays); }
    // Changes the system appearance and tells every window.
    void set_appearance(Appearance appearance);
    void set_prefers_reduced_motion(bool reduced) { reduced_motion_ = reduced; }
    void set_path_prompt_answer(PathPromptAnswer answer) { path_prompt_answer_ = std::move(answer); }
    void set_window_button_layout(std::optional<WindowButtonLayout> layout) { button_layout_ = layout; }
    void set_composition_timing(std::optional<CompositionTiming> timing) { composition_timing_ = timing; }
    void set_os_build_number(std::optional<std::uint32_t> build) { os_build_number_ = build; }

    // --- What the framework asked ---------------------------------------------------------------
    std::vector<HeadlessWindow*> windows() const { return windows_; }
    HeadlessWindow* window(WindowId id) const;
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    const std::vector<PathPromptOptions>& path_prompts() const { return path_prompts_; }
    std::size_t activations() const { return activations_; }
    CursorStyle cursor_style() const { return cursor_; }
    std::size_t composition_timing_asks() const { return composition_timing_asks_; }
    std::size_t os_build_number_asks() const { return os_build_number_asks_; }
    std::size_t heap_compactions() const { return heap_compactions_.load(); }

    // --- Platform -------------------------------------------------------------------------------
    void attach(PlatformHandler& handler) override { handler_ = &handler; }
    void run() override;
    void quit() override { quit_requested_ = true; }
    void wake() override;
    Clock& clock() override { return *clock_; }
    void activate(bool ignoring_other_apps) override;
    std::vector<Display> displays() const override { return displays_; }
    std::optional<Display> primary_display() const override;
    std::expected<std::unique_ptr<PlatformWindow>, PlatformError> open_window(
        WindowId id, const WindowOptions& options, Bounds bounds, PlatformWindowEvents& events) override;
    std::optional<WindowButtonLayout> window_button_layout() const override { return button_layout_; }
    Appearance appearance() const override { return appearance_; }
    bool prefers_reduced_motion() const override { return reduced_motion_; }
    std::expected<void, PlatformError> open_url(std::string_view url) override;
    OneshotReceiver<PathPromptAnswer> prompt_for_paths(const PathPromptOptions& options) override;
    void set_cursor_style(CursorStyle style) override { cursor_ = style; }
    void write_to_clipboard(std::string text) override { clipboard_ = std::move(text); }
    std::optional<std::string> read_from_clipboard() override { return clipboard_; }
    TextSystem& text_system() override { return *text_system_; }
    std::optional<CompositionTiming> composition_timing() const override {
        ++composition_timing_asks_;
        return composition_timing_;
    }
    std::optional<std::uint32_t> os_build_number() const override {
        ++os_build_number_asks_;
        return os_build_number_;
    }
    void compact_heap() override { heap_compactions_.fetch_add(1); }

  private:
    friend class HeadlessWindow;
    // A window became active: the others are not any more.
    void window_activated(HeadlessWindow& window);
    void window_gone(HeadlessWindow& window);
    PlatformHandler& handler();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TextSystem> text_system_;
    PlatformHandler* handler_ = nullptr;
    std::vector<Display> displays_;
    std::vector<HeadlessWindow*> windows_;
    std::vector<WindowId> drawing_;
    std::deque<std::function<void()>> idle_steps_;
    std::vector<std::string> opened_urls_;
    std::vector<PathPromptOptions> path_prompts_;
    PathPromptAnswer path_prompt_answer_ = std::optional<std::vector<std::filesystem::path>>();
    std::optional<WindowButtonLayout> button_layout_;
    std::optional<std::string> clipboard_;
    std::optional<CompositionTiming> composition_timing_;
    std::optional<std::uint32_t> os_build_number_;
    mutable std::size_t composition_timing_asks_ = 0;
    mutable std::size_t os_build_number_asks_ = 0;
    std::atomic<std::size_t> heap_compactions_{0};
    std::mutex wake_mutex_;
    std::condition_variable woken_;
    bool wake_pending_ = false;
    Appearance appearance_ = Appearance::Light;
    CursorStyle cursor_ = CursorStyle::Arrow;
    std::size_t activations_ = 0;
    bool reduced_motion_ = false;
    bool quit_requested_ = false;
    bool stalled_ = false;
    // The run loop's frames at one instant of a clock that stands still.
    static constexpr int kFramesPerInstant = 3;
    Instant last_frame_time_{};
    int frames_at_this_time_ = 0;
};

}  // namespace ui
