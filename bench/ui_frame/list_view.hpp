#pragma once

// The list the frame benchmarks draw: rows of five elements each (a row with a label, a spacer and
// a button with its own label; the buttons have ids, hover styles and click listeners) in a
// scrolling column. `wrap` may put each button inside another element (none: as it is); it takes
// the button by reference, so that wrapping moves it once, as writing the wrapper inline would.

#include <functional>
#include <string>

#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"

namespace kavrel::bench {

struct ListView {
    using Wrap = std::function<ui::AnyElement(int row, ui::Div&& button)>;
    explicit ListView(int row_count, Wrap wrap_button = {}) : rows(row_count), wrap(std::move(wrap_button)) {}

    int rows = 0;
    Wrap wrap;
    ui::AnyElement render(ui::Window&, ui::Context<ListView>&) {
        ui::Div list = ui::div().id("list").flex_col().size_full().overflow_y_scroll().bg(ui::white());
        for (int i = 0; i < rows; ++i) {
            ui::Div button = ui::div()
                                 .id(i)
                                 .p_x(ui::px(10))
                                 .p_y(ui::px(4))
                                 .rounded(6)
                                 .bg(ui::rgb(0x3366CC))
                                 .text_color(ui::white())
                                 .hover([](ui::StyleRefinement& s) { s.background = ui::rgb(0x2255BB); })
                                 .on_click([](const ui::ClickEvent&, ui::Window&, ui::App&) {})
                                 .child(ui::text("Open"));
            list.child(ui::div()
                           .flex_row()
                           .items_center()
                           .gap(ui::px(8))
                           .p(ui::px(6))
                           .border_b(1)
                           .border_color(ui::rgb(0xDDDDDD))
                           .rounded(4)
                           .bg(i % 2 == 0 ? ui::rgb(0xF8F8F8) : ui::white())
                           .child(ui::text("Item " + std::to_string(i)))
                           .child(ui::div().flex_1())
                           .child(wrap ? wrap(i, std::move(button)) : ui::AnyElement(std::move(button))));
        }
        return list;
    }
};

}  // namespace kavrel::bench
