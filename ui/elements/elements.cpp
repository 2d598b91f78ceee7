/*
 * Implements the phases of the small elements. Deferred and Anchored change when or where their
 * children are drawn, and CustomElement lets a callback surround each phase. Img and Svg are
 * leaves: layout resolves their style and what to draw, and paint uses it, so neither has prepaint
 * work.
 */
#include "ui/elements/anchored.hpp"
#include "ui/elements/custom_element.hpp"
#include "ui/elements/deferred.hpp"
#include "ui/elements/media_elements.hpp"

// The small elements: deferred, anchored, custom hooks, images and svgs.

#include <algorithm>
#include <chrono>

#include "ui/animation/animation.hpp"
#include "ui/runtime/app.hpp"

namespace ui {

// --- Deferred -----------------------------------------------------------------------------------------

LayoutId Deferred::request_layout(Window& window, App& app) {
    return child_.request_layout(window, app);
}

// The window takes over the drawing of the child; the ticket it returns is what paint hands back,
// so each paint relies on the prepaint before it.
void Deferred::prepaint(Bounds, Window& window, App&) {
    ticket_ = window.defer_draw(child_, priority_);
}

void Deferred::paint(Bounds, Window& window, App&) {
    window.paint_deferred_here(ticket_);
}

// --- Anchored -------------------------------------------------------------------------------------------

LayoutId Anchored::request_layout(Window& window, App& app) {
    // The stack is shared with the enclosing containers, so only the entries from `first` on are
    // passed as children, and they are removed again before returning.
    std::vector<LayoutId>& stack = window.child_layout_stack();
    const std::size_t first = stack.size();
    for (AnyElement& child : children_) {
        const LayoutId id = child.request_layout(window, app);
        if (id.is_valid()) {
            stack.push_back(id);
        }
    }
    const LayoutId id = window.request_layout(style_, std::span(stack).subspan(first));
    stack.resize(first);
    return id;
}

void Anchored::prepaint(Bounds bounds, Window& window, App& app) {
    // The offset applies to an explicit position as well as to the default origin.
    const Point anchor = position_.value_or(bounds.origin) + offset_;
    const Size size = bounds.size;
    // Gives the top-left point that puts the chosen corner on the anchor. For an anchor at (100,
    // 50) and a size of 40 by 20, BottomRight gives (60, 30).
    const auto origin_for = [&](AnchorCorner corner) {
        switch (corner) {
            case AnchorCorner::TopLeft:
                return anchor;
            case AnchorCorner::TopRight:
                return Point{anchor.x - size.width, anchor.y};
            case AnchorCorner::BottomLeft:
                return Point{anchor.x, anchor.y - size.height};
            case AnchorCorner::BottomRight:
                return Point{anchor.x - size.width, anchor.y - size.height};
        }
        return anchor;
    };
    const Size viewport = window.viewport_size();
    Point origin = origin_for(corner_);
    if (fit_ == AnchoredFit::SwitchAnchor) {
        const bool left = corner_ == AnchorCorner::TopLeft || corner_ == AnchorCorner::BottomLeft;
        const bool top = corner_ == AnchorCorner::TopLeft || corner_ == AnchorCorner::TopRight;
        // Each axis flips on its own, and only when the content crosses the edge it grows towards.
        // With a viewport 800 wide, a margin of 8 and content 200 wide anchored by its left at x =
        // 700, the right edge of 900 passes 792, so the right corner is used and the origin
        // becomes 500.
        bool flip_x = left ? origin.x + size.width > viewport.width - margin_ : origin.x < margin_;
        bool flip_y = top ? origin.y + size.height > viewport.height - margin_ : origin.y < margin_;
        const bool new_left = flip_x ? !left : left;
        const bool new_top = flip_y ? !top : top;
        const AnchorCorner corner = new_top
                                        ? (new_left ? AnchorCorner::TopLeft : AnchorCorner::TopRight)
                                        : (new_left ? AnchorCorner::BottomLeft : AnchorCorner::BottomRight);
        origin = origin_for(corner);
    }
    // This also follows a switch, since the opposite corner may not fit either. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp requires: content
    // 400 wide in a viewport of 300 with margin 8 gets the limits 8 and 8, so it starts at the
    // margin and overflows on the far side.
    if (fit_ != AnchoredFit::None) {
        origin.x = std::clamp(origin.x, margin_, std::max(margin_, viewport.width - margin_ - size.width));
        origin.y = std::clamp(origin.y, margin_, std::max(margin_, viewport.height - margin_ - size.height));
    }
    // Layout placed the children relative to the original bounds, so they are shifted by the
    // difference between the two origins.
    window.with_element_offset(origin - bounds.origin, [&] {
        for (AnyElement& child : children_) {
            child.prepaint(window, app);
        }
    });
}

// No offset is needed here, as the children paint with the bounds they stored in prepaint.
void Anchored::paint(Bounds, Window& window, App& app) {
    for (AnyElement& child : children_) {
        child.paint(window, app);
    }
}

// --- Custom -----------------------------------------------------------------------------------------------

LayoutId CustomElement::request_layout(Window& window, App& app) {
    // Stays invalid if the hook never calls `run`; containers then skip this element, and its
    // later phases do not run.
    LayoutId id;
    around_(ElementPhase::RequestLayout, std::nullopt, window, app,
            [&] { id = child_.request_layout(window, app); });
    return id;
}

void CustomElement::prepaint(Bounds bounds, Window& window, App& app) {
    around_(ElementPhase::Prepaint, bounds, window, app, [&] { child_.prepaint(window, app); });
}

void CustomElement::paint(Bounds bounds, Window& window, App& app) {
    around_(ElementPhase::Paint, bounds, window, app, [&] { child_.paint(window, app); });
}

// --- Images
// -------------------------------------------------------------------------------------------------

LayoutId Img::request_layout(Window& window, App& app) {
    style_ = Style{};
    // The natural size is set before the base style is applied, so an explicit width or height
    // wins. A frame 200 pixels wide at a scale factor of 2 is laid out 100 wide.
    if (image_ != nullptr && !image_->frames.empty() && image_->scale_factor > 0) {
        const ImageFrame& first = image_->frames.front();
        style_.width = px(static_cast<float>(first.width) / image_->scale_factor);
        style_.height = px(static_cast<float>(first.height) / image_->scale_factor);
    }
    style_.refine(base_);
    frame_ = 0;
    // Under reduced motion an animated image shows its first frame.
    if (image_ != nullptr && image_->frames.size() > 1 && id_ && !app.reduced_motion()) {
        // Play the frames from when the image first appeared under its id.
        struct Started {
            Instant at;
        };
        const Instant now = app.animation_clock().now();
        // The start time is stored under the global id, so playback continues when the tree is
        // rebuilt. The first callback supplies the value only when none is stored yet.
        const Instant start = window.with_element_state<Started>(
            window.current_global_id(), [&] { return Started{now}; }, [](Started& s) { return s.at; });
        Duration total{};
        for (const ImageFrame& frame : image_->frames) {
            total += frame.delay;
        }
        // Without this test, frames that all have a zero delay would make the remainder below
        // divide by zero.
        if (total.count() > 0) {
            // Finds the frame by using up the delays in turn. With delays of 100, 50 and 150 and
            // 420 elapsed, the remainder is 120; taking off 100 leaves 20, which is under 50, so
            // frame 1 shows.
            Duration into = (now - start) % total;
            for (std::uint32_t i = 0; i < image_->frames.size(); ++i) {
                if (into < image_->frames[i].delay) {
                    frame_ = i;
                    break;
                }
                into -= image_->frames[i].delay;
            }
            // Asks for another frame on each layout, which keeps the animation going for as long
            // as the image is laid out.
            window.request_animation_frame();
        }
    }
    return window.request_layout(style_, {});
}

void Img::prepaint(Bounds, Window&, App&) {}

// Scales the picture evenly and centres it in the box. A 200 by 100 picture in a 100 by 100 box
// has ratios 0.5 and 1: Contain takes 0.5 and gives 100 by 50, 25 down; otherwise the larger ratio
// gives 200 by 100, starting 50 left of the box. An empty natural size returns the box, which
// avoids dividing by zero.
Bounds fit_bounds(ObjectFit fit, Size natural, Bounds box) {
    if (fit == ObjectFit::Fill || natural.width <= 0 || natural.height <= 0) {
        return box;
    }
    const float across = box.size.width / natural.width;
    const float down = box.size.height / natural.height;
    const float scale = fit == ObjectFit::Contain ? std::min(across, down) : std::max(across, down);
    const Size size{natural.width * scale, natural.height * scale};
    return Bounds{{box.origin.x + (box.size.width - size.width) / 2,
                   box.origin.y + (box.size.height - size.height) / 2},
                  size};
}

void Img::paint(Bounds bounds, Window& window, App&) {
    // Covers an image without frames as well, where `frame_` is 0.
    if (image_ == nullptr || frame_ >= image_->frames.size()) {
        return;
    }
    const ImageFrame& frame = image_->frames[frame_];
    const Bounds fitted =
        fit_bounds(fit_, {static_cast<float>(frame.width), static_cast<float>(frame.height)}, bounds);
    // A covering image is cut to its box (square: the corner radii round the whole picture).
    const bool cut = fit_ == ObjectFit::Cover && fitted != bounds;
    window.with_content_mask(cut ? std::optional(ContentMask{bounds}) : std::nullopt, [&] {
        window.paint_image(fitted, style_.corner_radii(), image_, frame_, style_.opacity, grayscale_);
    });
}

LayoutId Svg::request_layout(Window& window, App&) {
    style_ = Style{};
    // One rem square is the default; the base style can override it.
    style_.width = rems(1);
    style_.height = rems(1);
    style_.refine(base_);
    // The colour is the inherited text colour unless the element's own style sets one.
    TextStyle text = window.text_style();
    text.refine(style_.text);
    color_ = text.color;
    return window.request_layout(style_, {});
}

void Svg::prepaint(Bounds, Window&, App&) {}

void Svg::paint(Bounds bounds, Window& window, App&) {
    // A coloured svg takes only the opacity from the style; the other kind is painted in the
    // colour resolved at layout.
    if (colored_) {
        window.paint_color_svg(bounds, source_, style_.opacity);
    } else {
        window.paint_svg(bounds, source_, color_.opacity(style_.opacity));
    }
}

}  // namespace ui
