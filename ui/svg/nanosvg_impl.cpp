// nanosvg's implementation, compiled once without our warnings (third-party code).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NANOSVG_IMPLEMENTATION
#include <nanosvg/nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg/nanosvgrast.h>

// Beside nanosvg's own code, since it uses the rasteriser's flattening as it is.
#include <algorithm>
#include <memory>
#include <vector>

#include "ui/svg/svg_work.hpp"

namespace ui::svg_detail {

namespace {

// About the most segments one cubic flattens into. Each halving cuts the control points' distance
// from the chord by four, and the rasteriser stops halving below a quarter pixel (or at level 10):
// twice the square root of that distance over the tolerance, for a margin.
double cubic_pieces(const float* p, float scale) {
    const double cx = double{p[6]} - p[0];
    const double cy = double{p[7]} - p[1];
    const double chord = std::hypot(cx, cy);
    double deviation = 0;
    for (int i = 1; i <= 2; ++i) {
        const double dx = double{p[i * 2]} - p[0];
        const double dy = double{p[i * 2 + 1]} - p[1];
        deviation = std::max(deviation, chord > 0 ? std::abs(dx * cy - dy * cx) / chord : std::hypot(dx, dy));
    }
    return std::min(1024.0, 1.0 + 2.0 * std::ceil(std::sqrt(deviation * scale / 0.25)));
}

// Rows, crossings and insertions of one pass over the edges the rasteriser holds.
double pass_units(const NSVGrasterizer& r, float tx, float ty, int width, int height,
                  std::vector<std::int64_t>& counts) {
    const std::int64_t sub_rows = std::int64_t{height} * NSVG__SUBSAMPLES;
    // Every row of the target: its coverage line cleared, and a walk of the active list per sample.
    double units = double(height) * (NSVG__SUBSAMPLES + width / 16.0);
    std::int64_t first = sub_rows;
    std::int64_t last = -1;
    float left = float(width);
    float right = 0;
    struct Span {
        std::int64_t from, to;
    };
    std::vector<Span> spans;
    spans.reserve(std::size_t(r.nedges));
    for (int i = 0; i < r.nedges; ++i) {
        const NSVGedge& e = r.edges[i];
        const float y0 = (ty + e.y0) * NSVG__SUBSAMPLES;
        const float y1 = (ty + e.y1) * NSVG__SUBSAMPLES;
        // Sample row s is at s + 0.5: the edge is active on the rows from y0 up to y1.
        const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(std::ceil(double(y0) - 0.5)));
        const std::int64_t to =
            std::min<std::int64_t>(sub_rows - 1, std::int64_t(std::ceil(double(y1) - 0.5)) - 1);
        if (from > to) {
            continue;
        }
        spans.push_back({from, to});
        first = std::min(first, from);
        last = std::max(last, to);
        left = std::min({left, tx + e.x0, tx + e.x1});
        right = std::max({right, tx + e.x0, tx + e.x1});
    }
    if (spans.empty()) {
        return units;
    }
    // Active and inserted edges per sample row, from their differences.
    const std::size_t range = std::size_t(last - first + 2);
    counts.assign(range * 2, 0);
    for (const Span& span : spans) {
        counts[std::size_t(span.from - first) * 2] += 1;
        counts[std::size_t(span.to + 1 - first) * 2] -= 1;
        counts[std::size_t(span.from - first) * 2 + 1] += 1;
    }
    std::int64_t active = 0;
    for (std::size_t s = 0; s + 1 < range; ++s) {
        active += counts[s * 2];
        // Each edge is stepped and filled across; each new one walks the list to its place; and the
        // list is bubble-sorted again, one pass for every place an edge moved (crossing edges move
        // far: at most the whole list).
        units += double(active) * (2 + double(counts[s * 2 + 1]) + double(active));
    }
    const double covered_width = std::clamp(double(right) - double(left) + 2, 1.0, double(width));
    units += double(last - first + NSVG__SUBSAMPLES) / NSVG__SUBSAMPLES * covered_width;
    return units;
}

}  // namespace

SvgWork measure_svg_work(const NSVGimage& image, float tx, float ty, float scale, int width, int height,
                         std::uint64_t max_edges, double max_units) {
    SvgWork work;
    // The edges first, estimated from the paths before any is flattened: flattening is where a
    // hostile path would take its memory.
    for (const NSVGshape* shape = image.shapes; shape != nullptr; shape = shape->next) {
        if ((shape->flags & NSVG_FLAGS_VISIBLE) == 0) {
            continue;
        }
        double pieces = 0;
        for (const NSVGpath* path = shape->paths; path != nullptr; path = path->next) {
            pieces += 2;
            for (int i = 0; i + 1 < path->npts; i += 3) {
                pieces += cubic_pieces(&path->pts[i * 2], scale);
            }
        }
        double edges = shape->fill.type != NSVG_PAINT_NONE ? pieces : 0;
        if (shape->stroke.type != NSVG_PAINT_NONE && shape->strokeWidth * scale > 0.01f) {
            const bool round =
                shape->strokeLineJoin == NSVG_JOIN_ROUND || shape->strokeLineCap == NSVG_CAP_ROUND;
            const double divisions =
                round ? nsvg__curveDivs(shape->strokeWidth * scale * 0.5f, NSVG_PI, 0.25f) : 0;
            // Both sides of every piece, a join at each point, and each dash's own caps.
            edges +=
                pieces * (4 + divisions) + double(shape->strokeDashCount > 0 ? 1 << 14 : 0) * (4 + divisions);
        }
        work.edges += std::uint64_t(std::min(edges, 1e18));
        if (work.edges > max_edges) {
            return work;
        }
    }
    std::unique_ptr<NSVGrasterizer, decltype(&nsvgDeleteRasterizer)> r(nsvgCreateRasterizer(),
                                                                       nsvgDeleteRasterizer);
    if (!r) {
        work.units = max_units + 1;
        return work;
    }
    std::vector<std::int64_t> counts;
    auto* shapes = const_cast<NSVGimage&>(image).shapes;  // flattening reads them only
    for (NSVGshape* shape = shapes; shape != nullptr; shape = shape->next) {
        if ((shape->flags & NSVG_FLAGS_VISIBLE) == 0) {
            continue;
        }
        if (shape->fill.type != NSVG_PAINT_NONE) {
            nsvg__resetPool(r.get());
            r->freelist = nullptr;
            r->nedges = 0;
            nsvg__flattenShape(r.get(), shape, scale);
            work.units += pass_units(*r, tx, ty, width, height, counts);
        }
        if (shape->stroke.type != NSVG_PAINT_NONE && (shape->strokeWidth * scale) > 0.01f) {
            nsvg__resetPool(r.get());
            r->freelist = nullptr;
            r->nedges = 0;
            nsvg__flattenShapeStroke(r.get(), shape, scale);
            work.units += pass_units(*r, tx, ty, width, height, counts);
        }
        if (work.units > max_units) {
            break;
        }
    }
    return work;
}

}  // namespace ui::svg_detail
