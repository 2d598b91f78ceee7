#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "ui/core/transform.hpp"
#include "ui/input/input_event.hpp"
#include "ui/scene/scene.hpp"
#include "ui/style/cursor.hpp"

namespace ui {

class Window;

struct HitboxId {
    std::uint32_t value = 0;
    constexpr bool operator==(const HitboxId&) const = default;
};

enum class HitboxBehavior : std::uint8_t {
    Normal,
    // Occludes every hitbox below it: they are not hovered while the pointer is over this one.
    BlockMouse,
    // Occludes what is below for everything but wheel scrolling.
    BlockMouseExceptScroll,
};

// A region that takes pointer input, inserted during prepaint. Later hitboxes lie above earlier
// ones (paint order).
struct Hitbox {
    HitboxId id;
    Bounds bounds;  // in the coordinates of its layer
    ContentMask mask;
    HitboxBehavior behavior = HitboxBehavior::Normal;
    std::optional<Transform2D> to_layer;  // window to layer coordinates, for transformed layers

    // Whether the pointer is over it and it is not occluded (during a press: whether it was at the
    // press, which keeps the pointer captured until the release).
    bool is_hovered(const Window& window) const;
    // Whether the pointer is over it now, whatever a press captured.
    bool contains_pointer(const Window& window) const;
    // Whether a point (window coordinates) lies inside it and its mask.
    bool contains(Point window_point) const;
};

// A frame copies every hitbox into its list and into the element that asked for it: kept plain.
// The window keeps which element a hitbox belongs to, by hitbox id.
static_assert(std::is_trivially_copyable_v<Hitbox>);

}  // namespace ui
