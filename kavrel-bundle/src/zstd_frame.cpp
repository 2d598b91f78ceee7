#include "kavrel-bundle/src/zstd_frame.hpp"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kavrel::bundle {

// The decoder's access to the buffer it fills.
class FrameOutput {
  public:
    explicit FrameOutput(DecodedBuffer& buffer) : buffer_(buffer) {}

    std::uint8_t* data() { return buffer_.data_.get(); }
    std::size_t capacity() const { return buffer_.capacity_; }
    void set_size(std::size_t size) { buffer_.size_ = size; }

    // Moves the block to `capacity` bytes (larger or smaller), keeping what it holds. False when
    // there is not enough memory; the buffer is then unchanged.
    bool resize_block(std::size_t capacity) {
        void* moved = std::realloc(buffer_.data_.get(), capacity);
        if (moved == nullptr) {
            return false;
        }
        static_cast<void>(buffer_.data_.release());  // realloc has freed or kept it
        buffer_.data_.reset(static_cast<std::uint8_t*>(moved));
        buffer_.capacity_ = capacity;
        return true;
    }

  private:
    DecodedBuffer& buffer_;
};

namespace {

// The first output block; it doubles as data arrives.
constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;

struct FreeDCtx {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// Only a regular frame whose window fits. This also keeps out skippable frames, which carry
// nothing, and the older formats that the library may still decode.
bool is_acceptable_frame_header(std::span<const std::uint8_t> frame) {
    ZSTD_frameHeader header{};
    if (ZSTD_getFrameHeader(&header, frame.data(), frame.size()) != 0) {
        return false;  // not a frame, or its header is cut off
    }
    if (header.frameType != ZSTD_frame) {
        return false;
    }
    // For a single-segment frame the library reports its content size as the window.
    return header.windowSize <= (std::uint64_t{1} << kZstdWindowLogMax);
}

std::size_t doubled_within(std::size_t capacity, std::size_t ceiling) {
    return capacity > ceiling / 2 ? ceiling : capacity * 2;
}

}  // namespace

std::expected<DecodedBuffer, ZstdFrameError> decode_zstd_frame(std::span<const std::uint8_t> frame,
                                                               std::uint64_t max_output) {
    if (!is_acceptable_frame_header(frame)) {
        return std::unexpected(ZstdFrameError::Damaged);
    }
    const std::unique_ptr<ZSTD_DCtx, FreeDCtx> context(ZSTD_createDCtx());
    if (!context) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    // The header check above already refuses a larger window; this keeps the library to the same
    // bound however the frame continues.
    if (ZSTD_isError(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kZstdWindowLogMax))) {
        std::fputs("kavrel: libzstd refused its window limit\n", stderr);
        std::abort();
    }

    // One byte of room past the limit tells "more than allowed" from "exactly allowed". A full
    // buffer at the ceiling is past the limit (or past what any address space holds).
    const std::uint64_t largest = std::numeric_limits<std::size_t>::max() - 1;
    const auto ceiling = static_cast<std::size_t>(std::min(max_output, largest) + 1);

    DecodedBuffer buffer;
    FrameOutput output(buffer);
    if (!output.resize_block(std::min(ceiling, std::max(kFirstCapacity, frame.size())))) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    std::size_t produced = 0;
    for (;;) {
        if (produced == output.capacity()) {
            if (output.capacity() == ceiling) {
                return std::unexpected(ZstdFrameError::TooLarge);
            }
            if (!output.resize_block(doubled_within(output.capacity(), ceiling))) {
                return std::unexpected(ZstdFrameError::TooLarge);
            }
        }
        ZSTD_outBuffer out{output.data(), output.capacity(), produced};
        const std::size_t result = ZSTD_decompressStream(context.get(), &out, &in);
        produced = out.pos;
        if (ZSTD_isError(result)) {
            return std::unexpected(ZstdFrameError::Damaged);
        }
        if (produced > max_output) {
            return std::unexpected(ZstdFrameError::TooLarge);
        }
        if (result == 0) {
            break;  // the frame is complete and all of it is in the buffer
        }
        if (in.pos == in.size && produced < output.capacity()) {
            return std::unexpected(ZstdFrameError::Damaged);  // the frame is cut off
        }
    }
    if (in.pos != in.size) {
        return std::unexpected(ZstdFrameError::Damaged);  // a second frame or other bytes behind it
    }
    // Give back the unused tail; a failure here only means the block stays larger.
    static_cast<void>(output.resize_block(std::max<std::size_t>(produced, 1)));
    output.set_size(produced);
    return buffer;
}

}  // namespace kavrel::bundle
