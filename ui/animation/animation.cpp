/*
 * Scales platform time into animation time and restyles a div from it on each layout pass. The
 * clock measures from a pair of base instants, one real and one scaled, which move together when
 * the speed changes. The element keeps its start instant in window state under its id, turns
 * elapsed time into progress, lets the animator fill the div's animation style and only then lays
 * the child out.
 */
#include "ui/animation/animation.hpp"

#include <chrono>
#include <cmath>

#include "ui/runtime/app.hpp"

namespace ui {

Instant AnimationClock::now() const {
    const auto real = clock_.now() - base_real_;
    const auto scaled = std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::nano>(
        static_cast<double>(real.count()) * static_cast<double>(speed_)));
    return base_ + scaled;
}

void AnimationClock::set_speed(float speed) {
    // Read at the old speed before either base moves; otherwise the time already passed would be
    // rescaled and the clock would jump.
    const Instant current = now();
    base_real_ = clock_.now();
    base_ = current;
    speed_ = speed;
}

std::optional<Duration> AnimationClock::remaining_until(Instant target) const {
    // Written as a negation so that a NaN speed gives none as well.
    if (!(speed_ > 0)) {
        return std::nullopt;
    }
    const Duration left = target - now();
    if (left <= Duration::zero()) {
        return Duration::zero();
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::nano>(
        static_cast<double>(left.count()) / static_cast<double>(speed_)));
}

AnimationElement::AnimationElement(ElementId id, Div child, Animation animation, Animator animator)
    : id_(std::move(id)),
      child_(std::move(child)),
      div_(static_cast<Div*>(child_.get())),
      animation_(std::move(animation)),
      animator_(std::move(animator)) {}

LayoutId AnimationElement::request_layout(Window& window, App& app) {
    struct Started {
        Instant at;
    };
    const Instant now = app.animation_clock().now();
    const Instant start = window.with_element_state<Started>(
        window.global_id(id_), [&] { return Started{now}; }, [](Started& s) { return s.at; });
    const double duration = static_cast<double>(animation_.duration.count());
    double progress = 1;
    bool running = false;
    // A one-shot animation falls through with progress 1 and running false, so its end is still
    // eased.
    if (app.reduced_motion()) {
        if (animation_.repeat) {
            div_->animation_style() = StyleRefinement{};
            animator_(div_->animation_style(), animation_.resting_progress.value_or(0.0f));
            return child_.request_layout(window, app);
        }
    } else if (duration > 0) {
        const double elapsed = static_cast<double>((now - start).count());
        if (animation_.repeat) {
            progress = std::fmod(elapsed, duration) / duration;
            running = true;
        } else {
            progress = std::min(1.0, elapsed / duration);
            running = progress < 1;
        }
    }
    float eased = static_cast<float>(progress);
    if (animation_.easing) {
        eased = animation_.easing(eased);
    }
    // Starts from an empty style, so nothing the animator set in an earlier frame lingers.
    div_->animation_style() = StyleRefinement{};
    animator_(div_->animation_style(), eased);
    if (running) {
        window.request_animation_frame();
    }
    return child_.request_layout(window, app);
}

void AnimationElement::prepaint(Bounds, Window& window, App& app) {
    child_.prepaint(window, app);
}

void AnimationElement::paint(Bounds, Window& window, App& app) {
    child_.paint(window, app);
}

}  // namespace ui
