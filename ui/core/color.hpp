#pragma once

// Colours as the framework draws them. Components work in HSLA (hue as a fraction of a turn); the
// renderer takes straight (not premultiplied) sRGB.

#include <cstdint>
#include <optional>
#include <span>

namespace ui {

// Straight-alpha sRGB, each channel 0..1.
struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    constexpr bool operator==(const Rgba&) const = default;
};

struct Hsla {
    float h = 0;  // 0 <= h < 1: degrees / 360
    float s = 0;
    float l = 0;
    float a = 0;
    constexpr bool operator==(const Hsla&) const = default;

    constexpr bool is_transparent() const { return a <= 0; }
    // The same colour with its alpha multiplied by `factor`.
    constexpr Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
};

constexpr Hsla hsla(float h, float s, float l, float a) {
    return {h, s, l, a};
}
constexpr Hsla transparent_black() {
    return {0, 0, 0, 0};
}
constexpr Hsla black() {
    return {0, 0, 0, 1};
}
constexpr Hsla white() {
    return {0, 0, 1, 1};
}

Rgba to_rgba(Hsla color);
Hsla to_hsla(Rgba color);
// An opaque colour from 0xRRGGBB.
// Paint colour remapping: a colour within 0.5/255 of `from` on every straight RGBA channel paints
// as from + (to - from) × t, mixed in straight RGBA.
struct ColorRemap {
    Hsla from;
    Hsla to;
};
// The first pair whose `from` matches gives the colour; none when no pair does.
std::optional<Hsla> remap_color(Hsla color, std::span<const ColorRemap> pairs, float t);
// A pair converted once, for remapping many colours: the same answers as remap_color.
struct RgbaRemap {
    Rgba from;
    Rgba to;
};
RgbaRemap to_rgba(const ColorRemap& pair);
std::optional<Hsla> remap_color(const Rgba& color, std::span<const RgbaRemap> pairs, float t);

Hsla rgb(std::uint32_t hex);
// A colour from 0xRRGGBBAA.
Hsla rgba(std::uint32_t hex);

}  // namespace ui
