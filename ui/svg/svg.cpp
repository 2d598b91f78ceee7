#include "ui/svg/svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

#include "ui/image/decode_image.hpp"
#include "ui/image/decoders.hpp"
#include "ui/svg/svg_references.hpp"
#include "ui/svg/svg_work.hpp"

namespace ui {

namespace {

// No drawing needs coordinates beyond this; past it nanosvg's fixed-point rasteriser overflows.
constexpr float kMaxCoordinate = 1e6f;
constexpr float kMaxDeviceCoordinate = 1 << 20;

// Far above what any icon or picture needs, and low enough that the parser's own costs stay small:
// it grows a gradient's stop list one stop at a time, so a document's stops cost their square.
constexpr std::size_t kMaxElements = 65536;
constexpr std::size_t kMaxGradientStops = 4096;

// The rasteriser cuts a dashed stroke into every dash of its path, and its time grows with the
// square of the edges crossing one row: a fine pattern on a long path would take it minutes and
// gigabytes. Far more dashes and gaps than any picture draws (16,384 of them on one row: 1.4 s).
constexpr double kMaxDashPieces = 1 << 14;
// A dash period this small beside the drawing's coordinates is below what its floats can step by
// (about 2^-23 of them); the rasteriser would then cut the same point forever.
constexpr double kMinDashPeriodToExtent = 1.0 / (1 << 16);

// Far more edges than any icon or illustration flattens into (about 20 MiB of them).
constexpr std::uint64_t kMaxEdges = 1 << 20;
// The rasteriser's steps for one drawing (rows walked, edges stepped and inserted, pixels
// covered): about two seconds of its time, which real pictures stay far below even at the
// largest sizes the image path accepts.
constexpr double kMaxRasterWork = double(1 << 28);

// How many start tags the text holds, and how many of them are gradient stops; counted before
// parsing, since the parser's time is what is being bounded.
struct TagCounts {
    std::size_t elements = 0;
    std::size_t stops = 0;
};
TagCounts count_tags(std::string_view text) {
    TagCounts counts;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
            ++counts.elements;
            const std::string_view name = text.substr(at + 1, 4);
            if (name == "stop" &&
                (at + 5 >= text.size() || text[at + 5] == ' ' || text[at + 5] == '/' || text[at + 5] == '>' ||
                 text[at + 5] == '\t' || text[at + 5] == '\n' || text[at + 5] == '\r')) {
                ++counts.stops;
            }
        }
    }
    return counts;
}

// The largest absolute coordinate or stroke width of the drawing; none when one is not finite or
// beyond kMaxCoordinate.
std::optional<float> drawing_extent(const NSVGimage& image) {
    float extent = std::max(image.width, image.height);
    auto take = [&extent](float value) {
        if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) {
            return false;
        }
        extent = std::max(extent, std::abs(value));
        return true;
    };
    for (const NSVGshape* shape = image.shapes; shape != nullptr; shape = shape->next) {
        if (!take(shape->strokeWidth)) {
            return std::nullopt;
        }
        for (const NSVGpath* path = shape->paths; path != nullptr; path = path->next) {
            for (int i = 0; i < path->npts * 2; ++i) {
                if (!take(path->pts[i])) {
                    return std::nullopt;
                }
            }
        }
    }
    return extent;
}

