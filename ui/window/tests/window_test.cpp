// Windows on the headless platform: opening, state and its subscriptions, operations, closing,
// the run loop; the platform services; reduced motion; the asset cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ui/runtime/tests/embedded_fixtures.hpp"
#include "ui/testing/headless_app.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::CountingView;
using testing::HeadlessApp;

// Opens a window whose root is a fresh CountingView and returns its typed handle. The result is
// checked before it is dereferenced, so a failed opening stops here with a clear message.
WindowHandle<CountingView> open_counting(App& app, WindowOptions options = {}) {
    auto window = app.open_window(options, [](Window&, App& a) { return a.new_entity(CountingView{}); });
    expect(window.has_value(), "the headless platform opens every window");
    return *window;
}

TEST(Window, OpensCentredOnThePrimaryDisplayOrAtTheOriginWithoutOne) {
    struct Case {
        const char* name;
        std::vector<Display> displays;
        Bounds expected;
    };
    // Centring uses the display's full bounds, not the smaller second rectangle. In the first case
    // y is (1080 - 540) / 2 = 270, where a height of 1040 would give 250. In the second, x is
    // -1280 + (1280 - 640) / 2 = -960 and y is 100 + (1024 - 540) / 2 = 342. The display listed
    // first is the one used, whatever its id.
    const Case cases[] = {
        {"1920 x 1080 at the origin",
         {Display{{1}, {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1}},
         {{640, 270}, {640, 540}}},
        {"primary display away from the origin",
         {Display{{2}, {{-1280, 100}, {1280, 1024}}, {{-1280, 100}, {1280, 984}}, 1.5f},
          Display{{1}, {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1}},
         {{-960, 342}, {640, 540}}},
        {"no display", {}, {{0, 0}, {640, 540}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessApp h;
        // Set before the window opens, because the position is worked out from the displays
        // present at opening.
        h.platform.set_displays(c.displays);
        WindowOptions options;
        options.bounds = WindowBounds::centered({640, 540});
        auto window = open_counting(h.app, options);
        EXPECT_EQ(h.platform.window(window.window_id())->bounds(), c.expected);
    }
}

TEST(Window, TheWindowsOnlyCallsAnswerWhatWasSetAndAreRecorded) {
    HeadlessApp h;
    Platform& platform = h.app.platform();
    // Both values are unset on a new headless platform and read as nullopt, not as zeros.
    EXPECT_EQ(platform.composition_timing(), std::nullopt);
    EXPECT_EQ(platform.os_build_number(), std::nullopt);
    const CompositionTiming timing{123'456, 10'000'000, 166'667, 120'000};
    h.platform.set_composition_timing(timing);
    h.platform.set_os_build_number(22631);
    EXPECT_EQ(platform.composition_timing(), timing);
    EXPECT_EQ(platform.os_build_number(), 22631u);
    // Two calls of each: one before the value was set and one after. Calls answered with nullopt
    // count too.
    EXPECT_EQ(h.platform.composition_timing_asks(), 2u);
    EXPECT_EQ(h.platform.os_build_number_asks(), 2u);

    // Heap compaction from the UI thread and from others at once.
    std::thread first([&platform] { platform.compact_heap(); });
    std::thread second([&platform] { platform.compact_heap(); });
    platform.compact_heap();
    // Both threads must be joined before the counter is read; otherwise their compactions might
    // not be in it yet.
    first.join();
    second.join();
    EXPECT_EQ(h.platform.heap_compactions(), 3u);

    auto window = open_counting(h.app);
    HeadlessWindow& native = *h.platform.window(window.window_id());
    // Starts the record empty, so the indexes below refer to the two calls made in this test.
    native.clear_operations();
    (void)AnyWindowHandle(window).update(h.app, [](Window& w, App&) {
        w.set_corner_preference(CornerPreference::RoundSmall);
        w.set_corner_preference(CornerPreference::DoNotRound);
    });
    // Both calls are kept in order, though the second replaces the first one's preference.
    ASSERT_EQ(native.operations().size(), 2u);
    EXPECT_EQ(native.operations()[0].kind, WindowOperation::Kind::SetCornerPreference);
    EXPECT_EQ(native.operations()[0].corner, CornerPreference::RoundSmall);
    EXPECT_EQ(native.operations()[1].corner, CornerPreference::DoNotRound);
}

TEST(Window, KeepsItsOptionsAndStartsActiveAndShown) {
    HeadlessApp h;
    WindowOptions options;
    options.titlebar = TitlebarOptions{"Example Setup", false};
    options.is_resizable = false;
    options.min_size = Size{640, 540};
    options.inactive_frame_interval = 33'333'000ns;
    auto window = open_counting(h.app, options);
    HeadlessWindow& native = *h.platform.window(window.window_id());
    // The title was given only through the titlebar options, so this shows that opening passes it
    // on to the platform window.
    EXPECT_EQ(native.title(), "Example Setup");
    EXPECT_EQ(native.options().inactive_frame_interval, 33'333'000ns);
    EXPECT_EQ(native.options().min_size, (Size{640, 540}));
    Window& w = *h.app.find_window(window.window_id());
    EXPECT_TRUE(w.is_active());
    EXPECT_FALSE(w.is_hidden_or_minimized());
    // Opening alone makes the window active; nothing in the test activates it.
    EXPECT_EQ(h.app.active_window(), AnyWindowHandle(window));
    EXPECT_EQ(h.app.windows(), (std::vector<AnyWindowHandle>{window}));
}

// Calls the window's operations in one update and compares the platform window's whole record with
// the expected list, arguments included.
TEST(Window, OperationsReachThePlatformWindow) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    auto icon = std::make_shared<RenderImage>();
    (void)AnyWindowHandle(window).update(h.app, [&](Window& w, App&) {
        w.set_title("Renamed");
        w.start_window_move();
        w.start_window_resize(ResizeEdge::BottomLeft);
        w.show_window_menu({12, 8});
        w.set_icon(icon);
        // Zoom comes before minimize so that the checks at the end can see both states at once:
        // the window stays maximized while it is minimized.
        w.zoom();
        w.minimize();
    });
    using K = WindowOperation::Kind;
    // Fields left out of an entry keep their defaults and are still compared, so an operation that
    // filled in a stray argument would fail. The record was not cleared beforehand, so opening
    // must have added nothing to it.
    const std::vector<WindowOperation> expected = {
        {.kind = K::SetTitle, .text = "Renamed"},
        {.kind = K::StartMove},
        {.kind = K::StartResize, .edge = ResizeEdge::BottomLeft},
        {.kind = K::ShowWindowMenu, .position = {12, 8}},
        {.kind = K::SetIcon, .image_id = icon->id},
        {.kind = K::Zoom},
        {.kind = K::Minimize},
    };
    HeadlessWindow& native = *h.platform.window(window.window_id());
    EXPECT_EQ(native.operations(), expected);
    Window& w = *h.app.find_window(window.window_id());
    EXPECT_TRUE(w.is_maximized());
    EXPECT_TRUE(w.is_hidden_or_minimized());
    // Minimizing also takes the activation away.
    EXPECT_FALSE(w.is_active());
}

// Subscribes to four kinds of change on one window, drives the changes from the platform side and
// compares a shared log, which checks the order as well as the content.
TEST(Window, StateSubscriptionsAreToldAfterEachChange) {
    HeadlessApp h;
    auto first = open_counting(h.app);
    auto second = open_counting(h.app);  // takes the focus from the first
    std::vector<std::string> log;
    Window& w = *h.app.find_window(first.window_id());
    // These callbacks return nothing, which keeps the subscription going; the activation one is
    // told twice below.
    auto a = w.observe_activation(
        [&](Window& win, App&) { log.push_back(win.is_active() ? "active" : "inactive"); });
    auto v =
        w.observe_visibility([&](bool hidden, Window&, App&) { log.push_back(hidden ? "hidden" : "shown"); });
    auto p = w.observe_appearance(
        [&](Window& win, App&) { log.push_back(win.appearance() == Appearance::Dark ? "dark" : "light"); });
    auto b = w.observe_bounds(
        [&](Window& win, App&) { log.push_back(std::to_string(int(win.viewport_size().width))); });
    int once = 0;
    // Activation changes twice below, but returning false ends this subscription after the first,
    // so the count stays at 1.
    auto o = w.observe_activation([&](Window&, App&) {
        ++once;
        return false;  // ends itself
    });

    HeadlessWindow& native = *h.platform.window(first.window_id());
    // The second window holds the focus at this point, so this is a real change. Each native call
    // is reported on its own, and its callback has run by the time the next call is made.
    native.set_active(true);
    native.set_hidden(true);
    native.set_hidden(false);
    // Set on the platform, not on the window; the window still has to hear of it.
    h.platform.set_appearance(Appearance::Dark);
    native.set_bounds({{0, 0}, {800, 600}});
    native.set_active(false);
    EXPECT_EQ(log, (std::vector<std::string>{"active", "hidden", "shown", "dark", "800", "inactive"}));
    EXPECT_EQ(once, 1);
    // The second window lost the focus when the first was activated and does not get it back when
    // the first is deactivated, so no window is active.
    EXPECT_EQ(h.app.active_window(), std::nullopt);
    (void)second;
}

TEST(Window, ActivatingAMinimisedWindowReportsItShown) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    Window& w = *h.app.find_window(window.window_id());
    std::vector<std::string> log;
    auto v =
        w.observe_visibility([&](bool hidden, Window&, App&) { log.push_back(hidden ? "hidden" : "shown"); });
    (void)AnyWindowHandle(window).update(h.app, [](Window& win, App&) { win.minimize(); });
    // Activating is the only call made here; being shown again must follow from it, and the
    // visibility subscription must be told.
    h.platform.window(window.window_id())->set_active(true);
    EXPECT_FALSE(w.is_hidden_or_minimized());
    EXPECT_EQ(log, (std::vector<std::string>{"hidden", "shown"}));
}

TEST(Window, ClosesAtTheEndOfTheUpdateAndUpdatesByHandleThenFail) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    // A second window keeps the app from quitting, which closing the last one would bring about.
    auto keep_open = open_counting(h.app);
    std::vector<std::uint64_t> closed;
    auto s = h.app.on_window_closed([&](App&, WindowId id) { closed.push_back(id.value); });
    // Holds the root view's entity past the close; the window must go even though its view is
    // still referenced.
    auto root = *window.root_view(h.app);
    (void)window.update(h.app, [&](CountingView&, Window& w, Context<CountingView>&) {
        // Marks the window for closing. It stays findable for the rest of this callback and is
        // removed when the update ends.
        w.close();
        EXPECT_NE(h.app.find_window(window.window_id()), nullptr);  // still there during the update
    });
    EXPECT_EQ(h.app.find_window(window.window_id()), nullptr);
    EXPECT_EQ(closed, (std::vector<std::uint64_t>{window.window_id().value}));
    // The callback does not run for a closed window; the handle reports WindowGone in its place.
    EXPECT_EQ(window.update(h.app, [](CountingView&, Window&, Context<CountingView>&) { return 1; }),
              (std::expected<int, WindowGone>(std::unexpected(WindowGone{}))));
    // The platform's side of the window is released too, not just the App's entry.
    EXPECT_EQ(h.platform.window(window.window_id()), nullptr);
    EXPECT_FALSE(h.platform.quit_requested());  // another window is still open
    (void)root;
    (void)keep_open;
}

TEST(Window, ANextFrameCallbackMayCloseItsWindow) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    auto keep_open = open_counting(h.app);
    (void)window.update(h.app, [](CountingView&, Window& w, Context<CountingView>&) {
        // The close happens inside the frame's own update, between the platform asking for a frame
        // and the window being drawn.
        w.on_next_frame([](Window& closing, App&) { closing.close(); });
    });
    // The window is removed when the frame's update ends; the frame must not draw it after that.
    h.platform.draw_frames();
    EXPECT_EQ(h.app.find_window(window.window_id()), nullptr);
    EXPECT_NE(h.app.find_window(keep_open.window_id()), nullptr);
}

TEST(Window, AWindowBoundTaskEndsWhenItsWindowCloses) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    int ticks = 0;
    // The loop has no exit of its own, so cancellation by the window's closing is the one thing
    // that can end it.
    auto task = h.app.spawn_in(window, [&](AnyWindowHandle, App& app) -> Task<void> {
        for (;;) {
            co_await app.timer(10ms);
            ++ticks;
        }
    });
    // The timer fires at 10 and 20ms, and the third tick would be due at 30ms, so 25ms gives two.
    h.platform.advance_clock(25ms);
    EXPECT_EQ(ticks, 2);
    // Closes from the platform's side, as a user would, and not through Window::close().
    h.platform.window(window.window_id())->request_close();
    EXPECT_TRUE(task.is_cancelled());
    // Were the task still alive, this would add ticks at 30, 40, 50, 60 and 70ms.
    h.platform.advance_clock(50ms);
    EXPECT_EQ(ticks, 2);

    auto late = h.app.spawn_in(window, [&](AnyWindowHandle, App&) -> Task<void> {
        ++ticks;
        co_return;
    });
    h.platform.run_until_parked();
    EXPECT_TRUE(late.is_cancelled());  // spawned into a window that is gone: never runs
    EXPECT_EQ(ticks, 2);
}

