#include "ui/renderer/atlas_allocator.hpp"

namespace ui {

std::optional<AtlasAllocator::Tile> AtlasAllocator::allocate(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t padded_width = width + 1;
    const std::uint32_t padded_height = height + 1;
    if (padded_width > size_ || padded_height > size_) {
        return std::nullopt;
    }
    // The lowest shelf that is tall enough and has room, wasting no more than half its height.
    for (Shelf& shelf : shelves_) {
        if (shelf.height >= padded_height && shelf.height <= padded_height * 2 &&
            size_ - shelf.used >= padded_width) {
            const Tile tile{shelf.used, shelf.y, width, height};
            shelf.used += padded_width;
            return tile;
        }
    }
    const std::uint32_t top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
    if (size_ - top < padded_height) {
        return std::nullopt;
    }
    shelves_.push_back(Shelf{top, padded_height, padded_width});
    return Tile{0, top, width, height};
}

}  // namespace ui
