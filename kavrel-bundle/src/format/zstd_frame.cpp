#include "kavrel-bundle/src/format/zstd_frame.hpp"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/fsops/pages_ahead.hpp"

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
        buffer_.data_ = fsops::allocate_block(capacity);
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

bool stopping(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Decodes the whole frame only to count its bytes, through a small block written over again and
// again. Yields the count; `limit` + 1 means "more than that".
std::expected<std::uint64_t, ZstdFrameError> count_output(ZSTD_DCtx* context,
                                                          std::span<const std::uint8_t> frame,
                                                          std::uint64_t limit,
                                                          const std::atomic<bool>* stop) {
    std::vector<std::uint8_t> scratch(ZSTD_DStreamOutSize());
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    std::uint64_t total = 0;
    for (;;) {
        if (stopping(stop)) {
            return std::unexpected(ZstdFrameError::Stopped);
        }
        ZSTD_outBuffer block{scratch.data(), scratch.size(), 0};
        const std::size_t result = ZSTD_decompressStream(context, &block, &in);
        if (ZSTD_isError(result)) {
            return std::unexpected(ZstdFrameError::Damaged);
        }
        total += block.pos;
        if (total > limit) {
            return limit + 1;
        }
        if (result == 0) {
            break;  // the frame is complete
        }
        if (block.pos < block.size && in.pos == in.size) {
            return std::unexpected(ZstdFrameError::Damaged);  // the frame is cut off
        }
    }
    if (in.pos != in.size) {
        return std::unexpected(ZstdFrameError::Damaged);  // a second frame or other bytes behind it
    }
    return total;
}

// Decodes the whole frame into `out`, which has room for exactly `capacity` bytes, one block at a
// time straight into place: the earlier output is the decoder's window, so nothing is copied, and
// `stop` is looked at between blocks. Yields the bytes written.
std::expected<std::size_t, ZstdFrameError> fill_output(ZSTD_DCtx* context,
                                                       std::span<const std::uint8_t> frame, std::uint8_t* out,
                                                       std::size_t capacity, const std::atomic<bool>* stop) {
    if (ZSTD_isError(ZSTD_decompressBegin(context))) {
        return std::unexpected(ZstdFrameError::Damaged);
    }
    // Fresh pages of the output are made present beside the decoder.
    fsops::PagesAhead pages_ahead(std::span<std::uint8_t>(out, capacity));
    std::size_t consumed = 0;
    std::size_t filled = 0;
    for (;;) {
        const std::size_t wanted = ZSTD_nextSrcSizeToDecompress(context);
        if (wanted == 0) {
            break;  // the frame is complete
        }
        if (wanted > frame.size() - consumed) {
            return std::unexpected(ZstdFrameError::Damaged);  // the frame is cut off
        }
        if (stopping(stop)) {
            return std::unexpected(ZstdFrameError::Stopped);
        }
        // A block that wants more room than the frame said it needs fails here.
        const std::size_t written = ZSTD_decompressContinue(context, out + filled, capacity - filled,
                                                            frame.data() + consumed, wanted);
        if (ZSTD_isError(written)) {
            return std::unexpected(ZstdFrameError::Damaged);
        }
        consumed += wanted;
        filled += written;
        pages_ahead.filled_up_to(filled);
    }
    if (consumed != frame.size()) {
        return std::unexpected(ZstdFrameError::Damaged);  // a second frame or other bytes behind it
    }
    return filled;
}

}  // namespace

std::expected<DecodedBuffer, ZstdFrameError> decode_zstd_frame(std::span<const std::uint8_t> frame,
                                                               std::uint64_t max_output,
                                                               const std::atomic<bool>* stop) {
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
        const auto counted = count_output(context.get(), frame, limit, stop);
        if (!counted) {
            return std::unexpected(counted.error());
        }
        if (*counted > limit) {
            return std::unexpected(ZstdFrameError::TooLarge);
        }
        size = *counted;
    }
    if (size > limit) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    DecodedBuffer buffer;
    FrameOutput output(buffer);
    if (!output.allocate(std::max<std::size_t>(static_cast<std::size_t>(size), 1))) {
        return std::unexpected(ZstdFrameError::TooLarge);
    }
    const auto decoded =
        fill_output(context.get(), frame, output.data(), static_cast<std::size_t>(size), stop);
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
