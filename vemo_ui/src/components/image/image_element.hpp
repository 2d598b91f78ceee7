#pragma once

// image_element(source, width, height): a picture loaded in the background and drawn fitted
// inside the element's box (keeping its proportions). The width and height choose only the pixel
// size the picture is decoded at; the element's own size comes from its style, set by the caller.
// While the picture loads, and when it failed, the element shows nothing, or what its `loading`
// and `failure` builders make when the framework lays it out.

#include <functional>
#include <optional>

#include "ui/elements/element.hpp"
#include "ui/elements/media_elements.hpp"
#include "ui/style/styled.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"

namespace vemo_ui::components::image {

class ImageElement final : public ui::Element, public ui::Styled<ImageElement> {
  public:
    using Builder = std::function<ui::AnyElement()>;

    ImageElement(ImageSource source, float width, float height)
        : source_(std::move(source)), width_(width), height_(height) {}
    ImageElement(ImageElement&&) noexcept = default;
    ImageElement& operator=(ImageElement&&) = delete;

    using ui::Element::id;
    // Names the picture (an animated one plays from when it first appears under its id).
    ImageElement&& id(ui::ElementId id) {
        id_ = std::move(id);
        return std::move(*this);
    }
    // Built while the picture loads.
    ImageElement&& loading(Builder builder) {
        loading_ = std::move(builder);
        return std::move(*this);
    }
    // Built when the picture could not be loaded.
    ImageElement&& failure(Builder builder) {
        failure_ = std::move(builder);
        return std::move(*this);
    }
    ui::StyleRefinement& base_style() { return base_; }

    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

  private:
    ImageSource source_;
    float width_;
    float height_;
    std::optional<ui::ElementId> id_;
    Builder loading_;
    Builder failure_;
    ui::StyleRefinement base_;
    ui::AnyElement child_;
};

inline ImageElement image_element(ImageSource source, float width, float height) {
    return ImageElement(std::move(source), width, height);
}
// The setup window's brand icon and other pictures built into the program.
inline ImageElement image_element(EncodedImage image, float width, float height) {
    return ImageElement(ImageSource::encoded(std::move(image)), width, height);
}

}  // namespace vemo_ui::components::image
