#pragma once

// A glyph as FreeType draws it with no hinting at all, at an exact fractional pen: the reference
// that the text system's placement is measured against.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ui::testing {

// The horizontal centre of a glyph's ink, in device pixels, with its pen at `pen_x` device pixels;
// none when the face can't be read or the glyph has no ink.
std::optional<double> unhinted_ink_centre(const std::filesystem::path& font_file, std::uint32_t glyph_id,
                                          float pixels_per_em, double pen_x);

}  // namespace ui::testing
