#pragma once

// anchored(): content placed at a point in window coordinates, out of its parent's flow, sized by
// its children. One of its corners sits at the anchor point (by default the parent's top-left
// corner plus an offset); a fit mode keeps it in the window, by sliding it in or by switching the
// anchor corner. Usually wrapped in deferred() to draw it above everything.

#include <optional>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/style/style.hpp"

namespace ui {

enum class AnchorCorner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };
enum class AnchoredFit : std::uint8_t { None, SnapToWindow, SwitchAnchor };

class Anchored final : public Element {
  public:
    Anchored() { style_.position = Position::Absolute; }
    Anchored(Anchored&&) noexcept = default;
    Anchored& operator=(Anchored&&) = delete;

    // The anchor point in window coordinates.
    Anchored&& position(Point point) {
        position_ = point;
        return std::move(*this);
    }
    Anchored&& anchor(AnchorCorner corner) {
        corner_ = corner;
        return std::move(*this);
    }
    Anchored&& offset(Point offset) {
        offset_ = offset;
        return std::move(*this);
    }
    Anchored&& fit(AnchoredFit fit, float margin = 0) {
        fit_ = fit;
        margin_ = margin;
        return std::move(*this);
    }
    Anchored&& child(AnyElement element) {
        children_.push_back(std::move(element));
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    Style style_;
    std::optional<Point> position_;
    AnchorCorner corner_ = AnchorCorner::TopLeft;
    Point offset_;
    AnchoredFit fit_ = AnchoredFit::None;
    float margin_ = 0;
    std::vector<AnyElement> children_;
};

inline Anchored anchored() {
    return Anchored();
}

}  // namespace ui
