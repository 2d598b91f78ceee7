/*
 * Resizes premultiplied BGRA frames by filtering along the rows and then down the columns. For
 * each axis a table of source positions and normalised weights is built once, and the pixel loops
 * then only multiply and add. The resize that takes just a target size runs the canvas version
 * with a canvas equal to the source, so both share one path. Filtered rows stay in float in a
 * small ring until the column pass, which rounds and clamps the final bytes.
 */
#include "ui/image/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ui/image/decoders.hpp"

namespace ui {

namespace {

double triangle(double x) {
    x = std::abs(x);
    return x < 1 ? 1 - x : 0;
}

double sinc(double x) {
    // The limit at zero is 1; dividing would give 0/0, a NaN that spreads through the weights.
    if (x == 0) {
        return 1;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// The second sinc tapers the first to zero at distance 3. Weights between 1 and 2 are negative, so
// sums can overshoot the input range and need clamping later.
double lanczos3(double x) {
    x = std::abs(x);
    return x < 3 ? sinc(x) * sinc(x / 3) : 0;
}

// For each output position along one axis: the first source index and the normalised weights.
struct Contributions {
    // Positions along the canvas, already clipped to it, so the pixel loops need no check against
    // the canvas edge.
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // count[i] weights for output i, stored at offset[i]
    std::vector<std::size_t> offset;
};

Contributions contributions(std::uint32_t source_size, std::uint32_t target_size, ResampleFilter filter) {
    const double scale = static_cast<double>(source_size) / target_size;
    // Shrinking widens the kernel by the ratio, so every source pixel contributes.
    const double widen = std::max(scale, 1.0);
    const double radius = (filter == ResampleFilter::Triangle ? 1.0 : 3.0) * widen;
    Contributions c;
    c.first.resize(target_size);
    c.count.resize(target_size);
    c.offset.resize(target_size);
    for (std::uint32_t i = 0; i < target_size; ++i) {
        // Pixel centres lie at half positions. Shrinking 4 to 2 with Triangle gives scale 2 and
        // radius 2: output 0 has centre 1, so the range -1 to 3 is clipped to sources 0, 1 and 2,
        // with raw weights 0.75, 0.75 and 0.25.
        const double centre = (i + 0.5) * scale;
        const auto low = static_cast<std::int64_t>(std::floor(centre - radius));
        const auto high = static_cast<std::int64_t>(std::ceil(centre + radius));
        const std::int64_t begin = std::max<std::int64_t>(low, 0);
        const std::int64_t end = std::min<std::int64_t>(high, source_size);
        c.offset[i] = c.weights.size();
        double total = 0;
        // Held back until the total is known. Dividing by it makes the weights sum to 1 even where
        // the edge cut the kernel short, so borders don't darken.
        std::vector<double> row;
        for (std::int64_t s = begin; s < end; ++s) {
            const double x = (static_cast<double>(s) + 0.5 - centre) / widen;
            const double w = filter == ResampleFilter::Triangle ? triangle(x) : lanczos3(x);
            row.push_back(w);
            total += w;
        }
        // A kernel that found no weight (a point exactly between taps) takes the nearest pixel.
        if (total == 0 || row.empty()) {
            const auto nearest =
                std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, source_size - 1);
            c.first[i] = static_cast<std::uint32_t>(nearest);
            c.count[i] = 1;
            c.weights.push_back(1);
            continue;
        }
        c.first[i] = static_cast<std::uint32_t>(begin);
        c.count[i] = static_cast<std::uint32_t>(row.size());
        for (double w : row) {
            c.weights.push_back(static_cast<float>(w / total));
        }
    }
    return c;
}

}  // namespace

std::expected<ImageFrame, ImageError> resample(const ImageFrame& source, std::uint32_t width,
                                               std::uint32_t height, ResampleFilter filter) {
    return resample_on_canvas(source, source.width, source.height, width, height, filter);
}

std::expected<ImageFrame, ImageError> resample_on_canvas(const ImageFrame& source, std::uint32_t canvas_width,
                                                         std::uint32_t canvas_height, std::uint32_t width,
                                                         std::uint32_t height, ResampleFilter filter) {
    // The loops below index the buffer from width and height alone, so its length must match them
    // exactly.
    if (source.width == 0 || source.height == 0 ||
        source.bgra.size() != std::size_t{source.width} * source.height * 4) {
        return std::unexpected(
            image_detail::malformed("resample", "the source frame is empty or its size is wrong"));
    }
    if (canvas_width < source.width || canvas_height < source.height) {
        return std::unexpected(image_detail::malformed("resample", "the canvas is smaller than the source"));
    }
    // Comes before the weight tables, the ring and the result, whose sizes all follow the target.
    if (auto fits = image_detail::check_decoded_size("resample", width, height); !fits) {
        return std::unexpected(fits.error());
    }
    const Contributions across = contributions(canvas_width, width, filter);
    const Contributions down = contributions(canvas_height, height, filter);
    // Where the source lies on the canvas; the rest of the canvas is transparent and weighs nothing.
    const std::uint32_t left = (canvas_width - source.width) / 2;
    // An odd spare row goes below the source: canvas 5 and source 2 give top 1, leaving 2 rows
    // underneath.
    const std::uint32_t top = (canvas_height - source.height) / 2;

    // Rows first, then columns. Each output row takes a window of filtered rows that only moves
    // down, so only that window is kept (a ring of its rows), never a filtered copy of every source
    // row: a huge picture scaled to an icon costs its pixels and little more.
    std::uint32_t window_rows = 1;
    // The ring must be as deep as the largest window. Consecutive rows then land in different
    // slots, such as rows 4, 5 and 6 in slots 1, 2 and 0 of three, and none overwrites another
    // still in use.
    for (std::uint32_t y = 0; y < height; ++y) {
        window_rows = std::max(window_rows, down.count[y]);
    }
    const std::size_t row_floats = std::size_t{width} * 4;
    std::vector<float> ring(std::size_t{window_rows} * row_floats);
    // Tells an unused slot from one that really holds row 0, since held starts at zero.
    std::vector<std::uint8_t> filled(window_rows, 0);
    std::vector<std::uint32_t> held(window_rows, 0);  // the canvas row each ring slot holds
    auto filtered_row = [&](std::uint32_t canvas_row) -> const float* {
        const std::size_t slot = canvas_row % window_rows;
        float* out = ring.data() + slot * row_floats;
        if (filled[slot] != 0 && held[slot] == canvas_row) {
            return out;
        }
        filled[slot] = 1;
        held[slot] = canvas_row;
        if (canvas_row < top || canvas_row >= top + source.height) {
            // The slot may still contain an older row, so transparent rows must be written out
            // too.
            std::fill(out, out + row_floats, 0.0f);
            return out;
        }
        const std::uint8_t* in = source.bgra.data() + std::size_t{canvas_row - top} * source.width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            const float* w = across.weights.data() + across.offset[x];
            // Weights of skipped columns are not shared out among the others, so the source's
            // edges fade into the canvas: half the weight on an opaque pixel gives alpha 127.5.
            for (std::uint32_t k = 0; k < across.count[x]; ++k) {
                const std::uint32_t column = across.first[x] + k;
                if (column < left || column >= left + source.width) {
                    continue;  // transparent: adds nothing
                }
                const std::uint8_t* p = in + std::size_t{column - left} * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    sum[ch] += w[k] * p[ch];
                }
            }
            std::copy(sum, sum + 4, out + std::size_t{x} * 4);
        }
        return out;
    };

    ImageFrame result{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4),
                      source.delay};
    std::vector<const float*> rows(window_rows);
    for (std::uint32_t y = 0; y < height; ++y) {
        const float* w = down.weights.data() + down.offset[y];
        // Collects the whole window before summing; the pointers stay valid because the ring is
        // never resized.
        for (std::uint32_t k = 0; k < down.count[y]; ++k) {
            rows[k] = filtered_row(down.first[y] + k);
        }
        std::uint8_t* out = result.bgra.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < down.count[y]; ++k) {
                const float* p = rows[k] + std::size_t{x} * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    sum[ch] += w[k] * p[ch];
                }
            }
            // Alpha is settled first because it is the ceiling for colour: with alpha 100, a blue
            // sum of 104 is stored as 100, and a negative sum as 0.
            const float alpha = std::clamp(std::round(sum[3]), 0.0f, 255.0f);
            for (int ch = 0; ch < 3; ++ch) {
                out[x * 4 + ch] = static_cast<std::uint8_t>(std::clamp(std::round(sum[ch]), 0.0f, alpha));
            }
            out[x * 4 + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return result;
}

}  // namespace ui
