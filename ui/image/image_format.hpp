#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ui {

// The formats recognised by their leading bytes. The first eight are decoded; the rest are known
// only well enough to say that they are not supported. Bytes that match none are tried as SVG.
enum class ImageFormat : std::uint8_t {
    Png,
    Jpeg,
    Gif,
    Webp,
    Pnm,
    Tiff,
    Bmp,
    Ico,
    // Recognised, not decoded:
    Dds,
    RadianceHdr,
    Avif,
    OpenExr,
    Qoi,
    Farbfeld,
    Psd,
    Count,
};

struct ImageFormatInfo {
    std::string_view name;
    bool decoded;
};

// One row per format, in enum order.
inline constexpr std::array<ImageFormatInfo, static_cast<std::size_t>(ImageFormat::Count)> kImageFormats = {{
    {"PNG", true},
    {"JPEG", true},
    {"GIF", true},
    {"WebP", true},
    {"PNM", true},
    {"TIFF", true},
    {"BMP", true},
    {"ICO", true},
    {"DDS", false},
    {"Radiance HDR", false},
    {"AVIF", false},
    {"OpenEXR", false},
    {"QOI", false},
    {"farbfeld", false},
    {"PSD", false},
}};
static_assert(kImageFormats.size() == static_cast<std::size_t>(ImageFormat::Count));

constexpr const ImageFormatInfo& image_format_info(ImageFormat format) {
    return kImageFormats[static_cast<std::size_t>(format)];
}

// The format whose signature the bytes start with; none when no signature matches.
std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes);

}  // namespace ui