// Runs the real loop with a task that closes the only window after 100ms, and expects run() to
// return because of that and not because it had nothing left to do.
TEST(Run, ReturnsAfterTheLastWindowCloses) {
    HeadlessApp h;
    // Declared outside the run callback so that the handle can still be checked once the loop has
    // returned.
    std::optional<WindowHandle<CountingView>> opened;
    // The headless clock moves only when told. Without this the timer would never fire and the
    // loop would stall with its window open.
    h.platform.on_idle([&] { h.platform.advance_clock(100ms); });
    h.app.run([&](App& app) {
        opened = open_counting(app);
        app.spawn_in(*opened,
                     [](AnyWindowHandle w, App& a) -> Task<void> {
                         co_await a.timer(100ms);
                         (void)w.update(a, [](Window& window, App&) { window.close(); });
                     })
            .detach();
    });
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(h.platform.stalled());
    EXPECT_TRUE(h.app.windows().empty());
    EXPECT_GE(h.app.find_window(opened->window_id()) == nullptr, true);
}

TEST(Run, ReturnsOnQuitAndReportsAStalledLoop) {
    {
        HeadlessApp h;
        h.app.run([](App& app) {
            (void)open_counting(app);
            // Quitting from inside the start callback must end the loop even though a window is
            // open.
            app.quit();
        });
        EXPECT_FALSE(h.platform.stalled());
        EXPECT_TRUE(h.app.is_quitting());
    }
    {
        HeadlessApp h;
        h.app.run([](App& app) { (void)open_counting(app); });  // nothing will ever close it
        // With nothing pending and a window still open, the headless loop returns and reports the
        // stall instead of waiting forever.
        EXPECT_TRUE(h.platform.stalled());
        EXPECT_EQ(h.app.windows().size(), 1u);
    }
}

