#pragma once

#include <cmath>

#include "ui/core/geometry.hpp"

namespace ui {

// A 2-D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Transform2D {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float tx = 0;
    float ty = 0;
    constexpr bool operator==(const Transform2D&) const = default;

    static constexpr Transform2D identity() { return {}; }
    static constexpr Transform2D translation(Point by) { return {1, 0, 0, 1, by.x, by.y}; }
    static constexpr Transform2D scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform2D rotation(float radians) {
        const float cos = std::cos(radians);
        const float sin = std::sin(radians);
        return {cos, sin, -sin, cos, 0, 0};
    }
    // Translation by `offset`, then scale and rotation about `origin` (all in the parent's space).
    static Transform2D about(Point origin, Point offset, float scale_factor, float radians) {
        return translation(origin + offset) * rotation(radians) * scale(scale_factor, scale_factor) *
               translation({-origin.x, -origin.y});
    }

    constexpr bool is_identity() const { return *this == Transform2D{}; }
    // The transform that undoes this one (identity when this one flattens the plane).
    constexpr Transform2D inverse() const {
        const float det = a * d - b * c;
        if (det == 0) {
            return {};
        }
        const float ia = d / det;
        const float ib = -b / det;
        const float ic = -c / det;
        const float id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // outer * inner: `inner` first, then `outer`.
    constexpr Transform2D operator*(const Transform2D& inner) const {
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
};

}  // namespace ui
