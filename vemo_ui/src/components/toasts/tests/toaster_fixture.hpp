#pragma once

// A headless 640 × 540 window drawing one Toaster from options the test changes, with a handle to
// the Toaster's state, and the ways a test adds toasts: records built from a few fields, and the
// application's list appended to as an adder would (unique id, open, counters 0).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/headless/headless_input.hpp"
#include "ui/testing/element_harness.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"
#include "vemo_ui/src/components/toasts/toast_list.hpp"
#include "vemo_ui/src/components/toasts/toaster.hpp"
#include "vemo_ui/use/src/signal_for_type.hpp"

namespace vemo_ui::components::feedback::testing {

using namespace std::chrono_literals;

inline SharedText shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// An open toast with a title (and a description when given).
inline ToastRecord toast(std::string id, std::optional<std::uint64_t> duration_ms = std::nullopt,
                         std::optional<std::string> description = std::nullopt) {
    ToastRecord record;
    record.id = shared(id);
    record.title = ToastText::plain("Toast " + id);
    if (description) {
        record.description = ToastText::plain(*description);
    }
    record.duration_ms = duration_ms;
    return record;
}

// What a future adder does: a record at the end of the application's list.
inline void append_toast(ui::App& app, ToastRecord record) {
    vemo_reactive::signal_for_type<toasts::ToastList>(app).update(
        app, [&](toasts::ToastList& list) { list.records.push_back(std::move(record)); });
}

// An ordinary Toaster by default; `app_wide` set draws the application's list.
inline Toaster ordinary_toaster(std::vector<ToastRecord> toasts = {}) {
    Toaster options("toasts");
    options.app_wide = false;
    options.toasts = std::move(toasts);
    return options;
}

struct ToasterHarness {
    Toaster options;
    std::vector<std::string> reported;  // on_open_change calls, as "id open|closed"
    ui::Entity<ToasterState> state;
    ui::testing::ElementHarness harness;

    explicit ToasterHarness(Toaster initial, ui::Size size = {640, 540})
        : options(std::move(initial)),
          harness(
              [this](ui::Window& window, ui::Context<ui::testing::TreeView>& cx) -> ui::AnyElement {
                  // The same state the Toaster keeps: the child "toaster" of its id, from here.
                  state = window.with_element_id(&options.element_id, [&] {
                      return window.use_keyed_state<ToasterState>(
                          "toaster", cx.app(), [](ui::Window&, ui::App&) { return ToasterState{}; });
                  });
                  return ui::div().size_full().child(Toaster(options));
              },
              size) {
        icon::init_icon_registry(harness.app());
        harness.refresh();
    }

    ui::App& app() { return harness.app(); }
    ui::Window& window() { return harness.window(); }
    ui::HeadlessWindow& native() { return harness.native(); }
    const ToasterState& read() { return state.read(app()); }
    const ToastSlotState* slot(std::string_view id) {
        const auto& slots = state.read(app()).slots;
        const auto found = slots.find(id);
        return found == slots.end() ? nullptr : &found->second;
    }

    // Reports into `reported`.
    void record_reports() {
        options.on_open_change = std::make_shared<const OpenChangeCallback>(
            [this](const std::string& id, bool open, ui::Window&, ui::App&) {
                reported.push_back(id + (open ? " open" : " closed"));
            });
    }
    void change(const std::function<void(Toaster&)>& f) {
        f(options);
        harness.refresh();
    }
    // Moves the clock (firing due timers) and draws what was asked for.
    void advance(ui::Duration d) {
        harness.h.platform.advance_clock(d);
        harness.draw();
    }
    std::optional<ui::Bounds> region() { return window().element_bounds(options.element_id); }
    // Where the last frame drew each toast's slot, by toast id.
    std::optional<ui::Bounds> slot_bounds(const std::string& id) {
        return window().element_bounds(ui::GlobalElementId(slot_path(id)));
    }
    std::vector<ui::ElementId> slot_path(const std::string& id) {
        std::vector<ui::ElementId> path{ui::ElementId::entity(harness.handle.root_view(app())->id()),
                                        options.element_id, ui::ElementId(id), ui::ElementId("toast-slot")};
        return path;
    }
    std::size_t status_nodes() {
        return window().accessibility_tree().find_all(ui::AccessibilityRole::Status).size();
    }
};

}  // namespace vemo_ui::components::feedback::testing