TEST(Window, NextFrameCallbacksRunAtTheNextFrameAndAskForIt) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    // Draws the opening frame first, so that the counts below come from the callbacks alone.
    h.platform.draw_frames();
    int frames = 0;
    h.app.find_window(window.window_id())->on_next_frame([&](Window& w, App&) {
        ++frames;
        // A callback added while the callbacks run belongs to the following frame. Had it run in
        // the same pass, the count would be 2 after the first draw.
        w.on_next_frame([&](Window&, App&) { ++frames; });
    });
    // Nothing made the window dirty, so this one frame exists because on_next_frame asked for it.
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(frames, 2);
    // The second callback adds no further one, so the window is idle again.
    EXPECT_EQ(h.platform.draw_frames(), 0u);
}

TEST(Window, AfterNextFrameCallbacksRunOnceTheNextFrameIsDrawnAndAskForNone) {
    HeadlessApp h;
    auto window = open_counting(h.app);
    h.platform.draw_frames();
    std::vector<std::uint64_t> seen;
    Window& w = *h.app.find_window(window.window_id());
    // Logs the frame count as the callback sees it, which tells whether it ran before or after the
    // frame was drawn.
    w.after_next_frame([&](Window& drawn, App&) { seen.push_back(drawn.frames_drawn()); });
    EXPECT_EQ(h.platform.draw_frames(), 0u);  // it asks for no frame
    EXPECT_TRUE(seen.empty());
    // Read before the refresh, so that the drawn frame must show up as before + 1.
    const std::uint64_t before = w.frames_drawn();
    w.refresh();
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{before + 1}));  // after that frame, once
    // A second frame shows that the callback was dropped after its first run.
    w.refresh();
    h.platform.draw_frames();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(ReducedMotion, TheFlagRedrawsEveryWindowAndIsNotThePlatformsPreference) {
    HeadlessApp h;
    auto first = open_counting(h.app);
    auto second = open_counting(h.app);
    h.platform.draw_frames();
    // The platform's preference is readable through the app, but it neither sets the app's own
    // flag nor causes a redraw.
    h.platform.set_prefers_reduced_motion(true);
    EXPECT_TRUE(h.app.prefers_reduced_motion());
    EXPECT_FALSE(h.app.reduced_motion());  // never copied by itself
    EXPECT_EQ(h.platform.draw_frames(), 0u);

    h.app.set_reduced_motion(true);
    // One frame for each of the two open windows.
    EXPECT_EQ(h.platform.draw_frames(), 2u);
    h.app.set_reduced_motion(true);  // no change, no redraw
    EXPECT_EQ(h.platform.draw_frames(), 0u);
    (void)first;
    (void)second;
}

