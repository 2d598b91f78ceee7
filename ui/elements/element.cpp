/*
 * Wraps each phase of an element so that it runs under the element's id, and carries the layout
 * node and bounds from one phase to the next. Layout stores the node, prepaint turns it into
 * bounds, and paint reuses those. Views join the tree through an element that renders them on
 * first layout.
 */
#include "ui/elements/element.hpp"

#include "ui/runtime/app.hpp"

namespace ui {

LayoutId AnyElement::request_layout(Window& window, App& app) {
    if (element_ == nullptr) {
        // Clearing the node makes the later phases skip this element too.
        layout_id_ = LayoutId{};
        return layout_id_;
    }
    layout_id_ =
        window.with_element_id(element_->id(), [&] { return element_->request_layout(window, app); });
    return layout_id_;
}

void AnyElement::prepaint(Window& window, App& app) {
    if (element_ == nullptr || !layout_id_.is_valid()) {
        return;
    }
    // Kept for paint, which does not ask the layout again.
    bounds_ = window.layout_bounds(layout_id_);
    window.with_element_id(element_->id(), [&] { element_->prepaint(bounds_, window, app); });
}

void AnyElement::paint(Window& window, App& app) {
    if (element_ == nullptr || !layout_id_.is_valid()) {
        return;
    }
    window.with_element_id(element_->id(), [&] { element_->paint(bounds_, window, app); });
}

namespace {

// A view in the element tree: renders the view when first laid out, keyed under the view's id.
class ViewElement final : public Element {
  public:
    explicit ViewElement(AnyView view) : view_(std::move(view)), id_(ElementId::entity(view_.entity_id())) {}

    const ElementId* id() const override { return &id_; }
    LayoutId request_layout(Window& window, App& app) override {
        return window.with_view(view_.entity_id(), [&] {
            // Laying out the same tree again reuses the child from the first render; a new render
            // needs a new ViewElement.
            if (!rendered_) {
                child_ = view_.render(window, app);
                rendered_ = true;
            }
            return child_.request_layout(window, app);
        });
    }
    void prepaint(Bounds, Window& window, App& app) override {
        window.with_view(view_.entity_id(), [&] { child_.prepaint(window, app); });
    }
    void paint(Bounds, Window& window, App& app) override {
        window.with_view(view_.entity_id(), [&] { child_.paint(window, app); });
    }

  private:
    AnyView view_;
    ElementId id_;
    AnyElement child_;
    bool rendered_ = false;
};

}  // namespace

AnyElement::AnyElement(const AnyView& view) {
    // A null view leaves the element empty, so it takes no space.
    if (view) {
        element_ = std::make_unique<ViewElement>(view);
    }
}

}  // namespace ui
