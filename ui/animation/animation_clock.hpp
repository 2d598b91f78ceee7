#pragma once

#include <optional>

#include "ui/tasks/clock.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

// Animation time: the platform's clock at a speed factor (tests and slow-motion debugging change
// it). Element animations and compositor layers read it.
class AnimationClock {
  public:
    explicit AnimationClock(Clock& clock) : clock_(clock), base_real_(clock.now()), base_(base_real_) {}
    Instant now() const;
    float speed() const { return speed_; }
    // From now on, animation time passes `speed` times as fast as the platform's.
    void set_speed(float speed);
    // The platform time until animation time reaches `target`: zero once it has, none while the
    // clock stands still or runs backwards (speed 0 or below), since it never will.
    std::optional<Duration> remaining_until(Instant target) const;

  private:
    Clock& clock_;
    Instant base_real_;
    Instant base_;
    float speed_ = 1;
};

}  // namespace ui
