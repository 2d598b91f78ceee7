#pragma once

// div(): the general element. A flex container with a style, children, and the interactivity of
// interactivity.hpp. Paints, in order: its box shadows, its background and border (one quad), then
// its children, clipped to its padding box when it hides or scrolls its overflow; with an opacity
// below 1 all of it goes in a layer of that opacity.

#include <memory>
#include <vector>

#include "ui/elements/element.hpp"
#include "ui/input/interactive.hpp"
#include "ui/style/styled.hpp"

namespace ui {

class Div final : public Element, public Styled<Div>, public Interactive<Div> {
  public:
    Div() = default;
    Div(Div&&) noexcept = default;
    // Builders change the element in place and hand it on; `d = std::move(d).bg(c)` would move it
    // into itself, so assignment is not offered (write `d.bg(c);`).
    Div& operator=(Div&&) = delete;

    Div&& child(AnyElement element) {
        if (children_.empty()) {
            children_.reserve(4);
        }
        children_.push_back(std::move(element));
        return std::move(*this);
    }
    Div&& children(std::vector<AnyElement> elements) {
        for (AnyElement& element : elements) {
            children_.push_back(std::move(element));
        }
        return std::move(*this);
    }
    // `f(Div&&) -> Div&&` when `condition` holds.
    template <class F>
    Div&& when(bool condition, F&& f) {
        if (condition) {
            return std::forward<F>(f)(std::move(*this));
        }
        return std::move(*this);
    }

    // For the mix-ins.
    StyleRefinement& base_style() { return base_; }
    Interactivity& interactivity() { return interactivity_; }
    // Applied over the base style and the framework's refinements (element animations write it).
    StyleRefinement& animation_style() {
        if (!animation_) {
            animation_ = std::make_unique<StyleRefinement>();
        }
        return *animation_;
    }
    const std::vector<AnyElement>& child_elements() const { return children_; }

    // --- Element ------------------------------------------------------------------------------
    using Interactive<Div>::id;
    const ElementId* id() const override {
        return interactivity_.element_id ? &*interactivity_.element_id : nullptr;
    }
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;
    // The style of the last layout.
    const Style& computed_style() const { return style_; }

  private:
    void paint_box(Bounds bounds, Corners radii, Edges border, Window& window) const;

    // What all three phases read first (the id, listeners, children, layout node, computed style),
    // the base style that only layout reads last: a frame walks thousands of divs in each phase.
    Interactivity interactivity_;
    std::vector<AnyElement> children_;
    LayoutId layout_id_;
    Style style_;
    std::unique_ptr<StyleRefinement> animation_;
    StyleRefinement base_;
};

inline Div div() {
    return Div();
}

}  // namespace ui
