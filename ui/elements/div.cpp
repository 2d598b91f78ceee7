/*
 * Takes a div through its three phases. Layout resolves the style once, and prepaint and paint
 * read that result, so a layout has to come before them. Children are visited in declaration order
 * in each phase, inside the same text style, and inside the same clip in the two later phases.
 */
#include "ui/elements/div.hpp"

#include "ui/runtime/app.hpp"

namespace ui {

LayoutId Div::request_layout(Window& window, App& app) {
    // Starting from an empty Style keeps a repeated layout from building on the last result. Later
    // refinements win: the base, then the interactivity, then the animation.
    style_ = Style{};
    style_.refine(base_);
    interactivity_.refine_style(style_, window);
    if (animation_) {
        style_.refine(*animation_);
    }
    // Nested containers share this stack, so `first` marks where this div's entries begin. Each
    // descendant cuts the stack back before it returns, which leaves only this div's valid
    // children above the mark. With 5 entries on entry and 3 valid children, the span covers
    // entries 5 to 7 and the resize returns to 5.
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
    // Children of a hidden div are still laid out; paint makes the same test, so none is painted
    // without having been prepainted.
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

// As CSS paints a box: outer shadows, the background, inset shadows over it, then the border over
// those, so that the fill hides no inset ring and a ring hides no border.
void Div::paint_box(Bounds bounds, Corners radii, Edges border, Window& window) const {
    const std::span<const BoxShadow> shadows = style_.box_shadows;
    bool any_inset = false;
    for (const BoxShadow& shadow : shadows) {
        if (!shadow.inset) {
            window.paint_shadows(bounds, radii, std::span(&shadow, 1));
        }
        any_inset = any_inset || shadow.inset;
    }
    // One quad can carry fill and border together unless an inset shadow has to go between them.
    if (!any_inset) {
        window.paint_quad(bounds, style_.background, border, style_.border_color, radii);
        return;
    }
    window.paint_quad(bounds, style_.background, {}, {}, radii);
    for (const BoxShadow& shadow : shadows) {
        if (shadow.inset) {
            window.paint_shadows(bounds, radii, std::span(&shadow, 1));
        }
    }
    window.paint_quad(bounds, Hsla{}, border, style_.border_color, radii);
}

void Div::paint(Bounds bounds, Window& window, App& app) {
    if (style_.display == BoxDisplay::None) {
        return;
    }
    const auto body = [&] {
        interactivity_.paint(bounds, style_, window, [&] {
            const Corners radii = style_.corner_radii();
            const Edges border = style_.border_widths();
            paint_box(bounds, radii, border, window);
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
    // Only a div below full opacity pays for a layer; a negative opacity counts as 0.
    if (style_.opacity < 1) {
        window.with_opacity_layer(std::max(0.0f, style_.opacity), body);
        return;
    }
    body();
}

}  // namespace ui
