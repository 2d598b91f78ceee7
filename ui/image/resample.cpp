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
    if (x == 0) {
        return 1;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x) {
    x = std::abs(x);
    return x < 3 ? sinc(x) * sinc(x / 3) : 0;
}

// For each output position along one axis: the first source index and the normalised weights.
struct Contributions {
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
        const double centre = (i + 0.5) * scale;
        const auto low = static_cast<std::int64_t>(std::floor(centre - radius));
        const auto high = static_cast<std::int64_t>(std::ceil(centre + radius));
        const std::int64_t begin = std::max<std::int64_t>(low, 0);
        const std::int64_t end = std::min<std::int64_t>(high, source_size);
        c.offset[i] = c.weights.size();
        double total = 0;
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
    if (source.width == 0 || source.height == 0 ||
        source.bgra.size() != std::size_t{source.width} * source.height * 4) {
        return std::unexpected(
            image_detail::malformed("resample", "the source frame is empty or its size is wrong"));
    }
    if (auto fits = image_detail::check_decoded_size("resample", width, height); !fits) {
        return std::unexpected(fits.error());
    }
    const Contributions across = contributions(source.width, width, filter);
    const Contributions down = contributions(source.height, height, filter);

    // Rows first: source.height × width, four float channels.
    std::vector<float> middle(std::size_t{source.height} * width * 4);
    for (std::uint32_t y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.bgra.data() + std::size_t{y} * source.width * 4;
        float* out = middle.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            const float* w = across.weights.data() + across.offset[x];
            for (std::uint32_t k = 0; k < across.count[x]; ++k) {
                const std::uint8_t* p = in + std::size_t{across.first[x] + k} * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    sum[ch] += w[k] * p[ch];
                }
            }
            std::copy(sum, sum + 4, out + std::size_t{x} * 4);
        }
    }

    ImageFrame result{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4),
                      source.delay};
    for (std::uint32_t y = 0; y < height; ++y) {
        const float* w = down.weights.data() + down.offset[y];
        std::uint8_t* out = result.bgra.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < down.count[y]; ++k) {
                const float* p = middle.data() + (std::size_t{down.first[y] + k} * width + x) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    sum[ch] += w[k] * p[ch];
                }
            }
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
