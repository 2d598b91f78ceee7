#pragma once

#include <memory>

#include "ui/app.hpp"
#include "ui/headless/headless_platform.hpp"

namespace ui::testing {

// An App on a HeadlessPlatform with a ManualClock: what every framework test starts from.
struct HeadlessApp {
    HeadlessApp() : HeadlessApp(std::make_unique<HeadlessPlatform>()) {}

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

}  // namespace ui::testing
