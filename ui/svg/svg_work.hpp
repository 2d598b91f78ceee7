#pragma once

// Private to ui/svg: what drawing a parsed document at a size would cost nanosvg's rasteriser,
// counted before it runs. Its time grows with the rows each shape spans (all of the target's
// rows, for every shape), the edges crossing each row and the edges inserted there, and the pixels
// each shape covers.

#include <cstdint>

struct NSVGimage;

namespace ui::svg_detail {

struct SvgWork {
    std::uint64_t edges = 0;  // after flattening, for all shapes (estimated high, before flattening)
    double units = 0;         // rasteriser steps, counted up to just past the limit asked
};

// Stops counting once either limit is passed.
SvgWork measure_svg_work(const NSVGimage& image, float tx, float ty, float scale, int width, int height,
                         std::uint64_t max_edges, double max_units);

}  // namespace ui::svg_detail
