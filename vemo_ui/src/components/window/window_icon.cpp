#include "vemo_ui/src/components/window/window_icon.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/elements/elements.hpp"
#include "ui/image/decode_image.hpp"
#include "ui/image/image_error.hpp"
#include "ui/image/resample.hpp"
#include "ui/runtime/app.hpp"

namespace vemo_ui::components::window {

namespace {

// Centres a premultiplied BGRA frame on a transparent square and brings it to the icon's size. The
// square is never made: the frame may be a brand icon of hundreds of MiB, and the icon is all that
// is kept of it.
std::optional<ui::RenderImage> to_icon(const ui::ImageFrame& frame) {
    const std::uint32_t side = std::max(frame.width, frame.height);
    ui::ImageFrame icon_frame;
    if (side == kWindowIconSide) {
        icon_frame = {side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4), {}};
        const std::uint32_t left = (side - frame.width) / 2;
        const std::uint32_t top = (side - frame.height) / 2;
        const std::size_t row = std::size_t{frame.width} * 4;
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            std::memcpy(icon_frame.bgra.data() + ((std::size_t{top} + y) * side + left) * 4,
                        frame.bgra.data() + y * row, row);
        }
    } else {
        auto resampled = ui::resample_on_canvas(frame, side, side, kWindowIconSide, kWindowIconSide,
                                                ui::ResampleFilter::Lanczos3);
        if (!resampled) {
            return std::nullopt;
        }
        icon_frame = std::move(*resampled);
    }
    icon_frame.delay = {};
    ui::RenderImage icon;
    icon.id = ui::RenderImage::next_id();
    icon.frames.push_back(std::move(icon_frame));
    icon.scale_factor = 1;
    return icon;
}

// A size that holds pixels, given in full, whose padded square stays within the decoded-image limit.
bool holds_pixels(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    const std::uint64_t side = std::max(width, height);
    return width != 0 && height != 0 && bytes / 4 / width >= height &&
           side * side * 4 <= ui::kMaxDecodedImageBytes;
}

bool store(std::optional<ui::RenderImage> icon, ui::App& app) {
    if (!icon) {
        return false;
    }
    app.set_global(WindowIcon{std::make_shared<const ui::RenderImage>(std::move(*icon))});
    return true;
}

}  // namespace

std::optional<ui::RenderImage> window_icon_from_rgba(const RgbaImage& image) {
    if (!holds_pixels(image.width, image.height, image.rgba.size())) {
        return std::nullopt;
    }
    // Premultiplied before any filtering, so that the colour of transparent pixels cannot bleed
    // into the edges.
    const std::size_t bytes = std::size_t{image.width} * image.height * 4;
    ui::ImageFrame frame{image.width, image.height, {image.rgba.begin(), image.rgba.begin() + bytes}, {}};
    ui::premultiply_rgba_to_bgra(frame.bgra);
    return to_icon(frame);
}

std::optional<ui::RenderImage> window_icon_from_image(const ui::RenderImage& image) {
    if (image.frames.empty()) {
        return std::nullopt;
    }
    const ui::ImageFrame& first = image.frames.front();
    if (!holds_pixels(first.width, first.height, first.bgra.size())) {
        return std::nullopt;
    }
    const std::size_t bytes = std::size_t{first.width} * first.height * 4;
    if (first.bgra.size() == bytes) {
        return to_icon(first);
    }
    // Pixels past the size: only the size's are taken.
    ui::ImageFrame frame{first.width, first.height, {first.bgra.begin(), first.bgra.begin() + bytes}, {}};
    return to_icon(frame);
}

bool set_window_icon(const RgbaImage& image, ui::App& app) {
    return store(window_icon_from_rgba(image), app);
}

bool set_window_icon(const ui::RenderImage& image, ui::App& app) {
    return store(window_icon_from_image(image), app);
}

std::shared_ptr<const ui::RenderImage> window_icon(const ui::App& app) {
    const WindowIcon* icon = app.try_global<WindowIcon>();
    return icon != nullptr ? icon->image : nullptr;
}

std::optional<ui::AnyElement> title_bar_icon(float size, ui::App& app) {
    std::shared_ptr<const ui::RenderImage> image = window_icon(app);
    if (!image) {
        return std::nullopt;
    }
    const float side = size > 0 ? size : 0;
    return ui::div()
        .flex_none()
        .flex_basis(ui::auto_length())
        .w(ui::px(side))
        .h(ui::px(side))
        .child(ui::img(std::move(image)).size_full());
}

}  // namespace vemo_ui::components::window
