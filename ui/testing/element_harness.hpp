#pragma once

// A window on the headless platform whose root view builds the tree a test gives it.

#include <functional>
#include <utility>

#include "ui/elements/elements.hpp"
#include "ui/headless/headless_input.hpp"
#include "ui/testing/headless_app.hpp"

namespace ui::testing {

struct TreeView {
    std::function<AnyElement(Window&, Context<TreeView>&)> build;
    int renders = 0;
    AnyElement render(Window& window, Context<TreeView>& cx) {
        ++renders;
        return build ? build(window, cx) : AnyElement();
    }
};

struct ElementHarness {
    HeadlessApp h;
    WindowHandle<TreeView> handle;

    // `options` open the window, placed at the origin with `size`; text is laid out by
    // `text_system` (a FixedTextSystem when none).
    explicit ElementHarness(std::function<AnyElement(Window&, Context<TreeView>&)> build,
                            Size size = {400, 300}, WindowOptions options = {},
                            std::unique_ptr<TextSystem> text_system = nullptr)
        : h(std::move(text_system)), handle(open(h.app, std::move(build), size, std::move(options))) {
        draw();
    }

    App& app() { return h.app; }
    Window& window() { return *h.app.find_window(handle.window_id()); }
    HeadlessWindow& native() { return *h.platform.window(handle.window_id()); }
    const Scene& scene() { return window().last_scene(); }
    TreeView& view() { return const_cast<TreeView&>(handle.root_view(h.app)->read(h.app)); }
    // Draws the frames that were asked for (repeatedly, until none is).
    void draw() {
        h.platform.run_until_parked();
        for (int i = 0; i < 16 && h.platform.draw_frames() != 0; ++i) {
            h.platform.run_until_parked();
        }
    }
    // Draws once, whatever was asked.
    void draw_once() {
        h.platform.run_until_parked();
        h.platform.draw_frames();
    }
    void rebuild(std::function<AnyElement(Window&, Context<TreeView>&)> build) {
        (void)handle.update(h.app, [&](TreeView& view, Window&, Context<TreeView>& cx) {
            view.build = std::move(build);
            cx.notify();
        });
        draw();
    }
    void refresh() {
        (void)handle.update(h.app, [&](TreeView&, Window&, Context<TreeView>& cx) { cx.notify(); });
        draw();
    }
    Point center_of(const ElementId& id) { return element_center(window(), id); }
    void click(const ElementId& id, MouseButton button = MouseButton::Left) {
        click_element(window(), id, button);
        draw();
    }

  private:
    static WindowHandle<TreeView> open(App& app, std::function<AnyElement(Window&, Context<TreeView>&)> build,
                                       Size size, WindowOptions options) {
        options.bounds = WindowBounds::at({{0, 0}, size});
        auto window = app.open_window(
            options, [&](Window&, App& a) { return a.new_entity(TreeView{std::move(build)}); });
        expect(window.has_value(), "the headless platform opens every window");
        return *window;
    }
};

}  // namespace ui::testing
