#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace ui::testing {

// A misuse of an API and the message it must stop the program with.
struct MisuseCase {
    const char* name;
    std::function<void()> misuse;
    const char* message;  // a regular expression over the program's last words
};

// Each misuse, run in a death test of its own, stops the program with its message.
inline void expect_each_stops(std::span<const MisuseCase> cases) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.misuse(), c.message);
    }
}

}  // namespace ui::testing
