#pragma once

// Icon: one icon of the registry drawn in a square box. It resolves the requested name through the
// theme's overrides and family (falling back to the requested name when the theme's choice is not
// registered), tints monochrome documents (by default with the theme's text colour), draws colour
// images in their own colours, and can turn or spin a monochrome icon. A render-once record: it
// keeps nothing between frames (a spin's angle follows the animation clock from the motion epoch;
// a turn under a transition id keeps the animated element's state under that id).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/elements/element_id.hpp"
#include "ui/scene/svg_source.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::icon {

class Icon {
  public:
    explicit Icon(std::string name) : name_(std::move(name)) {}

    // A document drawn instead of looking the name up (no override or family applies).
    Icon&& svg(std::shared_ptr<const ui::SvgSource> document) {
        svg_ = std::move(document);
        return std::move(*this);
    }
    // Width and height of the box and the drawing, in pixels; a negative or NaN size is 0.
    Icon&& size(float pixels) {
        size_ = pixels > 0 ? pixels : 0;
        return std::move(*this);
    }
    // The tint of a monochrome icon (default: the theme's text colour).
    Icon&& color(ui::Hsla tint) {
        color_ = tint;
        return std::move(*this);
    }
    // Turns a monochrome icon about its centre: 1 is a full turn, clockwise.
    Icon&& rotate(float turns) {
        rotate_ = turns;
        return std::move(*this);
    }
    // Spins a monochrome icon, one turn per the theme's spin period, while motion is allowed.
    Icon&& spin(ui::ElementId id) {
        spin_ = std::move(id);
        return std::move(*this);
    }
    // Animates changes of `rotate` under this id (without `spin`).
    Icon&& transition_id(ui::ElementId id) {
        transition_id_ = std::move(id);
        return std::move(*this);
    }
    // The accessible name: the icon is then an image for assistive technology.
    Icon&& label(std::string text) {
        label_ = std::move(text);
        return std::move(*this);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    std::string name_;
    std::shared_ptr<const ui::SvgSource> svg_;
    float size_ = 16;
    std::optional<ui::Hsla> color_;
    float rotate_ = 0;
    std::optional<ui::ElementId> spin_;
    std::optional<ui::ElementId> transition_id_;
    std::optional<std::string> label_;
};

}  // namespace vemo_ui::components::icon
