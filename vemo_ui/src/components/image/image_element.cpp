/*
 * Layout turns the current load result into one child element, and prepaint and paint forward to
 * that same child, so layout has to run first.
 */
#include "vemo_ui/src/components/image/image_element.hpp"

#include "ui/elements/div.hpp"

namespace vemo_ui::components::image {

ui::LayoutId ImageElement::request_layout(ui::Window& window, ui::App& app) {
    const std::optional<ImageResult> result = load_image(source_, width_, height_, window, app);
    // An empty optional means still loading and an error inside it means failed; a ready picture
    // leaves the builder null.
    const Builder* builder = !result ? &loading_ : !result->has_value() ? &failure_ : nullptr;
    if (builder != nullptr && *builder) {
        child_ = ui::div().refine(base_).child((*builder)());
    } else {
        // A pending or failed load with no builder set also lands here, with a null picture that
        // still takes the caller's style.
        ui::Img picture(result && result->has_value() ? **result : nullptr);
        picture.object_fit(ui::ObjectFit::Contain).refine(base_);
        if (id_) {
            picture.id(*id_);
        }
        child_ = std::move(picture);
    }
    return child_.request_layout(window, app);
}

void ImageElement::prepaint(ui::Bounds, ui::Window& window, ui::App& app) {
    child_.prepaint(window, app);
}

void ImageElement::paint(ui::Bounds, ui::Window& window, ui::App& app) {
    // Drawn: the cache keeps the picture (and its source bytes) as recently used.
    (void)load_image(source_, width_, height_, window, app);
    // This child dates from layout, so a load that has ended since then does not change what is
    // painted here.
    child_.paint(window, app);
}

}  // namespace vemo_ui::components::image
