// What a window's frames keep and redraw: per-element state through frames that render nothing,
// frames that render the views again on request, global reads as dependencies, revealing the
// focused element with a margin, and the bounds a custom element's hooks see.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/testing/element_harness.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ElementHarness;
using testing::TreeView;

// --- Frames that render nothing -------------------------------------------------------------------------

struct HoverBox {
    // The first test clears this so that the next render skips use_keyed_state and nothing claims
    // the state.
    bool use_state = true;
    // Weak on purpose: a strong handle here would keep the state alive, and upgrade() could no
    // longer tell whether the window had dropped it.
    std::optional<WeakEntity<FocusHandle>> weak;

    AnyElement render(Window& window, App& app) {
        Div box = div().id("box").size(px(40)).hover([](StyleRefinement& s) { s.background = black(); });
        if (use_state) {
            // The state is the focus handle itself, so the handle lives as long as the window
            // keeps the keyed state.
            Entity<FocusHandle> state = window.use_keyed_state<FocusHandle>(
                "focus", app, [](Window&, App&) { return FocusHandle::create(); });
            weak = state.downgrade();
            std::move(box).track_focus(state.read(app));
        }
        // In the column the box spans 0..40 and "away" 40..80, which gives the pointer a place to
        // go that ends the hover.
        return div().flex_col().child(std::move(box)).child(div().id("away").size(px(40)));
    }
};

// Draws a focus frame, a hover frame, a compositor frame and then a rendering frame, and checks
// the keyed state and the focus it carries after the cheap frames and again after the rendering
// one.
TEST(FramesThatRenderNothing, KeepRenderStateUntilAFrameThatRendersSkipsIt) {
    HoverBox view;
    ElementHarness t([&](Window& w, App& a) { return view.render(w, a); });
    // Asserted, not expected, because the next line dereferences both the optional and the
    // upgraded handle.
    ASSERT_TRUE(view.weak && view.weak->upgrade());
    view.weak->upgrade()->read(t.app()).focus(t.window());
    t.draw();
    ASSERT_TRUE(t.window().focused());
    // Taken after the focus has been drawn, so renders caused by focusing do not count against the
    // frames below.
    const int renders = t.view().renders;

    // A hover frame restyles without rendering; a compositor frame lays out the last tree again.
    t.native().mouse_move(t.center_of("box"));
    t.draw();
    (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_animation_frame(); });
    t.draw();
    EXPECT_EQ(t.view().renders, renders);
    EXPECT_TRUE(view.weak->upgrade()) << "a frame that rendered nothing dropped the keyed state";
    EXPECT_TRUE(t.window().focused()) << "the focus went with the state";

    // The first frame that renders the view without the state drops it.
    view.use_state = false;
    // This render never calls use_keyed_state, so the state is released. The focus handle lived in
    // it, which is why focused() turns empty as well.
    t.refresh();
    t.h.platform.run_until_parked();
    EXPECT_FALSE(view.weak->upgrade());
    EXPECT_FALSE(t.window().focused());
}

