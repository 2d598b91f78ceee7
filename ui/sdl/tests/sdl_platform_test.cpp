#include <gtest/gtest.h>

#include <SDL.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/sdl/sdl_os.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/tasks/manual_clock.hpp"

namespace ui {
namespace {

// A window's events, recorded: what SDL told the framework.
class RecordingEvents final : public PlatformWindowEvents {
  public:
    void on_frame() override { ++frames; }
    void on_active_changed(bool) override {}
    void on_hidden_or_minimized_changed(bool) override {}
    void on_bounds_changed() override { ++bounds_changes; }
    void on_appearance_changed() override {}
    void on_close_requested() override { ++close_requests; }
    bool on_input(const PlatformInput& input) override {
        inputs.push_back(input);
        return false;
    }
    std::optional<WindowControlArea> window_control_area_at(Point position) const override {
        return position.y < 32 ? std::optional(WindowControlArea::Drag) : std::nullopt;
    }
    int frames = 0;
    int bounds_changes = 0;
    int close_requests = 0;
    std::vector<PlatformInput> inputs;
};

class SdlPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        options.scale_factor = 1.5f;
        options.keep_frames = true;
        auto created = SdlPlatform::create(std::move(options));
        if (!created) {
            GTEST_SKIP() << "no offscreen SDL video: " << created.error().message;
        }
        platform = std::move(*created);
    }

    // Runs the loop; one that doesn't return is ended after a generous deadline, so the test fails
    // instead of hanging.
    void run_with_watchdog() {
        std::mutex mutex;
        std::condition_variable ended;
        bool returned = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) {
                platform->quit();
                platform->wake();
            }
        });
        platform->run();
        {
            const std::lock_guard lock(mutex);
            returned = true;
        }
        ended.notify_all();
        watchdog.join();
    }

    std::unique_ptr<SdlPlatform> platform;
    RecordingEvents events;
};

TEST_F(SdlPlatformTest, OpensAWindowAtTheScaledSize) {
    WindowOptions options;
    options.decorations = WindowDecorations::Client;
    auto window = platform->open_window(WindowId{1}, options, Bounds{{0, 0}, {400, 300}}, events);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    auto* sdl = platform->window(WindowId{1});
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(sdl->device_size(), (std::pair<std::uint32_t, std::uint32_t>{600, 450}));
    EXPECT_EQ((*window)->viewport_size(), (Size{400, 300}));
    EXPECT_FLOAT_EQ((*window)->scale_factor(), 1.5f);
    // Borderless, yet the system's shadow and rounding stay: decorations read system-drawn.
    EXPECT_EQ((*window)->decorations().kind, WindowDecorations::Server);
    const auto display = platform->primary_display();
    ASSERT_TRUE(display.has_value());
    EXPECT_FLOAT_EQ(display->scale_factor, 1.5f);
}

TEST_F(SdlPlatformTest, DrawsRequestedFramesOnlyAndReadsThemBack) {
    auto window = platform->open_window(WindowId{1}, WindowOptions{}, Bounds{{0, 0}, {40, 20}}, events);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    platform->pump();
    EXPECT_EQ(events.frames, 1);  // the first frame, asked for by opening
    platform->pump();
    EXPECT_EQ(events.frames, 1);  // nothing asked: nothing drawn
    (*window)->request_frame();
    platform->pump();
    EXPECT_EQ(events.frames, 2);

    Scene scene;
    scene.set_scale_factor(1.5f);
    scene.insert(
        Quad{0, Bounds{{0, 0}, {20, 20}}, ContentMask{Bounds{{0, 0}, {40, 20}}}, rgb(0xff0000), {}, {}, {}});
    (*window)->draw(scene);
    const auto& frame = platform->window(WindowId{1})->last_frame();
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width, 60u);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = frame->bgra.data() + (std::size_t{y} * frame->width + x) * 4;
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));      // red quad
    EXPECT_EQ(pixel(50, 10), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));  // the clear colour
}

