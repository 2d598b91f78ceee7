/*
 * Maps a font size to a line height by table, then by ratio, then by the size itself.
 */
#include "vemo_ui/src/components/action/line_height.hpp"

#include <cmath>

namespace vemo_ui::components::action {

float line_height_for(float font_size) {
    if (!std::isfinite(font_size) || font_size <= 0.0f) {
        return 0.0f;
    }
    // std::round: halves away from zero.
    const float rounded = std::round(font_size);
    struct Step {
        float size;
        float line_height;
    };
    static constexpr Step kScale[] = {{12, 16}, {14, 20}, {16, 24}, {18, 28},
                                      {20, 28}, {24, 32}, {30, 36}, {36, 40}};
    for (const Step& step : kScale) {
        if (rounded == step.size) {
            return step.line_height;
        }
    }
    // The rounded size picks the branch but the raw one is multiplied: 15 gives 22.5, rounded to
    // 23, and 47.4 gives 71.
    if (rounded <= 47.0f) {
        return std::round(font_size * 1.5f);
    }
    return font_size;
}

}  // namespace vemo_ui::components::action
