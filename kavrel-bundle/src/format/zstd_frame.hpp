#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

namespace kavrel::bundle {

// Largest window a frame may ask for: 2^27 bytes, 128 MiB.
inline constexpr int kZstdWindowLogMax = 27;

// Bytes produced by a decoder, in one block allocated once at their final size
// (fsops::allocate_block). Move-only; `owner` hands the block on to views into it.
class DecodedBuffer {
  public:
    DecodedBuffer() = default;
    DecodedBuffer(DecodedBuffer&&) noexcept = default;
    DecodedBuffer& operator=(DecodedBuffer&&) noexcept = default;
    DecodedBuffer(const DecodedBuffer&) = delete;
    DecodedBuffer& operator=(const DecodedBuffer&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    // What keeps the block alive.
    std::shared_ptr<const void> owner() const { return data_; }

  private:
    friend class FrameOutput;
    std::shared_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

enum class ZstdFrameError : std::uint8_t {
    // Not exactly one well-formed frame: bad or truncated data, a skippable frame, a window above
    // the limit, trailing bytes.
    Damaged,
    // More output than allowed, or not enough memory to hold it.
    TooLarge,
    // Asked to stop before the frame was done.
    Stopped,
};

// Decodes exactly one Zstandard frame. The window (for a single-segment frame, its content size)
// may be at most 2^kZstdWindowLogMax bytes; the output at most `max_output` bytes (exactly that
// many is accepted). A frame that declares its content size is refused from its header when that is
// over the limit, and decoded into one block of exactly that size (the library holds the frame to
// it); a frame that declares none is decoded twice, first only counting its bytes, so that memory
// is never spent on output beyond the limit. `stop`, when given, is looked at before every block (at
// most 128 KiB of output): once it is set, decoding ends with Stopped.
[[nodiscard]] std::expected<DecodedBuffer, ZstdFrameError> decode_zstd_frame(
    std::span<const std::uint8_t> frame, std::uint64_t max_output, const std::atomic<bool>* stop = nullptr);

}  // namespace kavrel::bundle
