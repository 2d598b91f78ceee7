#pragma once

#include <memory>

#include "ui/core/contract.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"

namespace ui::testing {

// An App on a HeadlessPlatform with a ManualClock: what every framework test starts from.
struct HeadlessApp {
    HeadlessApp() : HeadlessApp(std::make_unique<HeadlessPlatform>()) {}
    // Text laid out by `text_system` (a FixedTextSystem when none), as screenshot tests need.
    explicit HeadlessApp(std::unique_ptr<TextSystem> text_system)
        : HeadlessApp(std::make_unique<HeadlessPlatform>(nullptr, std::move(text_system))) {}

    HeadlessPlatform& platform;
    App app;

  private:
    explicit HeadlessApp(std::unique_ptr<HeadlessPlatform> owned) : platform(*owned), app(std::move(owned)) {}
};

// A view that counts its renders and reads the entities it is told to.
struct CountingView {
    int renders = 0;
    std::vector<std::function<void(App&)>> reads;
    AnyElement render(Window&, Context<CountingView>& cx) {
        ++renders;
        for (auto& read : reads) {
            read(cx);
        }
        return {};
    }
};

// A view that draws nothing.
struct BlankView {
    AnyElement render(Window&, Context<BlankView>&) { return {}; }
};

// Opens a window with a BlankView for its root (it takes the focus).
inline WindowId open_blank_window(App& app) {
    auto window = app.open_window({}, [](Window&, App& a) { return a.new_entity(BlankView{}); });
    expect(window.has_value(), "a test window did not open");
    return window->window_id();
}

}  // namespace ui::testing
