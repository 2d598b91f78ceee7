#pragma once

// Animation time and element animations.
//
// The App's AnimationClock runs at a speed factor over the platform's clock (tests and slow-motion
// debugging change it); element animations and compositor layers read it. An element animation
// restyles a div from the eased progress every frame while it runs, without rendering its view
// again: its frames lay out the last tree anew (see Window::request_animation_frame). It is keyed
// by its id: a new id starts it afresh. While App::reduced_motion() holds, nothing moves and no
// frame is asked for.

#include <functional>
#include <optional>

#include "ui/animation/animation_clock.hpp"
#include "ui/elements/div.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

struct Animation {
    Duration duration{};
    bool repeat = false;
    // Maps linear progress 0..1 to eased progress; none: linear.
    std::function<float(float)> easing;
    // Under reduced motion a repeating animation stands still at this progress (handed to the
    // animator as it is, not eased); none: 0. A one-shot one shows its end at once.
    std::optional<float> resting_progress;
};

class AnimationElement final : public Element {
  public:
    using Animator = std::function<void(StyleRefinement& style, float progress)>;
    AnimationElement(ElementId id, Div child, Animation animation, Animator animator);

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    ElementId id_;
    AnyElement child_;
    Div* div_;
    Animation animation_;
    Animator animator_;
};

// `div().with_animation(...)` reads better; a free function keeps Div free of animation.
inline AnimationElement with_animation(Div child, ElementId id, Animation animation,
                                       AnimationElement::Animator animator) {
    return AnimationElement(std::move(id), std::move(child), std::move(animation), std::move(animator));
}

}  // namespace ui
