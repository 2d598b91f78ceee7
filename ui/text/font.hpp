#pragma once

// Fonts as elements ask for them and as the text system names the faces it resolved them to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// A face known to the text system; ids are handed out by it and stay valid for its life.
struct FontId {
    std::uint32_t value = 0;
    constexpr bool operator==(const FontId&) const = default;
};

// CSS weights: 100 (thin) to 900 (black).
struct FontWeight {
    std::uint16_t value = 400;
    constexpr bool operator==(const FontWeight&) const = default;

    static constexpr FontWeight thin() { return {100}; }
    static constexpr FontWeight light() { return {300}; }
    static constexpr FontWeight normal() { return {400}; }
    static constexpr FontWeight medium() { return {500}; }
    static constexpr FontWeight semibold() { return {600}; }
    static constexpr FontWeight bold() { return {700}; }
    static constexpr FontWeight black() { return {900}; }
};

enum class FontStyle : std::uint8_t { Normal, Italic };

// What an element asks for: a family by name, a weight and a style. The text system picks the
// closest face it has and falls back to its default family.
struct Font {
    std::string family;
    FontWeight weight;
    FontStyle style = FontStyle::Normal;
    bool operator==(const Font&) const = default;
};

struct FontHash {
    std::size_t operator()(const Font& font) const {
        return std::hash<std::string>{}(font.family) ^ (std::size_t{font.weight.value} << 1) ^
               (static_cast<std::size_t>(font.style) << 12);
    }
};

}  // namespace ui
