#pragma once

// Lengths as styles write them: automatic, pixels, rems (1 rem = 16 px) or a percentage of the
// containing block.

#include <cstdint>
#include <optional>

namespace ui {

inline constexpr float kRemPixels = 16;

struct Length {
    enum class Unit : std::uint8_t { Auto, Px, Percent };
    Unit unit = Unit::Auto;
    float value = 0;  // pixels, or percent (50 for 50 %)
    constexpr bool operator==(const Length&) const = default;

    constexpr bool is_auto() const { return unit == Unit::Auto; }
    constexpr bool is_percent() const { return unit == Unit::Percent; }
    // Pixels, a percentage of `basis` when that is known, or none (auto, or a percentage of an
    // unknown size).
    constexpr std::optional<float> resolve(std::optional<float> basis) const {
        switch (unit) {
            case Unit::Auto:
                return std::nullopt;
            case Unit::Px:
                return value;
            case Unit::Percent:
                if (basis) {
                    return *basis * value / 100;
                }
                return std::nullopt;
        }
        return std::nullopt;
    }
    // Like resolve, with 0 for what does not resolve (paddings, margins, gaps).
    constexpr float resolve_or_zero(std::optional<float> basis) const { return resolve(basis).value_or(0); }
};

constexpr Length auto_length() {
    return {};
}
constexpr Length px(float pixels) {
    return {Length::Unit::Px, pixels};
}
constexpr Length rems(float rem) {
    return {Length::Unit::Px, rem * kRemPixels};
}
// 50 for half the containing block.
constexpr Length percent(float percentage) {
    return {Length::Unit::Percent, percentage};
}
// The whole containing block.
constexpr Length full() {
    return percent(100);
}

}  // namespace ui
