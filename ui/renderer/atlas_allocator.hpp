#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

// Places rectangles in a square texture by shelves: each shelf is a row as tall as the tallest
// tile put on it. Simple and fast for glyphs and icons, which come in a few heights.
class AtlasAllocator {
  public:
    struct Tile {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    explicit AtlasAllocator(std::uint32_t size) : size_(size) {}

    std::uint32_t size() const { return size_; }
    // A free place for width × height texels (with a texel of padding), or none when full.
    std::optional<Tile> allocate(std::uint32_t width, std::uint32_t height);
    // Forgets every tile; the texture's contents are then stale.
    void clear() { shelves_.clear(); }

  private:
    struct Shelf {
        std::uint32_t y = 0;
        std::uint32_t height = 0;
        std::uint32_t used = 0;
    };
    std::uint32_t size_;
    std::vector<Shelf> shelves_;
};

}  // namespace ui
