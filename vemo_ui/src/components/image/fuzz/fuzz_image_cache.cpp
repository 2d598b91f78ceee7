// The whole image path as an element takes it: bytes as an encoded source, loaded through the
// image cache at two target sizes at once (one shared decode, each scaled from it), drawn until
// the loads end, then trimmed away. Any bytes give a picture or an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/elements/div.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"

namespace {

using namespace vemo_ui::components::image;

struct EmptyView {
    ui::AnyElement render(ui::Window&, ui::Context<EmptyView>&) { return ui::AnyElement(ui::div()); }
};

struct Harness {
    ui::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    ui::WindowId window;

    Harness() {
        auto owned = std::make_unique<ui::HeadlessPlatform>();
        platform = owned.get();
        app = std::make_unique<ui::App>(std::move(owned));
        auto opened = app->open_window({}, [](ui::Window&, ui::App& a) { return a.new_entity(EmptyView{}); });
        if (!opened) {
            std::abort();
        }
        window = opened->window_id();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    const ImageSource source = ImageSource::encoded(EncodedImage::of(
        ui::ImageFormat::Png, ImageBytes::owned(std::vector<std::uint8_t>(data, data + size))));
    // The sizes come from the input, so that scaling down and not scaling are both reached.
    const float first = size > 0 ? 8.0f + data[0] % 120 : 32.0f;
    auto touch = [&](float side) {
        return h.app->update(
            [&](ui::App& a) { return load_image(source, side, side, *a.find_window(h.window), a); });
    };
    for (int round = 0; round < 2; ++round) {
        for (const float side : {first, 64.0f}) {
            if (auto result = touch(side); result && result->has_value()) {
                for (const ui::ImageFrame& frame : result->value()->frames) {
                    if (frame.bgra.size() != std::size_t{frame.width} * frame.height * 4) {
                        std::abort();
                    }
                }
            }
        }
        h.platform->run_until_parked();
    }
    // Past every picture's lifetime: the pass waits for two frames, then empties the cache.
    h.platform->advance_clock(std::chrono::seconds(6));
    for (int i = 0; i < 3; ++i) {
        h.platform->draw_frames();
        h.platform->run_until_parked();
    }
    return 0;
}
