/*
 * Draws one glyph without hinting at a fractional pen position and returns the average column of
 * its pixels, weighted by coverage. FreeType is opened and closed within each call, so calls share
 * no state.
 */
#include "ui/text/tests/unhinted_glyph.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

namespace ui::testing {

std::optional<double> unhinted_ink_centre(const std::filesystem::path& font_file, std::uint32_t glyph_id,
                                          float pixels_per_em, double pen_x) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return std::nullopt;
    }
    std::optional<double> centre;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font_file.string().c_str(), 0, &face) == 0) {
        // The pen is split because FreeType shifts in 64ths of a pixel: 10.25 becomes a whole 10
        // and a shift of 16.
        const double whole = std::floor(pen_x);
        FT_Vector delta{static_cast<FT_Pos>(std::lround((pen_x - whole) * 64)), 0};
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixels_per_em * 64)), 72, 72);
        // The shift is applied while a glyph loads, so it has to be set first.
        FT_Set_Transform(face, nullptr, &delta);
        if (FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            double weighted = 0;
            double total = 0;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const double ink =
                        bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
                    // The middle of column 3 lies at 3.5, hence the added half.
                    weighted += (column + 0.5) * ink;
                    total += ink;
                }
            }
            if (total > 0) {
                centre = whole + face->glyph->bitmap_left + weighted / total;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return centre;
}

}  // namespace ui::testing
