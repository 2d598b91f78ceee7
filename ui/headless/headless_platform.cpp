/*
 * Runs an App without a display: the loop settles work, draws requested frames, takes queued steps
 * and then waits or stops. Work goes through the attached handler, so an App must attach before
 * anything is driven. Windows belong to whoever opened them; the platform lists plain pointers and
 * drops one when its window reports that it is gone. Desktop services record the request or answer
 * with values set beforehand.
 */
#include "ui/headless/headless_platform.hpp"

#include <algorithm>

#include "ui/core/contract.hpp"

namespace ui {

HeadlessPlatform::HeadlessPlatform(std::shared_ptr<Clock> clock, std::unique_ptr<TextSystem> text_system)
    : clock_(clock ? std::move(clock) : std::make_shared<ManualClock>()),
      text_system_(text_system ? std::move(text_system) : std::make_unique<FixedTextSystem>()) {
    const Bounds screen{{0, 0}, {1920, 1080}};
    displays_.push_back(Display{DisplayId{1}, screen, {{0, 0}, {1920, 1040}}, 1.0f});
    if (auto* manual = dynamic_cast<ManualClock*>(clock_.get())) {
        // The hook captures this platform, and the clock is shared and may outlive it, so the
        // destructor has to clear the hook.
        manual->set_settle_hook([this] { run_until_parked(); });
    }
}

HeadlessPlatform::~HeadlessPlatform() {
    if (auto* manual = dynamic_cast<ManualClock*>(clock_.get())) {
        manual->set_settle_hook({});
    }
}

PlatformHandler& HeadlessPlatform::handler() {
    expect(handler_ != nullptr, "a HeadlessPlatform was driven before an App took it");
    return *handler_;
}

// --- Driving ---------------------------------------------------------------------------------------

void HeadlessPlatform::run_until_parked() {
    handler().run_until_parked();
}

ManualClock& HeadlessPlatform::manual_clock() {
    auto* manual = dynamic_cast<ManualClock*>(clock_.get());
    expect(manual != nullptr, "this HeadlessPlatform runs on a clock that is not a ManualClock");
    return *manual;
}

void HeadlessPlatform::advance_clock(Duration duration) {
    // Settling first lets pending work start its timers before time moves; settling afterwards
    // finishes what the timers set off.
    run_until_parked();
    manual_clock().advance(duration);
    run_until_parked();
}

std::size_t HeadlessPlatform::draw_frames() {
    std::size_t drawn = 0;
    // Drawing may open or close windows: walk the ids as they were, and look each one up again.
    drawing_.clear();
    for (HeadlessWindow* window : windows_) {
        drawing_.push_back(window->id());
    }
    for (WindowId id : drawing_) {
        HeadlessWindow* found = window(id);
        if (found != nullptr && found->draw_frame()) {
            ++drawn;
        }
    }
    return drawn;
}

void HeadlessPlatform::run() {
    handler().on_launch();
    while (!quit_requested_) {
        run_until_parked();
        // The work just run may have asked to quit; checking here avoids drawing another frame or
        // taking a step.
        if (quit_requested_) {
            break;
        }
        // Frames that animations keep asking for would come forever on a clock that stands still:
        // after a few at one instant, the loop moves on to its idle steps.
        const Instant now = clock_->now();
        if (now != last_frame_time_) {
            last_frame_time_ = now;
            frames_at_this_time_ = 0;
        }
        // With a limit of 3, a window that keeps asking is drawn three times at one instant. After
        // that the first test fails, draw_frames() is not called and the loop falls through to the
        // steps.
        if (frames_at_this_time_ < kFramesPerInstant && draw_frames() != 0) {
            // A clock that moves by itself is not counted, since its time changes anyway.
            if (!clock_->advances_by_itself()) {
                ++frames_at_this_time_;
            }
            continue;
        }
        if (!idle_steps_.empty()) {
            auto step = std::move(idle_steps_.front());
            // Removed before it runs, so a step may queue further steps.
            idle_steps_.pop_front();
            step();
            // A step may have changed something without moving the clock, so drawing gets a fresh
            // allowance.
            frames_at_this_time_ = 0;
            continue;
        }
        if (clock_->advances_by_itself()) {
            std::unique_lock lock(wake_mutex_);
            // The flag covers a wake that came before the wait began, as well as spurious
            // wake-ups.
            woken_.wait(lock, [this] { return wake_pending_; });
            wake_pending_ = false;
            continue;
        }
        // With no work, no step and a clock that stands still, waiting would not end by time
        // passing.
        stalled_ = true;
        break;
    }
}

void HeadlessPlatform::wake() {
    {
        // The flag is set under the lock so the waiting loop cannot miss it; the lock is released
        // before notifying.
        std::lock_guard lock(wake_mutex_);
        wake_pending_ = true;
    }
    woken_.notify_all();
}

// --- Desktop ---------------------------------------------------------------------------------------

void HeadlessPlatform::activate(bool) {
    ++activations_;
}

std::optional<Display> HeadlessPlatform::primary_display() const {
    if (displays_.empty()) {
        return std::nullopt;
    }
    return displays_.front();
}

void HeadlessPlatform::set_appearance(Appearance appearance) {
    appearance_ = appearance;
    // Walks a copy, so a change to the list during the calls does not disturb the loop.
    for (HeadlessWindow* window : std::vector<HeadlessWindow*>(windows_)) {
        window->set_appearance(appearance);
    }
}

std::expected<std::unique_ptr<PlatformWindow>, PlatformError> HeadlessPlatform::open_window(
    WindowId id, const WindowOptions& options, Bounds bounds, PlatformWindowEvents& events) {
    // Without any display the scale falls back to 1.
    const float scale = primary_display() ? primary_display()->scale_factor : 1.0f;
    auto window = std::make_unique<HeadlessWindow>(*this, id, options, bounds, scale, appearance_, events);
    windows_.push_back(window.get());
    // A window opened hidden or without focus leaves the active one as it is.
    if (options.focus && options.show) {
        window_activated(*window);
    }
    return window;
}

HeadlessWindow* HeadlessPlatform::window(WindowId id) const {
    for (HeadlessWindow* window : windows_) {
        if (window->id() == id) {
            return window;
        }
    }
    return nullptr;
}

void HeadlessPlatform::window_activated(HeadlessWindow& activated) {
    for (HeadlessWindow* window : std::vector<HeadlessWindow*>(windows_)) {
        if (window != &activated && window->is_active()) {
            window->set_active(false);
        }
    }
}

void HeadlessPlatform::window_gone(HeadlessWindow& window) {
    // Only takes the pointer off the list; the window itself is not deleted here.
    std::erase(windows_, &window);
}

// --- Services --------------------------------------------------------------------------------------

std::expected<void, PlatformError> HeadlessPlatform::open_url(std::string_view url) {
    opened_urls_.emplace_back(url);
    return {};
}

OneshotReceiver<PathPromptAnswer> HeadlessPlatform::prompt_for_paths(const PathPromptOptions& options) {
    path_prompts_.push_back(options);
    auto [sender, receiver] = oneshot<PathPromptAnswer>();
    // Sent before the receiver is returned, so the answer is already waiting. The stored answer
    // also serves later prompts.
    std::move(sender).send(path_prompt_answer_);
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(receiver);
}

}  // namespace ui
