#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ui/tasks/time.hpp"

namespace ui {

// Decoded pixels ready for drawing: one or more frames of premultiplied BGRA, 4 bytes a pixel.
struct ImageFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
    Duration delay{};  // how long the frame shows in an animation
};

struct RenderImage {
    std::uint64_t id = next_id();  // identity, for caches and for noticing a change
    std::vector<ImageFrame> frames;
    float scale_factor = 1;

    // A new identity from the process-wide counter.
    static std::uint64_t next_id() {
        static std::atomic<std::uint64_t> counter{1};
        return counter.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace ui
