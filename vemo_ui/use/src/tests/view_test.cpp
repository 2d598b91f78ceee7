// Views that read signals while they render: re-rendered by later writes to what the last reading
// pass read, and forgotten when the view is gone.

#include <functional>

#include "vemo_ui/use/src/tests/graph_fixture.hpp"

namespace vemo_reactive {
namespace {

using testing::GraphTest;
using testing::sources_of;

// Calls a function supplied by the test inside render, so the signals it reads are recorded for
// this view; renders counts the passes, including those that read nothing.
struct ReadingView {
    std::function<void(ui::App&)> read;
    int renders = 0;
    ui::AnyElement render(ui::Window&, ui::Context<ReadingView>& cx) {
        ++renders;
        read(cx);
        return {};
    }
};

struct ViewTest : GraphTest {
    ui::WindowHandle<ReadingView> window;

    // Opens the window and draws one frame, so the first reading pass is over when it returns. A
    // failed ASSERT here leaves only this function, not the test that called it.
    void open(std::function<void(ui::App&)> read) {
        auto opened = app.open_window(
            {}, [&](ui::Window&, ui::App& a) { return a.new_entity(ReadingView{std::move(read)}); });
        ASSERT_TRUE(opened.has_value());
        window = *opened;
        ASSERT_EQ(h.platform.draw_frames(), 1u);
    }
    int renders() { return (*window.root_view(app)).read(app).renders; }
    // The map key has the id's version in the upper 32 bits and its index in the lower, as
    // keyed_node builds it. The view must have read a signal already, since its entry is made by
    // the first read.
    std::uint32_t observer() {
        const ui::EntityId view = (*window.root_view(app)).id();
        return rt->keyed_nodes.peek().at(view.as_u64());
    }
};

TEST_F(ViewTest, AWriteRendersTheViewAgainAfterTheUpdate) {
    auto a = new_signal(app, 1);
    open([&](ui::App& x) { (void)a.get(x); });
    set(a, 2);
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(renders(), 2);
    EXPECT_EQ(h.platform.draw_frames(), 0u) << "nothing changed since";
}

// Each read asks for the view's observer again. The cached key answers the repeated lookups, and
// the epoch on the edges keeps later rounds of the loop from adding more.
TEST_F(ViewTest, ManyReadsInOneRenderShareOneObserver) {
    auto a = new_signal(app, 1);
    auto b = new_signal(app, 2);
    open([&](ui::App& x) {
        for (int i = 0; i < 5; ++i) {
            (void)(a.get(x) + b.get(x));
        }
    });
    EXPECT_EQ(rt->keyed_nodes.peek().size(), 1u);
    EXPECT_EQ(rt->keyed_cache_node, observer());
    EXPECT_EQ(sources_of(*rt, observer()), (std::vector<std::uint32_t>{a.node(), b.node()}));
}

// Nothing marks the end of a reading pass, so edges that were not confirmed stay linked until
// keyed_node sees another draw pass. Until then their older epoch keeps them from rendering the
// view.
TEST_F(ViewTest, AReadOfAnEarlierPassNoLongerRendersAndGoesAtTheNextReadingPass) {
    auto a = new_signal(app, 1);
    auto b = new_signal(app, 1);
    bool read_b = true;
    open([&](ui::App& x) {
        (void)a.get(x);
        if (read_b) {
            (void)b.get(x);
        }
    });
    read_b = false;
    set(a, 2);
    ASSERT_EQ(h.platform.draw_frames(), 1u);  // the second pass reads only A

    set(b, 2);
    EXPECT_EQ(h.platform.draw_frames(), 0u) << "a stale read of B rendered the view";
    EXPECT_EQ(sources_of(*rt, observer()), (std::vector<std::uint32_t>{a.node(), b.node()}))
        << "the edge stays until the view's next reading pass";

    set(a, 3);
    ASSERT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(sources_of(*rt, observer()), std::vector<std::uint32_t>{a.node()});
    // Opening and the two writes to a; the write to b added none.
    EXPECT_EQ(renders(), 3);
}

// After the second pass the list is a, b with the cursor on a. Disposing a unlinks the cursor's
// own edge, so the cursor must step back, here to kNone because a was the head.
TEST_F(ViewTest, DisposingTheLastConfirmedSourceLeavesTheCursorOnALinkedEdge) {
    auto a = std::make_optional(new_signal(app, 1));
    auto b = new_signal(app, 1);
    bool read_b = true;
    open([&](ui::App& x) {
        if (a) {
            (void)a->get(x);
        }
        if (read_b) {
            (void)b.get(x);
        }
    });
    read_b = false;
    set(*a, 2);
    ASSERT_EQ(h.platform.draw_frames(), 1u);  // confirms A, leaves B stale after the cursor
    const std::uint32_t view = observer();
    a.reset();
    auto flush = new_signal(app, 0);
    EXPECT_EQ(testing::graph_problems(*rt), "");
    // With no cursor the whole list counts as unconfirmed, including the edge of b that is now its
    // head.
    EXPECT_EQ(rt->node(view).sources_cursor, kNone);
    read_b = true;
    set(b, 2);  // the stale read of B does not render
    EXPECT_EQ(h.platform.draw_frames(), 0u);
    (void)window.update(app, [](ReadingView&, ui::Window& w, ui::Context<ReadingView>&) { w.refresh(); });
    // This refreshed pass drops the old edge of b and records a new one, so the next write to b
    // renders again.
    ASSERT_EQ(h.platform.draw_frames(), 1u);
    set(b, 3);
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    EXPECT_EQ(sources_of(*rt, view), std::vector<std::uint32_t>{b.node()});
}

// The observer is only touched by a read. A pass without reads therefore leaves its draw pass,
// cursor and edges as they were, and the earlier read of a still renders the view.
TEST_F(ViewTest, APassThatReadsNothingKeepsTheLastReadingPass) {
    auto a = new_signal(app, 1);
    bool read = true;
    open([&](ui::App& x) {
        if (read) {
            (void)a.get(x);
        }
    });
    read = false;
    (void)window.update(app, [](ReadingView&, ui::Window& w, ui::Context<ReadingView>&) { w.refresh(); });
    ASSERT_EQ(h.platform.draw_frames(), 1u);
    set(a, 2);
    EXPECT_EQ(h.platform.draw_frames(), 1u);
    // Opening, the refresh and the write.
    EXPECT_EQ(renders(), 3);
}

// Closing the window does not touch the graph by itself; the next write to a source finds the view
// gone and disposes its observer, which also unlinks it from b, the source that was not written.
TEST_F(ViewTest, AViewThatIsGoneIsNotNotifiedAndItsObserverIsDisposed) {
    auto a = new_signal(app, 1);
    auto b = new_signal(app, 1);
    open([&](ui::App& x) { (void)(a.get(x) + b.get(x)); });
    const std::uint32_t node = observer();
    const std::uint32_t generation = rt->node(node).generation;
    (void)window.update(app, [](ReadingView&, ui::Window& w, ui::Context<ReadingView>&) { w.close(); });
    ASSERT_EQ(app.windows().size(), 0u);

    set(a, 2);
    EXPECT_TRUE(rt->node(node).is_vacant());
    EXPECT_NE(rt->node(node).generation, generation);
    EXPECT_TRUE(rt->keyed_nodes.peek().empty());
    // The cache must be emptied along with the map: keyed_node trusts a matching key and would
    // hand out the freed slot.
    EXPECT_EQ(rt->keyed_cache_node, kNone);
    EXPECT_EQ(rt->node(a.node()).subscribers_head, kNone);
    EXPECT_EQ(rt->node(b.node()).subscribers_head, kNone);
}

// An observer holds no value and nothing could wake it without sources, so it goes in the same
// flush as its last one.
TEST_F(ViewTest, AViewLosesItsObserverWithItsLastSource) {
    auto a = std::make_optional(new_signal(app, 1));
    open([&](ui::App& x) {
        if (a) {
            (void)a->get(x);
        }
    });
    const std::uint32_t node = observer();
    const std::uint32_t generation = rt->node(node).generation;
    a.reset();
    auto other = new_signal(app, 0);  // flushes the disposal
    // The generation is compared instead of vacancy because the new signal takes a freed slot,
    // possibly this one.
    EXPECT_EQ(rt->node(node).generation, generation + 1) << "the observer was not disposed";
    EXPECT_TRUE(rt->keyed_nodes.peek().empty());
}

}  // namespace
}  // namespace vemo_reactive
