/*
 * Copies the four embedded Public Sans faces into shared, read-only vectors and registers them
 * with the text system in a single call; an error is printed and the function still returns
 * normally.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "vemo_ui/src/theme/fonts/fonts.hpp"
#include "vemo_ui/src/theme/fonts/public_sans_faces.hpp"

namespace vemo_ui::theme::fonts {

void register_bundled_fonts(ui::App& app) {
    // Regular, Medium, SemiBold, Bold.
    const std::span<const std::uint8_t> embedded[] = {faces::public_sans_400, faces::public_sans_500,
                                                      faces::public_sans_600, faces::public_sans_700};
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> faces;
    faces.reserve(std::size(embedded));
    for (const auto bytes : embedded) {
        // The embedded arrays are plain spans, so each face is copied once into a vector that the
        // shared pointer owns.
        faces.push_back(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    }
    if (auto added = app.text_system().add_fonts(faces); !added) {
        fmt::print(stderr, "failed to register bundled fonts: {}\n", added.error().message);
    }
}

}  // namespace vemo_ui::theme::fonts