// Checks the services an app reaches through the platform, with the headless platform supplying
// answers and recording what was asked of it.
TEST(PlatformServices, PathPromptURLsActivationAndHttpHook) {
    HeadlessApp h;
    // The answer is stored before the prompt is made, so the awaiting task can finish without a
    // dialog.
    h.platform.set_path_prompt_answer(std::optional<std::vector<std::filesystem::path>>({"/home/user/Apps"}));
    // Still empty after the run if the task never received an answer, which keeps that case apart
    // from an answer without paths.
    std::optional<PathPromptAnswer> answer;
    auto task = h.app.spawn([&](App& app) -> Task<void> {
        // GCC 12 mishandles non-trivial temporaries inside a co_await expression: name them first.
        const PathPromptOptions options{
            .files = false, .directories = true, .multiple = false, .prompt = "Install here"};
        auto pending = app.prompt_for_paths(options);
        auto picked = co_await pending;
        if (picked) {
            answer = std::move(*picked);
        }
    });
    h.platform.run_until_parked();
    // Unwraps three levels in order: the task stored an answer, the answer holds a value, and that
    // value holds paths. Each check guards the one after it.
    ASSERT_TRUE(answer.has_value() && answer->has_value() && answer->value().has_value());
    EXPECT_EQ(answer->value()->front(), std::filesystem::path("/home/user/Apps"));
    EXPECT_EQ(h.platform.path_prompts().at(0).prompt, "Install here");

    EXPECT_TRUE(h.app.open_url("https://example.com/").has_value());
    EXPECT_EQ(h.platform.opened_urls(), (std::vector<std::string>{"https://example.com/"}));
    h.app.activate(true);
    EXPECT_EQ(h.platform.activations(), 1u);
    // No HTTP client is provided unless one is set.
    EXPECT_EQ(h.app.platform().http_client(), nullptr);
}