TEST_F(SdlPlatformTest, AnswersTheWindowsOnlyCallsOnWindowsOnly) {
#ifdef _WIN32
    const auto build = platform->os_build_number();
    ASSERT_TRUE(build.has_value());
    EXPECT_GT(*build, 0u);
    if (const auto timing = platform->composition_timing()) {
        EXPECT_GT(timing->frequency, 0u);
        EXPECT_GT(timing->counter, 0u);
    }
#else
    EXPECT_EQ(platform->os_build_number(), std::nullopt);
    EXPECT_EQ(platform->composition_timing(), std::nullopt);
#endif
    // The heap compacts from any thread, also while the UI thread does.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([this] { platform->compact_heap(); });
    }
    platform->compact_heap();
    for (auto& thread : threads) {
        thread.join();
    }
}

TEST_F(SdlPlatformTest, WakeUpsFromAnotherThreadReachTheLoop) {
    struct Handler final : PlatformHandler {
        void on_launch() override {}
        void on_wake() override { ++wakes; }
        void run_until_parked() override {}
        int wakes = 0;
    } handler;
    platform->attach(handler);
    std::thread([this] {
        platform->wake();
        platform->wake();  // coalesced with the first
    }).join();
    platform->pump();
    EXPECT_EQ(handler.wakes, 1);
}

TEST_F(SdlPlatformTest, HitTestGivesResizeEdgesThenDragAreas) {
    // 400 × 300 logical at scale 1.5: 600 × 450 device pixels; the events answer "drag" above y 32.
    struct Point {
        std::string_view name;
        int x, y;  // device pixels
        SDL_HitTestResult expected;
    };
    struct Case {
        bool resizable;
        bool movable;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {true,
         true,
         {{"top-left corner", 3, 3, SDL_HITTEST_RESIZE_TOPLEFT},
          {"bottom-right corner", 597, 447, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
          {"right edge", 595, 200, SDL_HITTEST_RESIZE_RIGHT},
          {"top edge, over the drag area", 300, 5, SDL_HITTEST_RESIZE_TOP},
          {"inside the border, drag area", 300, 20, SDL_HITTEST_DRAGGABLE},
          {"below the drag area", 300, 200, SDL_HITTEST_NORMAL}}},
        {false,
         true,
         {{"not resizable: the edge drags", 300, 5, SDL_HITTEST_DRAGGABLE},
          {"not resizable: the corner is ordinary", 597, 447, SDL_HITTEST_NORMAL}}},
        {false, false, {{"not movable: no drag area", 300, 20, SDL_HITTEST_NORMAL}}},
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        WindowOptions options;
        options.decorations = WindowDecorations::Client;
        options.is_resizable = c.resizable;
        options.is_movable = c.movable;
        auto window = platform->open_window(WindowId{id}, options, Bounds{{0, 0}, {400, 300}}, events);
        if (!window) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
        }
        for (const Point& p : c.points) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(platform->window(WindowId{id})->hit_test_at(p.x, p.y), p.expected);
        }
        ++id;
    }
}