// Whether every dashed stroke cuts into few enough dashes and gaps, each moving along its path. A
// path's control polygon is at least as long as the path, so its pieces are counted high.
bool dashes_fit(const NSVGimage& image, float extent) {
    double pieces = 0;
    for (const NSVGshape* shape = image.shapes; shape != nullptr; shape = shape->next) {
        if (shape->strokeDashCount <= 0 || shape->stroke.type == NSVG_PAINT_NONE) {
            continue;
        }
        double period = 0;
        for (int i = 0; i < shape->strokeDashCount; ++i) {
            period += shape->strokeDashArray[i];
        }
        if (shape->strokeDashCount % 2 == 1) {
            period *= 2;  // an odd list repeats once more so that dashes and gaps alternate
        }
        if (!(period >= extent * kMinDashPeriodToExtent)) {
            return false;
        }
        double length = 0;
        for (const NSVGpath* path = shape->paths; path != nullptr; path = path->next) {
            for (int i = 1; i < path->npts; ++i) {
                length += std::hypot(double{path->pts[i * 2]} - path->pts[i * 2 - 2],
                                     double{path->pts[i * 2 + 1]} - path->pts[i * 2 - 1]);
            }
            if (path->closed != 0 && path->npts > 1) {
                length += std::hypot(double{path->pts[0]} - path->pts[path->npts * 2 - 2],
                                     double{path->pts[1]} - path->pts[path->npts * 2 - 1]);
            }
        }
        pieces += length / period * shape->strokeDashCount * (shape->strokeDashCount % 2 == 1 ? 2 : 1);
        if (pieces > kMaxDashPieces) {
            return false;
        }
    }
    return true;
}

// Whether the root element's view box has no width or no height. SVG draws nothing then; nanosvg
// would fall back to the drawing's bounds, and a caller dividing by the box would divide by zero.
bool has_empty_view_box(std::string_view text) {
    const std::size_t root = text.find("<svg");
    if (root == std::string_view::npos) {
        return false;
    }
    const std::size_t root_end = text.find('>', root);
    const std::string_view tag =
        text.substr(root, root_end == std::string_view::npos ? text.npos : root_end - root);
    std::size_t at = tag.find("viewBox");
    if (at == std::string_view::npos) {
        return false;
    }
    at = tag.find_first_not_of(" \t\r\n", at + 7);
    if (at == std::string_view::npos || tag[at] != '=') {
        return false;
    }
    at = tag.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (tag[at] != '"' && tag[at] != '\'')) {
        return false;
    }
    const std::size_t close = tag.find(tag[at], at + 1);
    std::string values(tag.substr(at + 1, close == std::string_view::npos ? tag.npos : close - at - 1));
    std::replace(values.begin(), values.end(), ',', ' ');
    float box[4];
    const char* next = values.c_str();
    for (float& value : box) {
        char* end = nullptr;
        value = std::strtof(next, &end);
        if (end == next) {
            return false;  // not four numbers: nanosvg ignores such a box
        }
        next = end;
    }
    return !(box[2] > 0) || !(box[3] > 0);
}

}  // namespace

void SvgDocument::Delete::operator()(NSVGimage* image) const {
    nsvgDelete(image);
}

std::expected<SvgDocument, std::string> SvgDocument::parse(std::string_view text) {
    // The text comes from outside: nothing thrown while reading it may end the program.
    try {
        return parse_text(text);
    } catch (const std::bad_alloc&) {
        return std::unexpected("the SVG parser ran out of memory");
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("the SVG document is broken ({})", error.what()));
    }
}

std::expected<SvgDocument, std::string> SvgDocument::parse_text(std::string_view text) {
    // nanosvg parses a text with a terminating zero in place.
    std::string copy(text);
    // Without an <svg element nanosvg would still answer with an empty image; that is no document.
    if (copy.find("<svg") == std::string::npos) {
        return std::unexpected("the text holds no <svg> element");
    }
    auto resolved = svg_detail::resolve_svg_references(copy);
    if (!resolved) {
        return std::unexpected(std::move(resolved.error()));
    }
    copy = std::move(*resolved);
    // Resolving drops elements (a <use>'s children among them), so the root is looked for again.
    if (copy.find("<svg") == std::string::npos) {
        return std::unexpected("the text holds no <svg> element outside its <use> elements");
    }
    if (const TagCounts counts = count_tags(copy); counts.elements > kMaxElements) {
        return std::unexpected(fmt::format("the SVG document has more than {} elements", kMaxElements));
    } else if (counts.stops > kMaxGradientStops) {
        return std::unexpected(
            fmt::format("the SVG document has more than {} gradient stops", kMaxGradientStops));
    }
    if (has_empty_view_box(copy)) {
        return std::unexpected("the SVG document's view box is empty (nothing to draw)");
    }
    NSVGimage* image = nsvgParse(copy.data(), "px", 96.0f);
    if (image == nullptr) {
        return std::unexpected("the SVG parser ran out of memory");
    }
    SvgDocument document(image);
    if (!(image->width > 0) || !(image->height > 0) || !std::isfinite(image->width) ||
        !std::isfinite(image->height)) {
        return std::unexpected(
            "the SVG document has no size (no width, height or view box, and nothing drawn)");
    }
    const std::optional<float> extent = drawing_extent(*image);
    if (!extent) {
        return std::unexpected("the SVG document has coordinates out of range");
    }
    if (!dashes_fit(*image, *extent)) {
        return std::unexpected("the SVG document's dashed strokes are too fine to draw");
    }
    document.extent_ = *extent;
    return document;
}