struct Picture {
    using Output = std::string;
};

// Asks for the same asset from a view and from the test while the load is held open, then finishes
// the load and checks the shared result and the redraw.
TEST(AssetCache, OneSharedLoadPerKeyNotifiesTheViewsThatWaited) {
    HeadlessApp h;
    // The load waits on this channel, so the test decides when it finishes and can look at the
    // pending state first.
    auto [sender, receiver] = oneshot<std::string>();
    int loads = 0;
    // The receiver sits in a shared pointer because this callable is copied into the view and also
    // passed again below; the copies have to wait on the same channel.
    auto start = [&, rx = std::make_shared<OneshotReceiver<std::string>>(std::move(receiver))](
                     App&) -> Task<std::string> {
        ++loads;
        auto bytes = co_await *rx;
        // A receive that yields no value becomes the text "error", so the task still completes
        // with an output.
        co_return bytes ? *bytes : std::string("error");
    };
    auto window = *h.app.open_window({}, [&](Window&, App& app) {
        CountingView view;
        view.reads.push_back([&, start](App& a) { (void)a.load_asset<Picture>(7, start); });
        return app.new_entity(std::move(view));
    });
    h.platform.draw_frames();
    h.platform.run_until_parked();
    // The key already has a load, so start is not run again and the count stays at 1.
    auto result = h.app.load_asset<Picture>(7, start);  // the same pending load
    EXPECT_FALSE(result.is_ready());
    EXPECT_EQ(loads, 1);

    std::move(sender).send("pixels");
    h.platform.run_until_parked();
    ASSERT_TRUE(result.is_ready());
    EXPECT_EQ(*result.get(), "pixels");
    EXPECT_TRUE(h.app.find_window(window.window_id())->is_dirty());  // the waiting view draws again
    // Removing reports that an entry was there, and a lookup afterwards finds nothing.
    EXPECT_TRUE(h.app.asset_cache().remove<Picture>(7));
    EXPECT_FALSE(h.app.asset_cache().find<Picture>(7).has_value());
}