// Compares task count, state identity and render count before and after many hover changes, so
// that anything left over per frame would show as a difference.
TEST(FramesThatRenderNothing, TenThousandHoverFramesLeaveNothingBehind) {
    HoverBox view;
    ElementHarness t([&](Window& w, App& a) { return view.render(w, a); });
    const std::size_t tasks = t.app().foreground_executor().live_tasks();
    const EntityId state = view.weak->upgrade()->id();
    std::uint64_t frames = t.window().frames_drawn();
    for (int i = 0; i < 10'000; ++i) {
        // Alternating the targets makes each move a real hover change: i = 0 enters the box, i = 1
        // leaves it. Two moves onto the same element would leave the second without a frame and
        // the count short of 10,000.
        t.native().mouse_move(t.center_of(i % 2 == 0 ? "box" : "away"));
        t.draw_once();
    }
    EXPECT_EQ(t.window().frames_drawn() - frames, 10'000u) << "every hover change draws one frame";
    // The one render is from opening the harness; hover styling was applied to the tree it built.
    EXPECT_EQ(t.view().renders, 1);
    EXPECT_EQ(view.weak->upgrade()->id(), state);
    EXPECT_EQ(t.app().foreground_executor().live_tasks(), tasks);
    // A frame still requested here would mean that hover frames keep asking for the next one.
    EXPECT_FALSE(t.native().frame_requested());
    frames = t.window().frames_drawn();
    t.draw();
    EXPECT_EQ(t.window().frames_drawn(), frames) << "idle afterwards";
}

// --- Frames that render the views again ------------------------------------------------------------------

TEST(RenderFrames, AViewSamplingMotionWhileItRendersRendersEachFrameThenStops) {
    Instant start{};
    std::vector<float> widths;
    ElementHarness t([&](Window& window, App& app) -> AnyElement {
        const Instant now = app.animation_clock().now();
        // A default Instant stands for "not started". The first render fixes the start, and later
        // renders measure from it.
        if (start == Instant{}) {
            start = now;
        }
        // The difference divided by 1ms is a number of milliseconds, so 25ms gives 0.25 and a
        // width of 25. The cap keeps a late frame from passing 100.
        const float progress = std::min(1.0f, static_cast<float>((now - start) / 1ms) / 100.0f);
        // Asking again only below 1 is what ends the motion: the render that reaches full width
        // requests nothing, and the window goes idle.
        if (progress < 1) {
            window.request_render_frame();
        }
        widths.push_back(100 * progress);
        return div().h(px(10)).w(px(100 * progress)).bg(white());
    });
    EXPECT_TRUE(t.native().frame_requested());
    widths.clear();  // the harness drew the first frames with the clock standing still
    // Four steps of 25ms cover the 100ms exactly, so the last render lands on progress 1.
    for (int i = 0; i < 4; ++i) {
        t.h.platform.advance_clock(25ms);
        t.draw_once();
    }
    EXPECT_EQ(widths, (std::vector<float>{25, 50, 75, 100})) << "each frame rendered the view";
    // Checks the scene too, since the view could have rendered the right width without the frame
    // having painted it.
    EXPECT_FLOAT_EQ(t.scene().quads().front().bounds.size.width, 100);
    EXPECT_FALSE(t.native().frame_requested());
    t.h.platform.advance_clock(25ms);
    EXPECT_EQ(t.h.platform.draw_frames(), 0u) << "at rest it draws nothing";
}

TEST(RenderFrames, ARenderFrameMayBeAskedFromAPhaseOrAHandler) {
    bool ask_in_paint = false;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().flex_col().child(
            custom(div().id("button").size(px(20)).on_click(
                       [](const ClickEvent&, Window& w, App&) { w.request_render_frame(); }),
                   [&](ElementPhase phase, std::optional<Bounds>, Window& w, App&, FunctionRef<void()> run) {
                       // The wrapped element's own phase has to run in each hook call; without it
                       // the button would be neither laid out nor painted, and the click would
                       // find nothing.
                       run();
                       if (phase == ElementPhase::Paint && ask_in_paint) {
                           // Cleared before asking, so a single paint makes the request. Left set,
                           // the paint of the requested frame would ask again and the window would
                           // never settle.
                           ask_in_paint = false;
                           w.request_render_frame();
                       }
                   }));
    });
    const int renders = t.view().renders;
    t.click("button");
    EXPECT_EQ(t.view().renders, renders + 1) << "asked from a click handler";
    // The animation frame requested next paints without rendering, so the paint hook is what asks
    // for the render. draw() then has to go on to that second frame, which brings the total to one
    // render from the click and one from the paint.
    ask_in_paint = true;
    (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_animation_frame(); });
    t.draw();
    EXPECT_EQ(t.view().renders, renders + 2) << "asked from paint: the next frame renders";
    EXPECT_FALSE(t.native().frame_requested());
}

// --- Globals
// ------------------------------------------------------------------------------------------------

struct Count {
    int value = 0;
};
struct Swapped {
    int value = 0;
};