std::expected<SvgDocument, std::string> SvgDocument::parse(std::span<const std::uint8_t> bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Size SvgDocument::size() const {
    return {image_->width, image_->height};
}

std::expected<std::vector<std::uint8_t>, ImageError> SvgDocument::rasterize(std::uint32_t width,
                                                                            std::uint32_t height) const {
    try {
        return rasterize_checked(width, height);
    } catch (const std::bad_alloc&) {
        return std::unexpected(image_detail::malformed("SVG", "the rasteriser ran out of memory"));
    }
}

std::expected<std::vector<std::uint8_t>, ImageError> SvgDocument::rasterize_checked(
    std::uint32_t width, std::uint32_t height) const {
    if (auto fits = image_detail::check_decoded_size("SVG", width, height); !fits) {
        return std::unexpected(fits.error());
    }
    std::unique_ptr<NSVGrasterizer, decltype(&nsvgDeleteRasterizer)> rasterizer(nsvgCreateRasterizer(),
                                                                                nsvgDeleteRasterizer);
    if (!rasterizer) {
        return std::unexpected(image_detail::malformed("SVG", "the rasteriser ran out of memory"));
    }
    const float scale =
        std::min(static_cast<float>(width) / image_->width, static_cast<float>(height) / image_->height);
    if (!(extent_ * scale <= kMaxDeviceCoordinate)) {
        return std::unexpected(
            image_detail::malformed("SVG", "the drawing is too large for the rasteriser at this size"));
    }
    const float x = (static_cast<float>(width) - image_->width * scale) / 2;
    const float y = (static_cast<float>(height) - image_->height * scale) / 2;
    const svg_detail::SvgWork work = svg_detail::measure_svg_work(
        *image_, x, y, scale, static_cast<int>(width), static_cast<int>(height), kMaxEdges, kMaxRasterWork);
    if (work.edges > kMaxEdges) {
        return std::unexpected(image_detail::malformed(
            "SVG",
            fmt::format("the drawing has more than {} edges at {}x{} pixels", kMaxEdges, width, height)));
    }
    if (work.units > kMaxRasterWork) {
        return std::unexpected(image_detail::malformed(
            "SVG", fmt::format("the drawing would take too long to draw at {}x{} pixels", width, height)));
    }
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    nsvgRasterize(rasterizer.get(), image_.get(), x, y, scale, rgba.data(), static_cast<int>(width),
                  static_cast<int>(height), static_cast<int>(width) * 4);
    return rgba;
}

std::expected<AlphaMask, ImageError> SvgDocument::render_mask(std::uint32_t width,
                                                              std::uint32_t height) const {
    auto rgba = rasterize(width, height);
    if (!rgba) {
        return std::unexpected(rgba.error());
    }
    AlphaMask mask{width, height, std::vector<std::uint8_t>(std::size_t{width} * height)};
    for (std::size_t i = 0; i < mask.alpha.size(); ++i) {
        mask.alpha[i] = (*rgba)[i * 4 + 3];
    }
    return mask;
}

std::expected<ImageFrame, ImageError> SvgDocument::render_color(std::uint32_t width,
                                                                std::uint32_t height) const {
    auto rgba = rasterize(width, height);
    if (!rgba) {
        return std::unexpected(rgba.error());
    }
    premultiply_rgba_to_bgra(*rgba);
    return ImageFrame{width, height, std::move(*rgba), {}};
}

}  // namespace ui
