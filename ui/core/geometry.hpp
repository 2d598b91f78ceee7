#pragma once

#include <algorithm>

namespace ui {

// Logical pixels: one unit is one pixel at scale factor 1.

struct Point {
    float x = 0;
    float y = 0;
    constexpr bool operator==(const Point&) const = default;
    constexpr Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    constexpr Point operator-(Point other) const { return {x - other.x, y - other.y}; }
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

    constexpr float left() const { return origin.x; }
    constexpr float top() const { return origin.y; }
    constexpr float right() const { return origin.x + size.width; }
    constexpr float bottom() const { return origin.y + size.height; }
    constexpr Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    constexpr bool is_empty() const { return size.width <= 0 || size.height <= 0; }
    // The far edges are outside: a point on the right or bottom edge is not contained.
    constexpr bool contains(Point p) const {
        return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
    }
    // The overlap of two rectangles; an empty rectangle (zero size) when they do not meet.
    constexpr Bounds intersect(const Bounds& other) const {
        const float l = std::max(left(), other.left());
        const float t = std::max(top(), other.top());
        const float r = std::min(right(), other.right());
        const float b = std::min(bottom(), other.bottom());
        return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
    }
    constexpr bool intersects(const Bounds& other) const { return !intersect(other).is_empty(); }
    constexpr Bounds offset(Point by) const { return {origin + by, size}; }
    constexpr Bounds inset(float top_, float right_, float bottom_, float left_) const {
        return {{origin.x + left_, origin.y + top_},
                {std::max(0.0f, size.width - left_ - right_), std::max(0.0f, size.height - top_ - bottom_)}};
    }

    // A rectangle of `size` whose centre is the centre of `outer`.
    static constexpr Bounds centered_in(const Bounds& outer, Size size) {
        return {{outer.origin.x + (outer.size.width - size.width) / 2,
                 outer.origin.y + (outer.size.height - size.height) / 2},
                size};
    }
    static constexpr Bounds from_corners(Point top_left, Point bottom_right) {
        return {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
    }
};

// Distances from each edge of a rectangle inwards (insets) or outwards.
struct Edges {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    constexpr bool operator==(const Edges&) const = default;
    static constexpr Edges all(float v) { return {v, v, v, v}; }
    constexpr bool is_zero() const { return top == 0 && right == 0 && bottom == 0 && left == 0; }
};

// Radii of the four corners of a rounded rectangle.
struct Corners {
    float top_left = 0;
    float top_right = 0;
    float bottom_right = 0;
    float bottom_left = 0;
    constexpr bool operator==(const Corners&) const = default;
    static constexpr Corners all(float v) { return {v, v, v, v}; }
    constexpr bool is_zero() const {
        return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0;
    }
    // Radii no larger than half the shorter side of `size` (what a rounded rectangle can show).
    constexpr Corners clamped_to(Size size) const {
        const float limit = std::max(0.0f, std::min(size.width, size.height) / 2);
        return {std::clamp(top_left, 0.0f, limit), std::clamp(top_right, 0.0f, limit),
                std::clamp(bottom_right, 0.0f, limit), std::clamp(bottom_left, 0.0f, limit)};
    }
};

}  // namespace ui
