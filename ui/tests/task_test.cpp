/*
 * Runs a coroutine that awaits another on a foreground executor and checks that one run_pending
 * call carries both to the end.
 */
#include <gtest/gtest.h>

#include "ui/background_executor.hpp"
#include "ui/channel.hpp"
#include "ui/foreground_executor.hpp"
#include "ui/manual_clock.hpp"
#include "ui/oneshot.hpp"
#include "ui/timer.hpp"

namespace {

ui::Task<int> answer() { co_return 42; }

TEST(Smoke, Runs) {
    ui::Parker parker;
    ui::ForegroundExecutor fg({}, parker);
    int got = 0;
    auto t = fg.spawn([&]() -> ui::Task<void> { got = co_await answer(); });
    fg.run_pending();
    EXPECT_EQ(got, 42);
    EXPECT_TRUE(t.is_ready());
}

}  // namespace