TEST_F(SdlPlatformTest, PacesFramesByTheInactiveInterval) {
    WindowOptions options;
    options.inactive_frame_interval = std::chrono::milliseconds(500);
    auto window = platform->open_window(WindowId{1}, options, Bounds{{0, 0}, {40, 20}}, events);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    SdlWindow& sdl = *platform->window(WindowId{1});
    if (sdl.is_active()) {
        GTEST_SKIP() << "the window has the keyboard focus here";
    }
    constexpr std::int64_t ms = 1'000'000;
    const std::int64_t start = 10'000 * ms;
    EXPECT_FALSE(sdl.draw_if_due(start).has_value());  // the first frame: at once
    EXPECT_EQ(events.frames, 1);
    (*window)->draw(Scene{});
    (*window)->request_frame();
    EXPECT_EQ(sdl.draw_if_due(start + 100 * ms), 400 * ms);  // asked, not due: the wait until it is
    EXPECT_EQ(events.frames, 1);
    EXPECT_FALSE(sdl.draw_if_due(start + 500 * ms).has_value());
    EXPECT_EQ(events.frames, 2);
    (*window)->draw(Scene{});
    EXPECT_FALSE(sdl.draw_if_due(start + 5'000 * ms).has_value());  // nothing asked: nothing drawn
    EXPECT_EQ(events.frames, 2);
}

// A window's events as the App gives them for an animation: each frame draws and asks for the next,
// until `last` frames are drawn; then `done` runs.
class AnimatingEvents final : public PlatformWindowEvents {
  public:
    void on_frame() override {
        ++frames;
        window->draw(Scene{});
        if (frames < last) {
            window->request_frame();
        } else if (done) {
            done();
        }
    }
    void on_active_changed(bool) override {}
    void on_hidden_or_minimized_changed(bool) override {}
    void on_bounds_changed() override {}
    void on_appearance_changed() override {}
    void on_close_requested() override {}
    bool on_input(const PlatformInput&) override { return false; }
    std::optional<WindowControlArea> window_control_area_at(Point) const override { return std::nullopt; }
    PlatformWindow* window = nullptr;
    int frames = 0;
    int last = 3;
    std::function<void()> done;
};

// No input and no compositor: nothing announces the frame an animation asks for while one is drawn,
// so the frame drawn itself says when the next is due (the loop would otherwise sleep until input).
TEST_F(SdlPlatformTest, AFrameThatAsksForTheNextSaysWhenThatOneIsDue) {
    AnimatingEvents animating;
    WindowOptions options;
    options.inactive_frame_interval = std::chrono::milliseconds(500);
    auto window = platform->open_window(WindowId{1}, options, Bounds{{0, 0}, {40, 20}}, animating);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    animating.window = window->get();
    SdlWindow& sdl = *platform->window(WindowId{1});
    if (sdl.is_active()) {
        GTEST_SKIP() << "the window has the keyboard focus here";
    }
    constexpr std::int64_t ms = 1'000'000;
    const std::int64_t start = 10'000 * ms;
    struct Step {
        std::int64_t at;
        std::optional<std::int64_t> wait;
        int frames;
    };
    const Step steps[] = {
        {start, 500 * ms, 1},                   // drawn, and the next asked for: due an interval on
        {start + 100 * ms, 400 * ms, 1},        // not due yet
        {start + 500 * ms, 500 * ms, 2},        // drawn, the next asked for again
        {start + 1'000 * ms, std::nullopt, 3},  // the animation's last frame asks for none
        {start + 5'000 * ms, std::nullopt, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.at - start) / ms);
        EXPECT_EQ(sdl.draw_if_due(step.at), step.wait);
        EXPECT_EQ(animating.frames, step.frames);
    }
}

// The run loop itself, with a window animating and nothing else happening: every frame the animation
// asks for is drawn, and its last one ends the run. A loop that slept until the next input would
// never get there: after a generous deadline it is woken to fail.
TEST_F(SdlPlatformTest, TheRunLoopDrawsAnAnimationToItsEndWithoutInput) {
    // A second of frames at 60 Hz: longer than the events of a window's first showing last, which
    // would wake a loop that slept until the next input.
    AnimatingEvents animating;
    animating.last = 60;
    animating.done = [this] { platform->quit(); };
    auto window = platform->open_window(WindowId{1}, WindowOptions{}, Bounds{{0, 0}, {40, 20}}, animating);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    animating.window = window->get();
    struct Handler final : PlatformHandler {
        void on_launch() override {}
        void on_wake() override {}
        void run_until_parked() override {}
    } handler;
    platform->attach(handler);
    run_with_watchdog();
    EXPECT_EQ(animating.frames, 60);
}

TEST_F(SdlPlatformTest, TheRunLoopSleepsUntilAnotherThreadWakesIt) {
    // The loop is entered with nothing to do; a thread started at launch wakes it, and the wake-up
    // quits it. A lost wake-up would leave run() sleeping.
    struct Handler final : PlatformHandler {
        explicit Handler(SdlPlatform& p) : platform(p) {}
        void on_launch() override {
            waker = std::thread([this] { platform.wake(); });
        }
        void on_wake() override {
            ++wakes;
            platform.quit();
        }
        void run_until_parked() override {}
        SdlPlatform& platform;
        std::thread waker;
        int wakes = 0;
    } handler(*platform);
    platform->attach(handler);
    platform->run();
    handler.waker.join();
    EXPECT_EQ(handler.wakes, 1);
}

#ifndef _WIN32
// SDL turns a termination signal into its quit event, which reaches the queue only when the queue is
// looked at: the loop, asleep with nothing to do, must still see it and ask the window to close.
TEST_F(SdlPlatformTest, ATerminationSignalAsksTheSleepingWindowToClose) {
    struct ClosingEvents final : PlatformWindowEvents {
        explicit ClosingEvents(SdlPlatform& p) : platform(p) {}
        void on_frame() override {}
        void on_active_changed(bool) override {}
        void on_hidden_or_minimized_changed(bool) override {}
        void on_bounds_changed() override {}
        void on_appearance_changed() override {}
        void on_close_requested() override {
            ++close_requests;
            platform.quit();
        }
        bool on_input(const PlatformInput&) override { return false; }
        std::optional<WindowControlArea> window_control_area_at(Point) const override { return std::nullopt; }
        SdlPlatform& platform;
        int close_requests = 0;
    } closing(*platform);
    auto window = platform->open_window(WindowId{1}, WindowOptions{}, Bounds{{0, 0}, {200, 100}}, closing);
    if (!window) {
        GTEST_SKIP() << "no OpenGL 3.3 window: " << window.error().message;
    }
    struct Handler final : PlatformHandler {
        void on_launch() override { ::kill(::getpid(), SIGTERM); }
        void on_wake() override {}
        void run_until_parked() override {}
    } handler;
    platform->attach(handler);
    run_with_watchdog();
    EXPECT_EQ(closing.close_requests, 1);
}
#endif

// Tests may hand the platform a clock of their own, to draw at chosen instants.
TEST(SdlPlatformClock, AnInjectedClockIsTheOneThePlatformReads) {
    auto manual = std::make_shared<ManualClock>();
    SdlPlatformOptions options;
    options.video_driver = UI_TEST_VIDEO_DRIVER;
    options.clock = manual;
    auto created = SdlPlatform::create(std::move(options));
    if (!created) {
        GTEST_SKIP() << "no offscreen SDL video: " << created.error().message;
    }
    const Instant start = (*created)->clock().now();
    EXPECT_EQ(start, manual->now());
    manual->advance(std::chrono::milliseconds(250));
    EXPECT_EQ((*created)->clock().now() - start, std::chrono::milliseconds(250));
}

TEST_F(SdlPlatformTest, OpensOnlyWebAndMailLinks) {
    for (std::string_view url :
         {"file:///etc/passwd", "-x", "javascript:alert(1)", "C:\\Windows\\notepad.exe", ""}) {
        SCOPED_TRACE(url);
        auto opened = platform->open_url(url);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message,
                  "only http, https and mailto links are opened: " + std::string(url));
    }
}

#ifndef _WIN32
TEST(DesktopPreferences, ReadsBothKeysFromTheSettingsListing) {
    struct Case {
        const char* name;
        const char* listing;
        std::optional<Appearance> appearance;
        std::optional<bool> reduced_motion;
    };
    const Case cases[] = {
        {"dark, animations off",
         "org.gnome.desktop.interface clock-format '24h'\n"
         "org.gnome.desktop.interface color-scheme 'prefer-dark'\n"
         "org.gnome.desktop.interface enable-animations false\n",
         Appearance::Dark, true},
        {"the defaults",
         "org.gnome.desktop.interface color-scheme 'default'\norg.gnome.desktop.interface enable-animations "
         "true",
         Appearance::Light, false},
        // An older desktop without the colour scheme; a key that only begins like one is not it.
        {"no colour scheme",
         "org.gnome.desktop.interface color-schemes 'prefer-dark'\n"
         "org.gnome.desktop.interface enable-animations false\n",
         std::nullopt, true},
        {"nothing listed", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const sdl_os::DesktopPreferences preferences = sdl_os::preferences_from_gsettings(c.listing);
        EXPECT_EQ(preferences.appearance, c.appearance) << c.name;
        EXPECT_EQ(preferences.reduced_motion, c.reduced_motion) << c.name;
    }
}
#endif

}  // namespace
}  // namespace ui
