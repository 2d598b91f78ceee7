#pragma once

// img() and svg(): decoded images drawn as polychrome sprites, and SVG documents drawn as masks
// tinted with the text colour (what "currentColor" means in an icon), or in their own colours
// (`colored()`). Both take a style for their box; without a size, an image takes its own (pixels
// over its scale factor) and an svg 1 rem. An image is fitted into its box by its `ObjectFit`; an
// SVG keeps its proportions, centred. An image with several frames plays them by their delays, from
// when it first appears under its id.

#include <memory>

#include "ui/elements/element.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/scene/svg_source.hpp"
#include "ui/style/styled.hpp"

namespace ui {

// How an image fills its box: Contain shows all of it, as large as fits, centred; Cover fills the
// box, centred, cutting off what overflows; Fill stretches it to the box.
enum class ObjectFit : std::uint8_t { Contain, Cover, Fill };

// Where an image of `natural` size (any unit; only its proportions count) is drawn in `box`.
Bounds fit_bounds(ObjectFit fit, Size natural, Bounds box);

class Img final : public Element, public Styled<Img> {
  public:
    explicit Img(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
    Img(Img&&) noexcept = default;
    Img& operator=(Img&&) = delete;

    Img&& id(ElementId id) {
        id_ = std::move(id);
        return std::move(*this);
    }
    Img&& grayscale(bool gray = true) {
        grayscale_ = gray;
        return std::move(*this);
    }
    Img&& object_fit(ObjectFit fit) {
        fit_ = fit;
        return std::move(*this);
    }
    StyleRefinement& base_style() { return base_; }

    const ElementId* id() const override { return id_ ? &*id_ : nullptr; }
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    std::shared_ptr<const RenderImage> image_;
    std::optional<ElementId> id_;
    bool grayscale_ = false;
    ObjectFit fit_ = ObjectFit::Contain;
    StyleRefinement base_;
    Style style_;
    std::uint32_t frame_ = 0;
};

class Svg final : public Element, public Styled<Svg> {
  public:
    explicit Svg(std::shared_ptr<const SvgSource> source) : source_(std::move(source)) {}
    Svg(Svg&&) noexcept = default;
    Svg& operator=(Svg&&) = delete;
    StyleRefinement& base_style() { return base_; }
    // Drawn in the document's own colours instead of tinted.
    Svg&& colored(bool own_colors = true) {
        colored_ = own_colors;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

  private:
    std::shared_ptr<const SvgSource> source_;
    StyleRefinement base_;
    Style style_;
    Hsla color_;
    bool colored_ = false;
};

inline Img img(std::shared_ptr<const RenderImage> image) {
    return Img(std::move(image));
}
inline Svg svg(std::shared_ptr<const SvgSource> source) {
    return Svg(std::move(source));
}

}  // namespace ui
