/*
 * Copies the embedded bytes into one shared buffer and passes the text system a span holding that
 * single face; a failure is only printed, so the caller carries on without it.
 */
#include "src/setup/window/kana_face.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "src/setup/window/embedded_data.hpp"

namespace kavrel::setup {

void register_kana_face(ui::App& app) {
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(embedded::kana_face.begin(),
                                                                         embedded::kana_face.end());
    if (auto added = app.text_system().add_fonts(std::span(&bytes, 1)); !added) {
        fmt::print(stderr, "failed to register the kana face: {}\n", added.error().message);
    }
}

}  // namespace kavrel::setup
