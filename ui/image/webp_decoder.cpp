// WebP through libwebp: still images decoded straight into the frame, animations through the
// demuxer's animation decoder (whole canvases, each shown for the time to the next one).

#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kWebpName = "WebP";

struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct DemuxDelete {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

Frames decode_animation(Bytes bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    // The animation decoder allocates its canvases as it is made: the size is checked first, from
    // the container alone.
    {
        std::unique_ptr<WebPDemuxer, DemuxDelete> demuxer(WebPDemux(&data));
        if (!demuxer) {
            return std::unexpected(malformed(kWebpName, "the animation's container is damaged"));
        }
        // Beside the frames handed back, the animation decoder keeps two canvases, and a lossless
        // frame's own plane of 32-bit pixels while it decodes.
        const std::uint64_t width = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
        const std::uint64_t height = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
        if (auto fits =
                check_decoded_size(kWebpName, width, height,
                                   WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT), width * height * 4 * 3);
            !fits) {
            return std::unexpected(fits.error());
        }
    }
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        return std::unexpected(malformed(kWebpName, "the library refused its own options"));
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) {
        return std::unexpected(malformed(kWebpName, "the animation's container is damaged"));
    }
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0) {
        return std::unexpected(malformed(kWebpName, "the animation has no canvas"));
    }
    const std::size_t frame_bytes = std::size_t{info.canvas_width} * info.canvas_height * 4;
    std::vector<RgbaFrame> frames;
    frames.reserve(info.frame_count);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get()) != 0) {
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0) {
            return std::unexpected(malformed(kWebpName, "a frame of the animation does not decode"));
        }
        RgbaFrame frame{info.canvas_width, info.canvas_height, {}, {}, false};
        frame.rgba.assign(canvas, canvas + frame_bytes);
        frame.delay = std::chrono::milliseconds(std::max(timestamp - previous, 0));
        previous = timestamp;
        frames.push_back(std::move(frame));
    }
    if (frames.empty()) {
        return std::unexpected(malformed(kWebpName, "the animation has no frames"));
    }
    return frames;
}

}  // namespace

Frames decode_webp(Bytes bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
        return std::unexpected(malformed(kWebpName, "the header is damaged"));
    }
    if (features.has_animation != 0) {
        return decode_animation(bytes);
    }
    const auto width = static_cast<std::uint32_t>(features.width);
    const auto height = static_cast<std::uint32_t>(features.height);
    // The lossless decoder works in a plane of 32-bit pixels of its own; the lossy one in a few rows
    // of macroblocks, and a plane of its alpha.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t working = features.format == 2      ? pixels * 4 + std::uint64_t{width} * 4 * 16
                                  : features.has_alpha != 0 ? pixels + std::uint64_t{width} * 64
                                                            : std::uint64_t{width} * 64;
    if (auto fits = check_decoded_size(kWebpName, width, height, 1, working); !fits) {
        return std::unexpected(fits.error());
    }
    RgbaFrame frame{width, height, {}, {}, false};
    frame.rgba.resize(std::size_t{width} * height * 4);
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), frame.rgba.data(), frame.rgba.size(),
                           static_cast<int>(width) * 4) == nullptr) {
        return std::unexpected(malformed(kWebpName, "the image data does not decode"));
    }
    return one_frame(std::move(frame));
}

}  // namespace ui::image_detail
