#pragma once

// SVG documents through nanosvg: parsed once, rasterised at whatever pixel size is asked, either to
// an alpha mask (icons drawn in one colour, tinted when drawn) or to premultiplied BGRA pixels.
// nanosvg draws paths, basic shapes and gradients; it loads nothing from outside the document (no
// external images, stylesheets or fonts), so a document can't reach the file system or network.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/image/image_error.hpp"
#include "ui/scene/render_image.hpp"

struct NSVGimage;

namespace ui {

// One byte of coverage a pixel, rows top to bottom.
struct AlphaMask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> alpha;
};

class SvgDocument {
  public:
    // The document, or a text saying why the bytes are none.
    static std::expected<SvgDocument, std::string> parse(std::span<const std::uint8_t> bytes);
    static std::expected<SvgDocument, std::string> parse(std::string_view text);

    // Its own size in pixels (at 96 dpi), from width and height or else the view box.
    Size size() const;

    // Rasterised into width × height pixels, the drawing scaled to fit inside and centred. The pixel
    // count is checked against kMaxDecodedImageBytes before allocating.
    std::expected<AlphaMask, ImageError> render_mask(std::uint32_t width, std::uint32_t height) const;
    std::expected<ImageFrame, ImageError> render_color(std::uint32_t width, std::uint32_t height) const;

  private:
    struct Delete {
        void operator()(NSVGimage* image) const;
    };
    explicit SvgDocument(NSVGimage* image) : image_(image, Delete{}) {}
    static std::expected<SvgDocument, std::string> parse_text(std::string_view text);
    std::expected<std::vector<std::uint8_t>, ImageError> rasterize(std::uint32_t width,
                                                                   std::uint32_t height) const;
    std::expected<std::vector<std::uint8_t>, ImageError> rasterize_checked(std::uint32_t width,
                                                                           std::uint32_t height) const;

    std::shared_ptr<NSVGimage> image_;  // immutable once parsed, so copies share it
    float extent_ = 0;                  // the largest coordinate of the drawing
};

}  // namespace ui