// Every key lands in one bucket: only comparing whole keys tells the assets apart.
struct Thumbnail {
    struct Key {
        std::string path;
        std::uint32_t width = 0;
        // Compares path and width together; with a constant hash this is all that separates two
        // keys.
        bool operator==(const Key&) const = default;
    };
    using Output = std::string;
    static std::uint64_t hash(const Key&) { return 42; }
};

// Loads three keys that share a hash, then checks that results, reuse and removal each go by the
// whole key.
TEST(AssetCache, KeysWithOneHashAreKeptApart) {
    HeadlessApp h;
    int loads = 0;
    // Builds a loader that returns the given text and counts its runs, so that each result can be
    // traced to the request that made it.
    auto start_with = [&](std::string value) {
        return [&loads, value](App&) -> Task<std::string> {
            ++loads;
            co_return value;
        };
    };
    const Thumbnail::Key a{"a.png", 64};
    const Thumbnail::Key b{"b.png", 64};
    // Same path as the first key and a different width, so a comparison by path alone would return
    // "A" here.
    const Thumbnail::Key a_wider{"a.png", 96};
    auto first = h.app.load_asset<Thumbnail>(a, start_with("A"));
    auto second = h.app.load_asset<Thumbnail>(b, start_with("B"));
    auto third = h.app.load_asset<Thumbnail>(a_wider, start_with("A96"));
    h.platform.run_until_parked();
    EXPECT_EQ(loads, 3);
    ASSERT_TRUE(first.is_ready() && second.is_ready() && third.is_ready());
    EXPECT_EQ(*first.get(), "A");
    EXPECT_EQ(*second.get(), "B");
    EXPECT_EQ(*third.get(), "A96");
    // A known key returns the existing load, and the loader for "again" never runs.
    EXPECT_TRUE(h.app.load_asset<Thumbnail>(a, start_with("again")).same_as(first));
    EXPECT_EQ(loads, 3);

    // A number key of another kind never meets these.
    EXPECT_FALSE(h.app.asset_cache().find<Picture>(42).has_value());
    EXPECT_EQ(h.app.asset_cache().size(), 3u);
    // Removing one key must leave the others in its bucket alone, as the lookup of the first key
    // confirms. A second removal of the same key reports false.
    EXPECT_TRUE(h.app.asset_cache().remove<Thumbnail>(b));
    EXPECT_FALSE(h.app.asset_cache().find<Thumbnail>(b).has_value());
    EXPECT_TRUE(h.app.asset_cache().find<Thumbnail>(a).has_value());
    EXPECT_FALSE(h.app.asset_cache().remove<Thumbnail>(b));
}

