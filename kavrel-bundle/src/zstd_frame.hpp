#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <span>

namespace kavrel::bundle {

// Largest window a frame may ask for: 2^27 bytes, 128 MiB.
inline constexpr int kZstdWindowLogMax = 27;

// Bytes produced by a decoder. The block grows with std::realloc, so a large buffer can be grown by
// remapping its pages instead of copying them (and the old and new block never both count towards
// the peak). Move-only; owns its memory.
class DecodedBuffer {
  public:
    DecodedBuffer() = default;

    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }

  private:
    friend class FrameOutput;
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

enum class ZstdFrameError : std::uint8_t {
    // Not exactly one well-formed frame: bad or truncated data, a skippable frame, a window above
    // the limit, trailing bytes.
    Damaged,
    // More output than allowed, or not enough memory to hold it.
    TooLarge,
};

// Decodes exactly one Zstandard frame. The window (for a single-segment frame, its content size)
// may be at most 2^kZstdWindowLogMax bytes; the output at most `max_output` bytes (exactly that
// many is accepted). The output buffer grows as data arrives: the frame's declared content size is
// never trusted for an allocation.
[[nodiscard]] std::expected<DecodedBuffer, ZstdFrameError> decode_zstd_frame(
    std::span<const std::uint8_t> frame, std::uint64_t max_output);

}  // namespace kavrel::bundle
