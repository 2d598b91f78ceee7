// Where glyphs land: each bitmap's origin at the pen the shaper gave its glyph, in the scene a window
// paints and in the pixels the renderer draws from it, at whole and fractional scale factors.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/testing/element_harness.hpp"
#include "ui/text/tests/unhinted_glyph.hpp"

namespace ui {
namespace {

// The text systems and the unhinted reference all read this one file, so a difference in position
// can't come from a different face.
const std::filesystem::path kPlacementFace =
    std::filesystem::path(UI_TEST_FONT_DIR) / "truetype/dejavu/DejaVuSans.ttf";
constexpr float kLineStart = 3.3f;  // the line starts between pixels, as text inside a padded box does
constexpr Size kLineBox{400, 40};

// Null when the face can't be added, which callers turn into a skipped test. Each call makes a
// separate system holding the same single face, so a sprite key made with one can be drawn with
// another.
std::unique_ptr<FreeTypeTextSystem> sans_text_system() {
    auto text = std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
    if (!text->add_font_files(std::span(&kPlacementFace, 1))) {
        return nullptr;
    }
    return text;
}

// One line painted by a window at `scale`, and the shaper's glyphs for it.
struct PaintedLine {
    // Not owned: the system is moved into the harness, so this is used only while the harness
    // lives. Null means the face was missing, and then the harness is null too.
    FreeTypeTextSystem* text = nullptr;
    std::unique_ptr<testing::ElementHarness> harness;
    // The glyphs of all runs in line order, spaces included, although a space gets no sprite.
    std::vector<ShapedGlyph> glyphs;
};

// Shapes the line directly for the expected pens, then has a window paint the same text in the
// same font and size. The tests compare the two.
PaintedLine paint_line(std::string line, float size, float scale) {
    PaintedLine painted;
    auto text = sans_text_system();
    if (text == nullptr) {
        return painted;
    }
    // Taken before the move into the harness below, which leaves `text` empty.
    painted.text = text.get();
    const FontRun run{line.size(), text->resolve_font(Font{"DejaVu Sans", FontWeight::normal()})};
    for (const ShapedRun& shaped : text->layout_line(line, size, std::span(&run, 1)).runs) {
        painted.glyphs.insert(painted.glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
    }
    painted.harness = std::make_unique<testing::ElementHarness>(
        [line, size](Window&, App&) -> AnyElement {
            return div()
                .size_full()
                .bg(white())
                .text_color(black())
                .font_family("DejaVu Sans")
                .text_size(px(size))
                .p_l(px(kLineStart))
                .child(ui::text(line));
        },
        kLineBox, WindowOptions{}, std::move(text));
    // Set before the draw, so that the scene is painted at this scale.
    painted.harness->native().set_scale_factor(scale);
    painted.harness->draw();
    return painted;
}

// Only the last line has spaces, single and double, to exercise glyphs without sprites.
const std::vector<std::string> kPlacedLines = {"Windows", "administrator", "Everyone",
                                               "Setup",   "Cancel",        "Wind ows  Ever yone"};

// Subpixel positions come in quarters of a device pixel, so the nearest one is at most an eighth
// away: a pen at 4.95 may land on 5, off by 0.05. The extra 1e-3 absorbs floating-point rounding.
TEST(GlyphPlacement, EachBitmapsOriginLiesWithinAnEighthOfADevicePixelOfItsShapedPen) {
    for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
        for (const float size : {12.0f, 13.0f, 14.5f, 16.0f}) {
            for (const std::string& line : kPlacedLines) {
                SCOPED_TRACE(line + " at " + std::to_string(size) + " px, scale " + std::to_string(scale));
                PaintedLine painted = paint_line(line, size, scale);
                if (painted.text == nullptr) {
                    GTEST_SKIP() << kPlacementFace.string() << " is missing (scripts/setup-host installs it)";
                }
                const std::vector<MonochromeSprite>& sprites = painted.harness->scene().monochrome_sprites();
                // Walks the sprites in step with the glyphs, moving on only when the glyph ids
                // match.
                std::size_t next = 0;
                for (const ShapedGlyph& glyph : painted.glyphs) {
                    if (next == sprites.size()) {
                        break;
                    }
                    const auto& key = std::get<GlyphSpriteKey>(sprites[next].key);
                    if (key.glyph_id != glyph.id) {
                        continue;  // a space: no sprite
                    }
                    // Advanced before the checks, so the current sprite is `next - 1` from here
                    // on.
                    ++next;
                    const GlyphBitmap* bitmap = painted.text->rasterize_glyph(key);
                    ASSERT_NE(bitmap, nullptr);
                    // The renderer puts a mask on the nearest whole device pixel; the bitmap was
                    // rasterised `subpixel_x` quarters right of its own origin.
                    const double placed =
                        std::round(static_cast<double>(sprites[next - 1].bounds.origin.x) * scale) -
                        static_cast<double>(bitmap->left) + key.subpixel_x / 4.0;
                    // With the mask's left edge on device pixel 6, `left` 1 and `subpixel_x` 2,
                    // the origin is 6 - 1 + 0.5 = 5.5. Both sides are in device pixels.
                    EXPECT_NEAR(placed, (kLineStart + glyph.position.x) * scale, 0.125 + 1e-3)
                        << "glyph " << glyph.index;
                }
                // A sprite that no remaining glyph matches holds the walk there and leaves `next`
                // short of the count.
                EXPECT_EQ(next, sprites.size());
            }
        }
    }
}

// Each glyph of the line drawn in a band of its own (moved down by whole device pixels only), its
// ink's centre against FreeType's unhinted drawing of it at the exact shaped pen.
TEST(GlyphPlacement, TheInkOfEachGlyphSitsWhereAnUnhintedRenderingPutsIt) {
    constexpr float kBand = 24;  // whole device pixels at 1 and 1.5
    for (const float scale : {1.0f, 1.5f}) {
        for (const std::string line : {"Windows administrator", "Everyone Setup Cancel"}) {
            SCOPED_TRACE(line + ", scale " + std::to_string(scale));
            constexpr float kFontSize = 13;
            PaintedLine painted = paint_line(line, kFontSize, scale);
            if (painted.text == nullptr) {
                GTEST_SKIP() << kPlacementFace.string() << " is missing (scripts/setup-host installs it)";
            }
            const std::vector<MonochromeSprite>& sprites = painted.harness->scene().monochrome_sprites();
            const Size size{kLineBox.width, kBand * static_cast<float>(sprites.size())};
            const ContentMask all{{{0, 0}, size}};
            Scene bands;
            bands.set_scale_factor(scale);
            // Ink is measured as darkness against this white, so it has to cover all the bands.
            bands.insert(Quad{0, {{0, 0}, size}, all, white(), {}, {}, {}});
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                // The copy moves to layer 0 of the new scene, and its clip is widened because the
                // line's own clip need not reach the lower bands. Its x is left alone, as that is
                // what is measured.
                MonochromeSprite sprite = sprites[i];
                sprite.layer = 0;
                sprite.clip = all;
                sprite.bounds.origin.y += kBand * static_cast<float>(i);
                bands.insert(std::move(sprite));
            }
            const auto frame = testing::draw_offscreen(bands, size, scale, sans_text_system());
            if (!frame) {
                GTEST_SKIP() << frame.error();
            }
            // 24 rows at scale 1 and 36 at 1.5, so the cast drops no fraction.
            const auto band_rows = static_cast<std::uint32_t>(kBand * scale);
            std::size_t next = 0;
            for (const ShapedGlyph& glyph : painted.glyphs) {
                if (next == sprites.size() ||
                    std::get<GlyphSpriteKey>(sprites[next].key).glyph_id != glyph.id) {
                    continue;
                }
                double weighted = 0;
                double total = 0;
                // Band number `next` belongs to sprite number `next`, so the scan has to come
                // before the increment below.
                for (std::uint32_t y = static_cast<std::uint32_t>(next) * band_rows;
                     y < (next + 1) * band_rows && y < frame->height; ++y) {
                    for (std::uint32_t x = 0; x < frame->width; ++x) {
                        // Byte 1 of a BGRA pixel is green; black text on white gives 255 for full
                        // ink and 0 for none.
                        const double ink = 255 - frame->bgra[(std::size_t{y} * frame->width + x) * 4 + 1];
                        // Columns count at their centres: ink 255 in column 10 and 85 in column 11
                        // gives a centre of 10.75.
                        weighted += (x + 0.5) * ink;
                        total += ink;
                    }
                }
                ++next;
                // Also guards the division by `total` below.
                ASSERT_GT(total, 0) << "glyph " << glyph.index << " drew nothing";
                // Size and pen are both multiplied by the scale, so the reference is in device
                // pixels like the measured centre.
                const auto reference = testing::unhinted_ink_centre(
                    kPlacementFace, glyph.id, kFontSize * scale, (kLineStart + glyph.position.x) * scale);
                ASSERT_TRUE(reference.has_value());
                EXPECT_NEAR(weighted / total, *reference, 0.5) << "glyph " << glyph.index;
            }
        }
    }
}

}  // namespace
}  // namespace ui
