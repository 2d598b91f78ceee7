#include "ui/core/color.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

float hue_to_channel(float p, float q, float t) {
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0f / 6) {
        return p + (q - p) * 6 * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 2.0f / 3) {
        return p + (q - p) * (2.0f / 3 - t) * 6;
    }
    return p;
}

float channel(std::uint32_t hex, int shift) {
    return static_cast<float>((hex >> shift) & 0xFF) / 255.0f;
}

}  // namespace

Rgba to_rgba(Hsla color) {
    const float h = color.h - std::floor(color.h);
    const float s = std::clamp(color.s, 0.0f, 1.0f);
    const float l = std::clamp(color.l, 0.0f, 1.0f);
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    if (s == 0) {
        return {l, l, l, a};
    }
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    return {hue_to_channel(p, q, h + 1.0f / 3), hue_to_channel(p, q, h), hue_to_channel(p, q, h - 1.0f / 3),
            a};
}

Hsla to_hsla(Rgba color) {
    const float max = std::max({color.r, color.g, color.b});
    const float min = std::min({color.r, color.g, color.b});
    const float l = (max + min) / 2;
    if (max == min) {
        return {0, 0, l, color.a};
    }
    const float d = max - min;
    const float s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
    float h = 0;
    if (max == color.r) {
        h = (color.g - color.b) / d + (color.g < color.b ? 6.0f : 0.0f);
    } else if (max == color.g) {
        h = (color.b - color.r) / d + 2;
    } else {
        h = (color.r - color.g) / d + 4;
    }
    h /= 6;
    if (h >= 1) {
        h -= 1;
    }
    return {h, s, l, color.a};
}

std::optional<Hsla> remap_color(Hsla color, std::span<const ColorRemap> pairs, float t) {
    constexpr float kTolerance = 0.5f / 255;
    const Rgba c = to_rgba(color);
    for (const ColorRemap& pair : pairs) {
        const Rgba from = to_rgba(pair.from);
        if (std::abs(c.r - from.r) > kTolerance || std::abs(c.g - from.g) > kTolerance ||
            std::abs(c.b - from.b) > kTolerance || std::abs(c.a - from.a) > kTolerance) {
            continue;
        }
        const Rgba to = to_rgba(pair.to);
        const auto mix = [t](float a, float b) { return a + (b - a) * t; };
        return to_hsla({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)});
    }
    return std::nullopt;
}

Hsla rgb(std::uint32_t hex) {
    return to_hsla({channel(hex, 16), channel(hex, 8), channel(hex, 0), 1});
}

Hsla rgba(std::uint32_t hex) {
    return to_hsla({channel(hex, 24), channel(hex, 16), channel(hex, 8), channel(hex, 0)});
}

}  // namespace ui