// Binary mode matters on Windows, where text mode would turn CR LF into LF and change the size. A
// file that cannot be opened yields an empty vector, which the caller's size check catches.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Embedding, BuiltInFilesKeepTheirBytes) {
    const std::filesystem::path folder = UI_EMBED_FIXTURE_DIR;
    const auto on_disk = read_file(folder / "all_bytes.bin");
    // 256 byte values, 2 for CR LF, 1 zero and 3 letters make 262. Asserting it first keeps a
    // missing file from looking like a content mismatch.
    ASSERT_EQ(on_disk.size(), 262u);  // every byte value, then CR LF, a zero and "end"
    EXPECT_TRUE(std::ranges::equal(fixtures::all_bytes, on_disk));
    EXPECT_TRUE(fixtures::empty.empty());

    // Served from an asset source as they are, not copied.
    const EmbeddedAssetSource source{{"data/all_bytes.bin", fixtures::all_bytes},
                                     {"empty.txt", fixtures::empty}};
    const auto loaded = source.load("data/all_bytes.bin");
    ASSERT_TRUE(loaded.has_value());
    // Equal addresses, and not just equal bytes, show that the source handed out the embedded
    // array itself.
    EXPECT_EQ(loaded->bytes().data(), fixtures::all_bytes.data());
    const auto empty = source.load("empty.txt");
    ASSERT_TRUE(empty.has_value());  // an empty asset is there, unlike a missing one
    EXPECT_EQ(empty->size(), 0u);
}

// Static storage: the source keeps a span over this array, so the array must outlive all the bytes
// handed out from it.
constexpr std::uint8_t kLogo[] = {0x89, 'P', 'N', 'G'};

TEST(AssetSource, EmbeddedBytesAreHandedOutUncopiedFromAnyThread) {
    HeadlessApp h;
    // The app has a source object even before one is set; it just finds nothing, so callers need
    // no null check.
    EXPECT_FALSE(h.app.asset_source()->load("icons/logo.png").has_value());  // none set

    h.app.set_asset_source(std::make_shared<EmbeddedAssetSource>(
        EmbeddedAssetSource{{"icons/logo.png", std::span<const std::uint8_t>(kLogo)}}));
    const auto source = h.app.asset_source();
    const auto logo = source->load("icons/logo.png");
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->bytes().data(), kLogo);
    EXPECT_EQ(logo->size(), sizeof kLogo);
    EXPECT_FALSE(source->load("icons/missing.png").has_value());
    // A prefix of a known path must not match; lookups take the full name.
    EXPECT_FALSE(source->load("icons/logo.pn").has_value());

    std::optional<AssetBytes> elsewhere;
    // Joined in the same statement, so the thread has finished writing before the result is read
    // below.
    std::thread([&] { elsewhere = source->load("icons/logo.png"); }).join();
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->bytes().data(), kLogo);

    // Unlike the embedded bytes, these belong to the AssetBytes. A copy refers to the same buffer,
    // so its address stays equal.
    const auto owned = AssetBytes::owned({1, 2, 3});
    const auto copy = owned;
    EXPECT_EQ(copy.bytes().data(), owned.bytes().data());  // copies share one buffer
    EXPECT_EQ(copy.size(), 3u);
}

}  // namespace
}  // namespace ui
