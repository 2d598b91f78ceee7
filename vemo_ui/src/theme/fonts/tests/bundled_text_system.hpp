#pragma once

// A text system holding only the built-in faces, in the order the library registers them: what
// screenshot tests lay out with and draw with, so that both builds show the same glyphs.

#include <memory>
#include <span>
#include <vector>

#include "ui/text/freetype_text_system.hpp"
#include "vemo_ui/src/theme/fonts/public_sans_faces.hpp"

namespace vemo_ui::theme::fonts::testing {

inline std::unique_ptr<ui::FreeTypeTextSystem> bundled_text_system() {
    auto text = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    const std::span<const std::uint8_t> embedded[] = {faces::public_sans_400, faces::public_sans_500,
                                                      faces::public_sans_600, faces::public_sans_700};
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> list;
    for (const auto bytes : embedded) {
        list.push_back(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    }
    (void)text->add_fonts(list);
    return text;
}

}  // namespace vemo_ui::theme::fonts::testing
