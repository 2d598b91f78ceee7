#include "src/setup/window/open_window.hpp"

#include <utility>
#include <vector>

#include "src/setup/window/kana_face.hpp"
#include "src/setup/window/setup_icons.hpp"
#include "ui/image/decode_image.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"
#include "vemo_ui/src/components/window/window_icon.hpp"
#include "vemo_ui/src/init/init.hpp"
#include "vemo_ui/src/theme/design/palette.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup {

namespace {

// The bundle of a mode that has one.
const bundle::Bundle* bundle_of(const LaunchMode& mode) {
    if (const auto* install = mode.get<LaunchMode::Install>()) {
        return install->bundle.get();
    }
    if (const auto* uninstall = mode.get<LaunchMode::Uninstall>()) {
        return uninstall->bundle.get();
    }
    return nullptr;
}

}  // namespace

std::string window_title(const LaunchMode& mode) {
    if (const auto* install = mode.get<LaunchMode::Install>()) {
        return install->bundle->manifest.name + " Setup";
    }
    if (const auto* uninstall = mode.get<LaunchMode::Uninstall>()) {
        return "Uninstall " + uninstall->bundle->manifest.name;
    }
    return std::string(kProductName);
}

ui::WindowOptions setup_window_options(std::string title) {
    ui::WindowOptions options;
    options.bounds = ui::WindowBounds::centered(kWindowSize);
    options.titlebar = ui::TitlebarOptions{.title = std::move(title), .appears_transparent = false};
    options.kind = ui::WindowKind::Normal;
    options.focus = true;
    options.show = true;
    options.is_movable = true;
    options.is_minimizable = true;
    options.is_resizable = false;
    options.min_size = kWindowSize;
    options.inactive_frame_interval = kInactiveFrameInterval;
    options.decorations = ui::WindowDecorations::Client;
    return options;
}

void apply_accent(ui::App& app, std::string_view accent) {
    auto palette = vemo_ui::theme::palette_by_name(accent);
    if (!palette) {
        return;
    }
    vemo_ui::theme::ThemeConfig config = vemo_ui::theme::default_theme_config();
    config.palette(vemo_ui::theme::PaletteRole::Primary) = std::move(*palette);
    config.radius_rem = 0.5f;
    vemo_ui::theme::set_theme_config(app, std::move(config));
}

std::optional<vemo_ui::components::image::EncodedImage> in_window_icon(const LaunchMode& mode) {
    const bundle::Bundle* bundle = bundle_of(mode);
    if (bundle == nullptr || !bundle->icon) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> copy(bundle->icon->begin(), bundle->icon->end());
    return vemo_ui::components::image::EncodedImage::of(ui::ImageFormat::Png,
                                                        ui::AssetBytes::owned(std::move(copy)));
}

void set_brand_window_icon(const LaunchMode& mode, ui::App& app) {
    const bundle::Bundle* bundle = bundle_of(mode);
    if (bundle == nullptr || !bundle->icon) {
        return;
    }
    // A broken brand icon costs the window its icon and nothing else. Decoded once: the header's
    // mark scales the same picture rather than decoding the icon again.
    if (auto picture = ui::decode_image(bundle->icon->view())) {
        auto shared = std::make_shared<const ui::RenderImage>(std::move(*picture));
        (void)vemo_ui::components::window::set_window_icon(*shared, app);
        if (auto icon = in_window_icon(mode)) {
            vemo_ui::components::image::share_decoded_picture(
                vemo_ui::components::image::ImageSource::encoded(std::move(*icon)), std::move(shared), app);
        }
    }
}

std::expected<ui::WindowHandle<Setup>, ui::PlatformError> open_window(
    ui::App& app, LaunchMode mode, std::string_view accent,
    std::shared_ptr<const bundle::SystemInterface> system) {
    // 1: the component library (its faces, icons, key bindings, theme and hooks), then the kana
    // face after its faces, so that "Public Sans" stays the default family.
    vemo_ui::init::init_component_library(app);
    register_kana_face(app);
    // 2: the window's own icon set, over the library's Lucide names.
    register_setup_icons(app);
    // 3, 4: the accent's theme and the brand icon.
    apply_accent(app, accent);
    set_brand_window_icon(mode, app);
    // 5 to 8: the window, with the Setup (and in Install mode its options and the registered
    // installation) built as its root view.
    ui::WindowOptions options = setup_window_options(window_title(mode));
    auto opened = app.open_window(options, [&](ui::Window&, ui::App& a) {
        Setup setup(std::move(mode), std::move(system));
        setup.icon = in_window_icon(setup.mode);
        return a.new_entity(std::move(setup));
    });
    if (!opened) {
        return opened;
    }
    // 10: to the front, even over another program.
    app.activate(true);
    return opened;
}

}  // namespace kavrel::setup
