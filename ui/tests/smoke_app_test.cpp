/*
 * Takes an entity through creation, update, use as a window's root view and one headless frame.
 */
#include <gtest/gtest.h>

#include "ui/app.hpp"
#include "ui/headless/headless_platform.hpp"

namespace {

struct Counter {
    int value = 0;
    ui::AnyElement render(ui::Window&, ui::Context<Counter>&) { return {}; }
};

TEST(SmokeApp, Builds) {
    auto platform = std::make_unique<ui::HeadlessPlatform>();
    // Kept because the app takes ownership of the platform below, while the test still has to ask
    // it for frames.
    auto& headless = *platform;
    ui::App app(std::move(platform));
    auto e = app.new_entity(Counter{3});
    e.update(app, [](Counter& c, ui::Context<Counter>& cx) { c.value++; cx.notify(); });
    EXPECT_EQ(e.read(app).value, 4);
    auto w = app.open_window({}, [&](ui::Window&, ui::App&) { return e; });
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(headless.draw_frames(), 1u);
}

}  // namespace
