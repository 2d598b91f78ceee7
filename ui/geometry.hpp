#pragma once

namespace ui {

// Logical pixels: one unit is one pixel at scale factor 1.

struct Point {
    float x = 0;
    float y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    constexpr bool operator==(const Size&) const = default;
};

struct Bounds {
    Point origin;
    Size size;
    constexpr bool operator==(const Bounds&) const = default;

    // A rectangle of `size` whose centre is the centre of `outer`.
    static constexpr Bounds centered_in(const Bounds& outer, Size size) {
        return {{outer.origin.x + (outer.size.width - size.width) / 2,
                 outer.origin.y + (outer.size.height - size.height) / 2},
                size};
    }
};

// Distances from each edge of a rectangle inwards (insets) or outwards.
struct Edges {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    constexpr bool operator==(const Edges&) const = default;
};

}  // namespace ui
