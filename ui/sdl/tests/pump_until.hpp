#pragma once

// For tests of real windows: serves an SdlPlatform's loop (frames are paced on real time, and
// background work reaches the loop as wake-ups) until a condition holds, giving up after 30 s: a
// failure, not a hang.

#include <chrono>
#include <thread>

#include "ui/sdl/sdl_platform.hpp"

namespace ui::testing {

template <class Done>
bool pump_until(SdlPlatform& platform, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        platform.pump();
        std::this_thread::yield();
    }
    return true;
}

}  // namespace ui::testing
