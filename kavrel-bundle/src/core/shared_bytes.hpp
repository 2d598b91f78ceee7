#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kavrel::bundle {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A read-only view of bytes whose block a shared owner keeps alive: a file read into memory, a
// decoded archive, or a vector of its own. Copying one copies the view, never the bytes, so the
// entries of a bundle can all point into the one buffer they were read from.
class SharedBytes {
  public:
    SharedBytes() = default;
    // Takes the vector over as its own block; implicit, as a vector is bytes too.
    SharedBytes(Bytes bytes) {
        auto owned = std::make_shared<const Bytes>(std::move(bytes));
        bytes_ = ByteView(*owned);
        owner_ = std::move(owned);
    }
    // A view into a block that `owner` keeps alive.
    SharedBytes(std::shared_ptr<const void> owner, ByteView bytes)
        : owner_(std::move(owner)), bytes_(bytes) {}

    ByteView view() const { return bytes_; }
    // What keeps the block alive, for other views into it.
    const std::shared_ptr<const void>& owner() const { return owner_; }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    auto begin() const { return bytes_.begin(); }
    auto end() const { return bytes_.end(); }
    std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }

    // The bytes from `offset` on, `count` of them, kept alive by the same owner.
    SharedBytes subview(std::size_t offset, std::size_t count) const {
        return {owner_, bytes_.subspan(offset, count)};
    }

    // Equal when the bytes are, wherever they lie.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return std::ranges::equal(a.bytes_, b.bytes_);
    }

  private:
    std::shared_ptr<const void> owner_;
    ByteView bytes_;
};

}  // namespace kavrel::bundle