// Opens a window that reads Count, one that swaps Swapped during layout and one that reads no
// global, then changes the globals step by step and counts the renders of each.
TEST(GlobalReads, ARenderReadingAGlobalRedrawsOncePerChangeAndOthersStayIdle) {
    testing::HeadlessApp h;
    int reader = 0;
    int swapper = 0;
    int idle = 0;
    // Gives every window its own TreeView and build function, so that the three counters stay
    // independent. The result is dereferenced at once, so opening must succeed.
    const auto open = [&](std::function<AnyElement(Window&, Context<TreeView>&)> build) {
        WindowOptions options;
        options.bounds = WindowBounds::at({{0, 0}, {100, 100}});
        return *h.app.open_window(options,
                                  [&](Window&, App& a) { return a.new_entity(TreeView{std::move(build)}); });
    };
    (void)open([&](Window&, App& app) -> AnyElement {
        ++reader;
        // Reading an absent global yields null but still counts as a read: setting Count again
        // after its removal must redraw this window.
        const Count* count = app.try_global<Count>();
        return div().w(px(count != nullptr ? static_cast<float>(count->value) : 1.0f)).h(px(10));
    });
    // A provider swapping a global in around its content during layout, and back.
    (void)open([&](Window&, App&) -> AnyElement {
        ++swapper;
        return custom(div().size(px(10)), [](ElementPhase phase, std::optional<Bounds>, Window&, App& a,
                                             FunctionRef<void()> run) {
            // The swap surrounds layout alone; prepaint and paint run with the outer value in
            // place.
            if (phase != ElementPhase::RequestLayout) {
                run();
                return;
            }
            // set_global hands back the value it replaced, or nothing if there was none, which
            // decides how the swap is undone.
            std::optional<Swapped> saved = a.set_global(Swapped{99});
            (void)a.try_global<Swapped>();
            run();
            // Swapped is absent in the first frame, so the undo removes it. After the last case
            // sets it to 3, the saved 3 is put back instead.
            if (saved) {
                a.set_global(*saved);
            } else {
                a.remove_global<Swapped>();
            }
        });
    });
    (void)open([&](Window&, App&) -> AnyElement {
        ++idle;
        return div().size(px(10));
    });
    // Runs tasks and draws until a pass draws nothing, then returns the number of frames. The
    // limit of 16 passes turns a window that redraws forever into a wrong count instead of a hang.
    const auto settle = [&] {
        std::size_t frames = 0;
        for (int i = 0; i < 16; ++i) {
            h.platform.run_until_parked();
            const std::size_t drawn = h.platform.draw_frames();
            if (drawn == 0) {
                break;
            }
            frames += drawn;
        }
        return frames;
    };
    // Three windows, one frame each, which also leaves all three counters at 1 for the table
    // below.
    EXPECT_EQ(settle(), 3u) << "the swap-and-restore made its own window draw again";
    // The numbers are running totals after each case, not increments, so the cases depend on their
    // order.
    const struct {
        const char* name;
        std::function<void(App&)> change;
        int reader;
        int swapper;
    } cases[] = {
        {"set_global", [](App& app) { app.set_global(Count{5}); }, 2, 1},
        {"update_global", [](App& app) { app.update_global<Count>([](Count& c, App&) { c.value = 6; }); }, 3,
         1},
        {"two changes in one update cycle",
         [](App& app) {
             // The outer update joins both changes into one cycle, so the reader goes from 3 to 4
             // and not to 5.
             app.update([](App& a) {
                 a.set_global(Count{7});
                 a.update_global<Count>([](Count& c, App&) { c.value = 8; });
             });
         },
         4, 1},
        {"remove_global", [](App& app) { app.remove_global<Count>(); }, 5, 1},
        {"set_global of an absent one it read", [](App& app) { app.set_global(Count{9}); }, 6, 1},
        {"the swapped global, from outside", [](App& app) { app.set_global(Swapped{3}); }, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = reader + swapper;
        c.change(h.app);
        // Frames must equal the growth in renders. In the first case that is 2 + 1 - (1 + 1) = 1,
        // and in the last 6 + 2 - (6 + 1) = 1.
        EXPECT_EQ(settle(), static_cast<std::size_t>(c.reader + c.swapper - before))
            << "one frame per change";
        EXPECT_EQ(reader, c.reader);
        EXPECT_EQ(swapper, c.swapper);
        EXPECT_EQ(idle, 1);
    }
}

// --- Revealing the focused element ---------------------------------------------------------------------

TEST(RevealFocused, ScrollsTheFocusedElementIntoViewKeepingTheMargin) {
    FocusHandle row = FocusHandle::create();
    ScrollHandle scroll;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        Div list = div().flex_col().h(px(100)).overflow_y_scroll().track_scroll(scroll);
        for (int i = 0; i < 10; ++i) {
            // Without flex_shrink_0 the ten rows would be squeezed into the list's 100 pixels.
            // Kept at 30 each they make 300, which leaves 200 to scroll.
            Div item = div().id(i).h(px(30)).flex_shrink_0();
            if (i == 5) {
                std::move(item).track_focus(row);
            }
            list.child(std::move(item));
        }
        return list;
    });
    row.focus(t.window());
    t.draw();
    // Row 5 spans 150..180 in a list showing 100 pixels: plain focus brings its bottom to the edge.
    EXPECT_EQ(scroll.offset(), (Point{0, -80}));
    (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_reveal_focused(16); });
    t.draw();
    // The row's bottom plus the margin is 180 + 16 = 196, and 196 - 100 = 96 puts that at the
    // list's lower edge.
    EXPECT_EQ(scroll.offset(), (Point{0, -96}));
    // Scrolls to the very end, showing 200..300, so the row now lies above the visible part and
    // must be revealed by its top.
    scroll.set_offset({0, -200});
    (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_reveal_focused(16); });
    t.draw();
    // The row's top less the margin: 150 - 16 = 134.
    EXPECT_EQ(scroll.offset(), (Point{0, -134})) << "from below, 16 pixels above its top";
    (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_reveal_focused(16); });
    t.draw();
    // The list shows 134..234, and the row with its margins needs 134..196, so it already fits.
    EXPECT_EQ(scroll.offset(), (Point{0, -134})) << "already shown with its margin: nothing moves";
}

