// ui_gallery: the gallery in a window of its own.
//
//   ui_gallery [--scale S] [--fonts DIR] [--screenshot FILE.png] [--accessibility] [--first-frame]
//
//   --scale S          draw at scale factor S instead of the display's
//   --fonts DIR        where DejaVu Sans and IPAGothic are (default: the build's font folder)
//   --screenshot FILE  draw one frame without a display (SDL's offscreen driver), write it as PNG, exit
//   --accessibility    after the first frame, print the accessibility tree as text and exit
//   --first-frame      exit once the first frame is drawn, printing "first frame" (bench/ui_gallery)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "ui/accessibility/text_dump.hpp"
#include "ui/examples/gallery.hpp"
#include "ui/image/png_writer.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"

namespace {

struct Options {
    std::optional<float> scale;
    std::string fonts = UI_GALLERY_FONT_DIR;
    std::optional<std::string> screenshot;
    bool accessibility = false;
    bool first_frame = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--scale" && has_value) {
            options.scale = std::strtof(argv[++i], nullptr);
            if (!(*options.scale > 0.25f && *options.scale <= 8)) {
                return std::nullopt;
            }
        } else if (argument == "--fonts" && has_value) {
            options.fonts = argv[++i];
        } else if (argument == "--screenshot" && has_value) {
            options.screenshot = argv[++i];
        } else if (argument == "--accessibility") {
            options.accessibility = true;
        } else if (argument == "--first-frame") {
            options.first_frame = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: ui_gallery [--scale S] [--fonts DIR] [--screenshot FILE.png] [--accessibility] "
                     "[--first-frame]\n";
        return 2;
    }
    auto text = ui::gallery::make_text_system(options->fonts);
    if (!text) {
        std::cerr << "ui_gallery: " << text.error().message << "\n";
        return 1;
    }
    ui::SdlPlatformOptions platform_options;
    platform_options.scale_factor = options->scale;
    platform_options.keep_frames = options->screenshot.has_value();
    platform_options.text_system = std::move(*text);
    if (options->screenshot) {
        platform_options.video_driver = "offscreen";
    }
    auto created = ui::SdlPlatform::create(std::move(platform_options));
    if (!created) {
        std::cerr << "ui_gallery: " << created.error().message << "\n";
        return 1;
    }
    ui::SdlPlatform& platform = **created;
    ui::App app(std::move(*created));

    // One frame, then the asked output: drawn without entering the run loop.
    if (options->screenshot || options->accessibility || options->first_frame) {
        auto window = ui::gallery::open_gallery(app);
        if (!window) {
            std::cerr << "ui_gallery: " << window.error().message << "\n";
            return 1;
        }
        platform.pump();
        if (options->first_frame) {
            std::cout << "first frame" << std::endl;
        }
        if (options->accessibility) {
            std::cout << ui::accessibility_text_dump(
                app.find_window(window->window_id())->accessibility_tree());
        }
        if (options->screenshot) {
            const auto& frame = platform.window(window->window_id())->last_frame();
            if (!frame) {
                std::cerr << "ui_gallery: no frame was drawn\n";
                return 1;
            }
            const auto png = ui::encode_png(*frame);
            std::ofstream out(*options->screenshot, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            if (!out) {
                std::cerr << "ui_gallery: can't write " << *options->screenshot << "\n";
                return 1;
            }
        }
        return 0;
    }
    int status = 0;
    app.run([&status](ui::App& a) {
        if (auto window = ui::gallery::open_gallery(a); !window) {
            std::cerr << "ui_gallery: " << window.error().message << "\n";
            status = 1;
            a.quit();
        }
    });
    return status;
}
