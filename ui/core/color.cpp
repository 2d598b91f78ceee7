/*
 * Converts colours between HSLA and straight RGBA, and replaces a colour that matches one of a
 * list of pairs. Both remap_color overloads compare and mix in RGBA but answer in HSLA; the one
 * taking Rgba works on pairs already passed through to_rgba, which saves converting them for each
 * colour. Hex colours are unpacked to RGBA and go through to_hsla too.
 */
#include "ui/core/color.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Callers pass a hue in 0..1 shifted by at most a third of a turn, so one wrap either way is
// enough.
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
    // Wraps hue to one turn: -0.25 becomes 0.75 and 1.25 becomes 0.25.
    const float h = color.h - std::floor(color.h);
    const float s = std::clamp(color.s, 0.0f, 1.0f);
    const float l = std::clamp(color.l, 0.0f, 1.0f);
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    if (s == 0) {
        return {l, l, l, a};
    }
    // q is the largest channel and p the smallest: s = 1, l = 0.25 gives q = 0.5, p = 0.
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    return {hue_to_channel(p, q, h + 1.0f / 3), hue_to_channel(p, q, h), hue_to_channel(p, q, h - 1.0f / 3),
            a};
}

Hsla to_hsla(Rgba color) {
    const float max = std::max({color.r, color.g, color.b});
    const float min = std::min({color.r, color.g, color.b});
    const float l = (max + min) / 2;
    // Greys leave here because d would be 0 and the hue divides by it.
    if (max == min) {
        return {0, 0, l, color.a};
    }
    const float d = max - min;
    const float s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
    float h = 0;
    if (max == color.r) {
        // The 6 keeps hues just below red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, then about
        // 0.917.
        h = (color.g - color.b) / d + (color.g < color.b ? 6.0f : 0.0f);
    } else if (max == color.g) {
        h = (color.b - color.r) / d + 2;
    } else {
        h = (color.r - color.g) / d + 4;
    }
    h /= 6;
    // A tiny negative plus 6 can round to exactly 6, which would break h < 1.
    if (h >= 1) {
        h -= 1;
    }
    return {h, s, l, color.a};
}

namespace {
// Half an 8-bit step, so colours one step apart in a channel don't match.
constexpr float kRemapTolerance = 0.5f / 255;

bool remap_matches(const Rgba& c, const Rgba& from) {
    return !(std::abs(c.r - from.r) > kRemapTolerance || std::abs(c.g - from.g) > kRemapTolerance ||
             std::abs(c.b - from.b) > kRemapTolerance || std::abs(c.a - from.a) > kRemapTolerance);
}

// Mixing starts at the pair's `from`, not at the matched colour, so differences within the
// tolerance disappear.
Hsla remap_mix(const Rgba& from, const Rgba& to, float t) {
    const auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return to_hsla({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)});
}
}  // namespace

std::optional<Hsla> remap_color(Hsla color, std::span<const ColorRemap> pairs, float t) {
    const Rgba c = to_rgba(color);
    for (const ColorRemap& pair : pairs) {
        const Rgba from = to_rgba(pair.from);
        if (remap_matches(c, from)) {
            return remap_mix(from, to_rgba(pair.to), t);
        }
    }
    return std::nullopt;
}

RgbaRemap to_rgba(const ColorRemap& pair) {
    return {to_rgba(pair.from), to_rgba(pair.to)};
}

std::optional<Hsla> remap_color(const Rgba& color, std::span<const RgbaRemap> pairs, float t) {
    for (const RgbaRemap& pair : pairs) {
        if (remap_matches(color, pair.from)) {
            return remap_mix(pair.from, pair.to, t);
        }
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