// An element that builds its child afresh each time it is laid out, as an image does while it shows
// a placeholder: the text the last pass measured is gone before this pass asks for its node.
class Rebuilding final : public Element {
  public:
    // Keeps the address, so the caller's string must outlive the element. A change to the string
    // reaches the next layout without a render.
    explicit Rebuilding(const std::string& label) : label_(&label) {}
    LayoutId request_layout(Window& window, App& app) override {
        // Assigning destroys the previous child along with whatever its last layout refers to,
        // before the new child requests its own node.
        child_ = div().id("placeholder").child(text(*label_));
        return child_.request_layout(window, app);
    }
    // Prepaint and paint use the child made by the latest request_layout, so layout has to come
    // first in the frame.
    void prepaint(Bounds, Window& window, App& app) override { child_.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { child_.paint(window, app); }

  private:
    const std::string* label_;
    AnyElement child_;
};

TEST(FramesThatRenderNothing, AChildReplacedWhileLaidOutAgainIsMeasuredAfresh) {
    std::string label = "Loading";
    ElementHarness t([&](Window&, App&) -> AnyElement {
        // "after" follows the text in a row, so its x position reveals the width measured for the
        // text.
        return div().flex().child(Rebuilding(label)).child(div().id("after").child(text("after")));
    });
    const auto after_x = [&] { return t.window().element_bounds(ElementId("after"))->origin.x; };
    const float first = after_x();
    const int renders = t.view().renders;

    // Compositor frames lay the same tree out again: the same words keep their place, longer ones
    // push the sibling along.
    for (const char* next : {"Loading", "Could not load the picture", "Loading"}) {
        SCOPED_TRACE(next);
        // Changes the words behind the element's pointer without notifying the view, leaving the
        // layout pass as the only place that can pick them up.
        label = next;
        (void)t.handle.update(t.app(), [](TreeView&, Window& w, auto&) { w.request_animation_frame(); });
        t.draw();
        EXPECT_EQ(t.view().renders, renders);
        if (label == "Loading") {
            // The third pass returns to the short text after the long one; a measurement kept from
            // the pass before would leave the sibling too far right.
            EXPECT_EQ(after_x(), first);
        } else {
            EXPECT_GT(after_x(), first);
        }
    }
}

// --- Custom elements ---------------------------------------------------------------------------------------

TEST(CustomElement, TheHooksSeeTheChildsBoundsInPrepaintAndPaint) {
    std::vector<std::pair<ElementPhase, std::optional<Bounds>>> seen;
    ElementHarness t([&](Window&, App&) -> AnyElement {
        return div().p(px(8)).child(custom(
            div().id("inner").size(px(30)),
            [&](ElementPhase phase, std::optional<Bounds> bounds, Window&, App&, FunctionRef<void()> run) {
                // Recorded before run(), so the entry holds the bounds as the hook receives them,
                // ahead of the child's own phase.
                seen.emplace_back(phase, bounds);
                run();
            }));
    });
    const Bounds inner = *t.window().element_bounds(ElementId("inner"));
    // The padding of 8 moves the child to (8, 8), and its size stays 30 by 30.
    EXPECT_EQ(inner, (Bounds{{8, 8}, {30, 30}}));
    // One call per phase for the single frame drawn; asserted because the entries are indexed
    // below.
    ASSERT_EQ(seen.size(), 3u);
    // No bounds during the layout request, since the child has no position until layout is done.
    EXPECT_EQ(seen[0], (std::pair{ElementPhase::RequestLayout, std::optional<Bounds>()}));
    EXPECT_EQ(seen[1], (std::pair{ElementPhase::Prepaint, std::optional<Bounds>(inner)}));
    EXPECT_EQ(seen[2], (std::pair{ElementPhase::Paint, std::optional<Bounds>(inner)}));
}

}  // namespace
}  // namespace ui
