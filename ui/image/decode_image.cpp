/*
 * Turns encoded bytes into BGRA frames with premultiplied alpha. decode_image is the exception
 * barrier around decode_any, which sniffs the format and picks a raster decoder, or falls back to
 * SVG when no format is recognised. Raster decoders hand back RGBA frames that to_render_image
 * converts in place, while SVG output goes into the result as rendered. Failures travel back as
 * ImageError values, and the helpers in image_detail give the decoders a common size check and
 * error wording.
 */
#include "ui/image/decode_image.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include <fmt/format.h>

#include "ui/image/decoders.hpp"
#include "ui/svg/svg.hpp"

namespace ui {

namespace image_detail {

std::expected<void, ImageError> check_decoded_size(std::string_view format, std::uint64_t width,
                                                   std::uint64_t height, std::uint64_t frames,
                                                   std::uint64_t working_bytes) {
    if (width == 0 || height == 0 || frames == 0) {
        return std::unexpected(malformed(
            format, fmt::format("the image is empty ({}x{} pixels, {} frames)", width, height, frames)));
    }
    // Each factor is below 2^32, so the first product cannot wrap; the rest is checked by division.
    const std::uint64_t frame_bytes = width * height * 4;
    // The order matters: the subtraction is reached only once frame_bytes * frames is known to
    // fit, so it cannot drop below zero. For example, 8192x8192 takes 256 MiB a frame, so two
    // frames with no working memory just pass and a third is refused.
    if (frame_bytes > kMaxDecodedImageBytes || frames > kMaxDecodedImageBytes / frame_bytes ||
        working_bytes > kMaxDecodedImageBytes - frame_bytes * frames) {
        return std::unexpected(
            ImageError{ImageError::Kind::TooLarge,
                       fmt::format("{}: {}x{} pixels in {} frame{} would take more than the 512 MiB allowed",
                                   format, width, height, frames, frames == 1 ? "" : "s")});
    }
    return {};
}

std::vector<RgbaFrame> one_frame(RgbaFrame&& frame) {
    std::vector<RgbaFrame> frames;
    frames.push_back(std::move(frame));
    return frames;
}

ImageError malformed(std::string_view format, std::string_view why) {
    return {ImageError::Kind::Malformed, fmt::format("{}: {}", format, why)};
}

}  // namespace image_detail

// All four channels are read before any is written, since blue lands where red was. Alpha keeps
// its place and value, and a tail shorter than four bytes is left alone.
void premultiply_rgba_to_bgra(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned r = pixels[i];
        const unsigned g = pixels[i + 1];
        const unsigned b = pixels[i + 2];
        const unsigned a = pixels[i + 3];
        // Rounded c × a / 255.
        auto scale = [a](unsigned c) {
            // Replaces the division by shifts: c = 200 and a = 128 give t = 25728, then (25728 +
            // 100) >> 8 = 100, where the exact quotient is about 100.4. With c = a = 255 the
            // result is 255, so opaque pixels keep their colours.
            const unsigned t = c * a + 128;
            return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
        };
        pixels[i] = scale(b);
        pixels[i + 1] = scale(g);
        pixels[i + 2] = scale(r);
    }
}

namespace {

std::expected<RenderImage, ImageError> to_render_image(std::vector<image_detail::RgbaFrame> frames) {
    RenderImage image;
    image.frames.reserve(frames.size());
    for (auto& frame : frames) {
        // Colours already multiplied by alpha only need red and blue swapped; scaling them a
        // second time would darken translucent pixels.
        if (frame.premultiplied) {
            for (std::size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
                std::swap(frame.rgba[i], frame.rgba[i + 2]);
            }
        } else {
            premultiply_rgba_to_bgra(frame.rgba);
        }
        image.frames.push_back(ImageFrame{frame.width, frame.height, std::move(frame.rgba), frame.delay});
    }
    return image;
}

// Whole pixels for a length: at least 1, saturating (the size limit then refuses it).
std::uint32_t pixel_count(float length) {
    // Written as a negation so that NaN, which fails every comparison, also gives 1, as do zero
    // and negative lengths.
    if (!(length >= 1)) {
        return 1;
    }
    // The float literal rounds up to 2^32, and the next float below it is 4294967040, so the cast
    // only sees values that fit. A length of 100.2 becomes 101.
    return length >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(std::ceil(length));
}

// A parse failure here means that both sniffing and SVG have failed, hence NotAnImage. A rendering
// error is passed on unchanged.
std::expected<RenderImage, ImageError> decode_as_svg(std::span<const std::uint8_t> bytes,
                                                     const DecodeImageOptions& options) {
    auto document = SvgDocument::parse(bytes);
    if (!document) {
        return std::unexpected(ImageError{ImageError::Kind::NotAnImage,
                                          "the bytes are no known image format, and " + document.error()});
    }
    const Size target = options.svg_size.value_or(document->size());
    auto pixels = document->render_color(pixel_count(target.width), pixel_count(target.height));
    if (!pixels) {
        return std::unexpected(pixels.error());
    }
    RenderImage image;
    image.frames.push_back(std::move(*pixels));
    return image;
}

std::expected<RenderImage, ImageError> decode_any(std::span<const std::uint8_t> bytes,
                                                  const DecodeImageOptions& options) {
    using namespace image_detail;
    const std::optional<ImageFormat> format = sniff_image_format(bytes);
    if (!format) {
        return decode_as_svg(bytes, options);
    }
    const ImageFormatInfo& info = image_format_info(*format);
    // Tested before the switch, so a format that is recognised but not decoded never falls into
    // the default branch and reaches stb.
    if (!info.decoded) {
        return std::unexpected(
            ImageError{ImageError::Kind::Unsupported, fmt::format("Unsupported image format {}", info.name)});
    }
    Frames frames = [&]() -> Frames {
        switch (*format) {
            case ImageFormat::Png:
                return decode_png(bytes);
            case ImageFormat::Jpeg:
                return decode_jpeg(bytes);
            case ImageFormat::Webp:
                return decode_webp(bytes);
            case ImageFormat::Tiff:
                return decode_tiff(bytes);
            case ImageFormat::Ico:
                return decode_ico(bytes);
            case ImageFormat::Pnm:
                return decode_pnm(bytes);
            default:
                return decode_with_stb(*format, bytes);
        }
    }();
    if (!frames) {
        return std::unexpected(std::move(frames.error()));
    }
    return to_render_image(std::move(*frames));
}

}  // namespace

std::expected<RenderImage, ImageError> decode_image(std::span<const std::uint8_t> bytes,
                                                    const DecodeImageOptions& options) {
    // The bytes come from outside: whatever a decoder or its library throws is a refusal, never the
    // end of the program.
    try {
        return decode_any(bytes, options);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ImageError{ImageError::Kind::TooLarge, "the decoder ran out of memory"});
    } catch (const std::exception& error) {
        return std::unexpected(
            ImageError{ImageError::Kind::Malformed, fmt::format("the image is broken ({})", error.what())});
    }
}

}  // namespace ui
