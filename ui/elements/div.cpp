#include "ui/elements/div.hpp"

#include "ui/runtime/app.hpp"

namespace ui {

LayoutId Div::request_layout(Window& window, App& app) {
    style_ = Style{};
    style_.refine(base_);
    interactivity_.refine_style(style_, window);
    if (animation_) {
        style_.refine(*animation_);
    }
    std::vector<LayoutId>& stack = window.child_layout_stack();
    const std::size_t first = stack.size();
    window.with_text_style(style_.text, [&] {
        for (AnyElement& child : children_) {
            const LayoutId id = child.request_layout(window, app);
            if (id.is_valid()) {
                stack.push_back(id);
            }
        }
    });
    layout_id_ = window.request_layout(style_, std::span(stack).subspan(first));
    stack.resize(first);
    return layout_id_;
}

void Div::prepaint(Bounds bounds, Window& window, App& app) {
    if (style_.display == BoxDisplay::None) {
        return;
    }
    const Edges border = style_.border_widths();
    const std::optional<ContentMask> clip =
        style_.clips()
            ? std::optional(ContentMask{bounds.inset(border.top, border.right, border.bottom, border.left)})
            : std::nullopt;
    interactivity_.prepaint(bounds, style_, layout_id_, window, [&] {
        window.with_content_mask(clip, [&] {
            window.with_text_style(style_.text, [&] {
                for (AnyElement& child : children_) {
                    child.prepaint(window, app);
                }
            });
        });
    });
}

void Div::paint(Bounds bounds, Window& window, App& app) {
    if (style_.display == BoxDisplay::None) {
        return;
    }
    const auto body = [&] {
        interactivity_.paint(bounds, style_, window, [&] {
            const Corners radii = style_.corner_radii();
            if (!style_.box_shadows.empty()) {
                window.paint_shadows(bounds, radii, style_.box_shadows);
            }
            window.paint_quad(bounds, style_.background, style_.border_widths(), style_.border_color, radii);
            const Edges border = style_.border_widths();
            const std::optional<ContentMask> clip =
                style_.clips() ? std::optional(ContentMask{
                                     bounds.inset(border.top, border.right, border.bottom, border.left)})
                               : std::nullopt;
            window.with_content_mask(clip, [&] {
                window.with_text_style(style_.text, [&] {
                    for (AnyElement& child : children_) {
                        child.paint(window, app);
                    }
                });
            });
        });
    };
    if (style_.opacity < 1) {
        window.with_opacity_layer(std::max(0.0f, style_.opacity), body);
        return;
    }
    body();
}

}  // namespace ui
