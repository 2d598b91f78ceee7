/*
 * Hands the embedded icon bytes to the component library's registry as text, and stops the process
 * if the registry rejects them.
 */
#include "src/setup/window/setup_icons.hpp"

#include <fmt/format.h>

#include "src/setup/window/embedded_data.hpp"
#include "ui/core/contract.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace kavrel::setup {

std::string_view setup_icon_collection() {
    // The returned view points at the embedded bytes without copying them, and its length comes
    // from the span, so no terminator is needed.
    const std::span<const std::uint8_t> bytes = embedded::setup_icons;
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void register_setup_icons(ui::App& app) {
    register_embedded_icons(app, setup_icon_collection());
}

void register_embedded_icons(ui::App& app, std::string_view collection) {
    if (auto registered = vemo_ui::components::icon::register_icon_collection(app, collection); !registered) {
        ui::fatal(fmt::format("embedded icon collection is not IconifyJSON: {}", registered.error().text()));
    }
}

}  // namespace kavrel::setup
