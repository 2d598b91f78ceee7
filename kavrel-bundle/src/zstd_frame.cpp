#include "kavrel-bundle/src/zstd_frame.hpp"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace kavrel::bundle {

// The decoder's access to the buffer it fills.
class FrameOutput {
  public:
    explicit FrameOutput(DecodedBuffer& buffer) : buffer_(buffer) {}

    std::uint8_t* data() { return buffer_.data_.get(); }
    void set_size(std::size_t size) { buffer_.size_ = size; }

    // Allocates the block once, left uninitialised: the decoder writes every byte of it. False
    // when there is not enough memory.
    bool allocate(std::size_t capacity) {
        buffer_.data_.reset(static_cast<std::uint8_t*>(std::malloc(capacity)));
        return buffer_.data_ != nullptr;
    }

  private:
    DecodedBuffer& buffer_;
};

namespace {

struct FreeDCtx {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// Only a regular frame whose window fits. This also keeps out skippable frames, which carry
// nothing, and the older formats that the library may still decode. Yields the frame's declared
// content size, or ZSTD_CONTENTSIZE_UNKNOWN.
std::optional<unsigned long long> acceptable_frame_header(std::span<const std::uint8_t> frame) {
    ZSTD_frameHeader header{};
    if (ZSTD_getFrameHeader(&header, frame.data(), frame.size()) != 0) {
        return std::nullopt;  // not a frame, or its header is cut off
    }
    if (header.frameType != ZSTD_frame) {
        return std::nullopt;
    }
    // For a single-segment frame the library reports its content size as the window.
    if (header.windowSize > (std::uint64_t{1} << kZstdWindowLogMax)) {
        return std::nullopt;
    }
    return header.frameContentSize;
}

// The most a frame of this many bytes can decode to: each block yields at most 128 KiB and takes at
// least 4 bytes (a 3-byte header and one repeated byte), so a declared size above this is a lie and
// is never used for an allocation.
std::uint64_t most_output_of(std::size_t frame_size) {
    constexpr std::uint64_t kMaxBlockOutput = std::uint64_t{1} << 17;
    constexpr std::uint64_t kMinBlockInput = 4;
    const std::uint64_t blocks = frame_size / kMinBlockInput + 1;
    if (blocks > std::numeric_limits<std::uint64_t>::max() / kMaxBlockOutput) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return blocks * kMaxBlockOutput;
}

// Decodes the whole frame into `out` (null: only counts), which has room for `capacity` bytes.
// Yields the bytes the frame holds; `capacity` + 1 means "more than that".
std::expected<std::uint64_t, ZstdFrameError> run_decoder(ZSTD_DCtx* context,
                                                         std::span<const std::uint8_t> frame,
                                                         std::uint8_t* out, std::size_t capacity) {
    // Counting goes through a small block that is written over again and again.
    std::vector<std::uint8_t> scratch(out == nullptr ? ZSTD_DStreamOutSize() : 0);
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    std::uint64_t total = 0;
    std::size_t filled = 0;
    for (;;) {
        ZSTD_outBuffer block = out == nullptr ? ZSTD_outBuffer{scratch.data(), scratch.size(), 0}
                                              : ZSTD_outBuffer{out, capacity, filled};
        const std::size_t consumed_before = in.pos;
        const std::size_t result = ZSTD_decompressStream(context, &block, &in);
        if (ZSTD_isError(result)) {
            return std::unexpected(ZstdFrameError::Damaged);
        }
        if (out == nullptr) {
            total += block.pos;
            if (total > capacity) {
                return capacity + std::uint64_t{1};
            }
        } else {
            filled = block.pos;
            total = filled;
        }
        if (result == 0) {
            break;  // the frame is complete
        }
        const bool full = block.pos == block.size;
        if (!full && in.pos == in.size) {
            return std::unexpected(ZstdFrameError::Damaged);  // the frame is cut off
        }
        if (full && out != nullptr && in.pos == consumed_before) {
            return capacity + std::uint64_t{1};  // it wants more room than it said it needs
        }
    }
    if (in.pos != in.size) {
        return std::unexpected(ZstdFrameError::Damaged);  // a second frame or other bytes behind it
    }
    return total;
}

}  // namespace

std::expected<DecodedBuffer, ZstdFrameError> decode_zstd_frame(std::span<const std::uint8_t> frame,
                                                               std::uint64_t max_output) {
    const auto declared = acceptable_frame_header(frame);
    if (!declared) {
        return std::unexpected(ZstdFrameError::Damaged);
    }
    // A declared size over the limit is refused from the header alone.
    const bool known = *declared != ZSTD_CONTENTSIZE_UNKNOWN;
    if (known && *declared > max_output) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    if (known && *declared > most_output_of(frame.size())) {
        return std::unexpected(ZstdFrameError::Damaged);  // more than its blocks could ever hold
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
    const std::uint64_t addressable = std::numeric_limits<std::size_t>::max() - 1;
    const auto limit = static_cast<std::size_t>(std::min(max_output, addressable));

    // The output is allocated once, at its final size: from the declaration, or, for a frame that
    // declares none, from a first pass that only counts (bounded by the limit, never by memory).
    std::uint64_t size = *declared;
    if (!known) {
        const auto counted = run_decoder(context.get(), frame, nullptr, limit);
        if (!counted) {
            return std::unexpected(counted.error());
        }
        if (*counted > limit) {
            return std::unexpected(ZstdFrameError::TooLarge);
        }
        size = *counted;
        ZSTD_DCtx_reset(context.get(), ZSTD_reset_session_only);
    }
    if (size > limit) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    DecodedBuffer buffer;
    FrameOutput output(buffer);
    if (!output.allocate(std::max<std::size_t>(static_cast<std::size_t>(size), 1))) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    const auto decoded = run_decoder(context.get(), frame, output.data(), static_cast<std::size_t>(size));
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    // The library checks a declared size against the frame; a frame that wants more than it
    // declared (or than it decoded to before) is damaged.
    if (*decoded != size) {
        return std::unexpected(ZstdFrameError::Damaged);
    }
    output.set_size(static_cast<std::size_t>(size));
    return buffer;
}

}  // namespace kavrel::bundle
