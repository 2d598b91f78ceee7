/*
 * Checks FreeTypeTextSystem against real font files: resolving fonts, shaping, metrics, fallback
 * between faces, rasterising and loading from memory. The fixture adds two DejaVu Sans files to a
 * text system without system fonts and resolves the face that its layout helper shapes with. Tests
 * that need other fonts or another source of fallbacks add them or build a system of their own.
 * Run lengths and glyph indices count UTF-8 bytes, not characters, which matters wherever the text
 * holds kana.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/text/freetype_text_system.hpp"

namespace ui {
namespace {

const std::filesystem::path kFonts = UI_TEST_FONT_DIR;
// These paths are built from kFonts, which therefore has to be defined above them.
const std::filesystem::path kSans = kFonts / "truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kSansBold = kFonts / "truetype/dejavu/DejaVuSans-Bold.ttf";
const std::filesystem::path kGothic = kFonts / "opentype/ipafont-gothic/ipag.ttf";

// A file that can't be opened gives an empty vector rather than an error, so a caller has to check
// the size.
std::shared_ptr<const std::vector<std::uint8_t>> read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
}

// A text system with DejaVu Sans (regular and bold) added and no system fonts, so results don't
// depend on what the machine has installed.
class TextSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body doesn't run. The gothic file is required
        // here as well, though it isn't added: tests that want kana add it themselves.
        for (const auto& path : {kSans, kSansBold, kGothic}) {
            if (!std::filesystem::exists(path)) {
                GTEST_SKIP() << path.string() << " is missing (scripts/setup-host installs it)";
            }
        }
        ASSERT_TRUE(text.add_font_files(std::vector{kSans, kSansBold}).has_value());
        sans = text.resolve_font(Font{"DejaVu Sans", FontWeight::normal()});
    }

    // Joins the glyphs of all runs in order, so a test can count them without caring where the
    // runs split.
    std::vector<std::uint32_t> glyph_ids(const LineLayout& line) {
        std::vector<std::uint32_t> ids;
        for (const ShapedRun& run : line.runs) {
            for (const ShapedGlyph& glyph : run.glyphs) {
                ids.push_back(glyph.id);
            }
        }
        return ids;
    }

    // Shapes the whole text as a single run in the regular face; any further runs in the result
    // come from fallback.
    LineLayout layout(std::string_view text_, float size = 16) {
        const FontRun run{text_.size(), sans};
        return text.layout_line(text_, size, std::span(&run, 1));
    }

    // gtest builds a new fixture for each test, so fonts added or glyphs cached in one test don't
    // reach another.
    FreeTypeTextSystem text{make_no_system_fonts()};
    FontId sans;
};

TEST_F(TextSystemTest, ResolvesTheClosestWeightOfAFamily) {
    struct Case {
        std::uint16_t weight;
        std::uint16_t resolved;
    };
    // DejaVu Sans has 400 and 700 here: CSS matching takes 400 up to 500 and 700 from 600 on.
    const Case cases[] = {{100, 400}, {400, 400}, {500, 400}, {600, 700}, {700, 700}, {900, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const FontId id = text.resolve_font(Font{"DejaVu Sans", FontWeight{c.weight}});
        EXPECT_EQ(text.family_of(id), "DejaVu Sans");
        EXPECT_EQ(text.weight_of(id), c.resolved);
    }
    // An unknown family: the first family added, at the asked weight.
    const FontId unknown = text.resolve_font(Font{"No Such Family", FontWeight::bold()});
    EXPECT_EQ(text.family_of(unknown), "DejaVu Sans");
    EXPECT_EQ(text.weight_of(unknown), 700);
    // Two files were added, but they share one family name, which is listed once.
    EXPECT_EQ(text.font_families(), std::vector<std::string>{"DejaVu Sans"});
}

TEST_F(TextSystemTest, ShapesLigaturesAndKerningPairs) {
    // "fi" becomes one ligature glyph; "f" and "i" apart are two.
    const LineLayout ligature = layout("fi");
    ASSERT_EQ(glyph_ids(ligature).size(), 1u);
    // The ligature carries the index of the first byte it stands for.
    EXPECT_EQ(ligature.runs[0].glyphs[0].index, 0u);
    // Three glyphs, because the space between the letters has one too.
    EXPECT_EQ(glyph_ids(layout("f i")).size(), 3u);

    // "AV" is a kerning pair: closer together than A and V measured alone.
    const float a = layout("A").width;
    const float v = layout("V").width;
    const LineLayout pair = layout("AV");
    // The margin of half a pixel keeps a mere rounding difference from passing as kerning.
    EXPECT_LT(pair.width, a + v - 0.5f);
    ASSERT_EQ(pair.runs[0].glyphs.size(), 2u);
    // The V keeps its full advance and ends at the line's width, so its start is that width less
    // v. The kerning thus shows up in the advance of the A.
    EXPECT_FLOAT_EQ(pair.runs[0].glyphs[1].position.x, pair.width - v);
}

TEST_F(TextSystemTest, PositionsScaleWithTheSizeAndIndexTheText) {
    const LineLayout small = layout("Hello, world", 10);
    const LineLayout large = layout("Hello, world", 20);
    // Doubling the size doubles the width only if advances aren't rounded to whole pixels at
    // either size.
    EXPECT_NEAR(large.width, 2 * small.width, 0.01f);
    EXPECT_EQ(small.len, 12u);
    std::vector<std::size_t> indices;
    for (const ShapedGlyph& glyph : small.runs[0].glyphs) {
        indices.push_back(glyph.index);
    }
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Index 12 lies just past the last byte, and its position is the end of the line.
    EXPECT_FLOAT_EQ(small.x_for_index(12), small.width);
}

TEST_F(TextSystemTest, MetricsComeFromTheFace) {
    // At size 20 the ascent is about 18.56 and the descent about 4.72. The descent is reported as
    // a positive distance, though the face stores it as a negative number.
    const LineMetrics m = text.metrics(sans, 20);
    // DejaVu Sans: ascender 1901, descender -483 of 2048 units per em.
    EXPECT_NEAR(m.ascent, 20.0f * 1901 / 2048, 0.01f);
    EXPECT_NEAR(m.descent, 20.0f * 483 / 2048, 0.01f);
    const LineLayout line = layout("Ag", 20);
    EXPECT_FLOAT_EQ(line.ascent, m.ascent);
    EXPECT_FLOAT_EQ(line.descent, m.descent);
}

TEST_F(TextSystemTest, KanaFallsBackToAFaceThatHasIt) {
    // Added after the fixture resolved its font, so the base face stays DejaVu Sans and the new
    // one can only come in through fallback.
    ASSERT_TRUE(text.add_font_files(std::vector{kGothic}).has_value());
    const std::string_view mixed = "Aかな";
    const LineLayout line = layout(mixed);
    // The line splits where the face changes: one run for the Latin letter, one for both kana.
    ASSERT_EQ(line.runs.size(), 2u);
    EXPECT_EQ(text.family_of(line.runs[0].font), "DejaVu Sans");
    EXPECT_EQ(text.family_of(line.runs[1].font), "IPAGothic");
    ASSERT_EQ(line.runs[1].glyphs.size(), 2u);
    EXPECT_EQ(line.runs[1].glyphs[0].index, 1u);  // bytes: "A" then two 3-byte kana
    EXPECT_EQ(line.runs[1].glyphs[1].index, 4u);
    for (const ShapedGlyph& glyph : line.runs[1].glyphs) {
        EXPECT_NE(glyph.id, 0u) << "a kana drawn as the missing-glyph box";
    }
    // Full-width kana advance one em.
    EXPECT_NEAR(line.width - line.runs[1].glyphs[0].position.x, 32, 0.01f);
}

// System fonts that answer every fallback question with DejaVu Sans, and count the questions.
class CountingSystemFonts final : public SystemFonts {
  public:
    // The counter belongs to the test and must outlive this object, which the text system owns.
    // That is how the test can still read the count after handing the object over.
    explicit CountingSystemFonts(int& asked) : asked_(asked) {}
    std::optional<SystemFontFile> default_face() override { return std::nullopt; }
    std::optional<SystemFontFile> face_for(std::string_view, FontWeight, FontStyle) override {
        return std::nullopt;
    }
    std::optional<SystemFontFile> fallback_for(char32_t) override {
        ++asked_;
        return SystemFontFile{kSans, 0};
    }
    std::vector<std::string> families() override { return {}; }

  private:
    int& asked_;
};

TEST_F(TextSystemTest, AddedFacesServeBeforeTheSystemFallback) {
    int asked = 0;
    FreeTypeTextSystem system(std::make_unique<CountingSystemFonts>(asked));
    ASSERT_TRUE(system.add_font_files(std::vector{kSans, kGothic}).has_value());
    const FontId id = system.resolve_font(Font{"DejaVu Sans", FontWeight::normal()});
    // Seven bytes: one for "A" and three for each kana.
    const FontRun run{7, id};
    const LineLayout line = system.layout_line("Aかな", 16, std::span(&run, 1));
    ASSERT_EQ(line.runs.size(), 2u);
    EXPECT_EQ(system.family_of(line.runs[1].font), "IPAGothic");
    // The gothic face was added, so both kana are served without a single question to the system.
    EXPECT_EQ(asked, 0);
    // A character no added face has goes to the system's fallback.
    const FontRun devanagari{3, id};
    (void)system.layout_line("\u0915", 16, std::span(&devanagari, 1));
    EXPECT_EQ(asked, 1);
}

// Only DejaVu Sans is added, so the kana have to come from the machine's own fonts. The result
// depends on IPAGothic being the face the system picks for them.
TEST_F(TextSystemTest, SystemFallbackFindsTheJapaneseFont) {
    FreeTypeTextSystem system;  // this machine's fonts
    ASSERT_TRUE(system.add_font_files(std::vector{kSans}).has_value());
    const FontId id = system.resolve_font(Font{"DejaVu Sans", FontWeight::normal()});
    const FontRun run{6, id};
    const LineLayout line = system.layout_line("かな", 16, std::span(&run, 1));
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_EQ(system.family_of(line.runs[0].font), "IPAGothic");
}

TEST_F(TextSystemTest, RasterisesGlyphsWithQuarterPixelOffsets) {
    const LineLayout line = layout("l", 16);
    // The key holds the face, the glyph, the size 16, the scale 2 and a horizontal offset in
    // quarter pixels, here 0.
    GlyphSpriteKey key{sans, line.runs[0].glyphs[0].id, 16, 2, 0};
    const GlyphBitmap* at_zero = text.rasterize_glyph(key);
    ASSERT_NE(at_zero, nullptr);
    EXPECT_GT(at_zero->height, 16u * 2 / 2);  // an "l" is taller than half the em at scale 2
    // Copied so that the comparison below doesn't rely on the first bitmap staying in place.
    const std::vector<std::uint8_t> first = at_zero->alpha;
    key.subpixel_x = 2;
    const GlyphBitmap* at_half = text.rasterize_glyph(key);
    ASSERT_NE(at_half, nullptr);
    EXPECT_NE(at_half->alpha, first);               // half a pixel to the right covers other pixels
    // The same address, not just equal pixels, shows that the glyph wasn't drawn again.
    EXPECT_EQ(text.rasterize_glyph(key), at_half);  // cached

    const auto bounds = text.glyph_raster_bounds(key);
    ASSERT_TRUE(bounds.has_value());
    // Bitmaps are in device pixels and bounds in layout units, hence the division by the scale of
    // 2. The bitmap's top is measured upwards from the baseline while y grows downwards, hence the
    // minus sign.
    EXPECT_FLOAT_EQ(bounds->size.height, static_cast<float>(at_half->height) / 2);
    EXPECT_FLOAT_EQ(bounds->origin.y, -static_cast<float>(at_half->top) / 2);

    // A space has a glyph but no ink, so it has no bounds.
    const LineLayout space = layout(" ");
    EXPECT_FALSE(
        text.glyph_raster_bounds(GlyphSpriteKey{sans, space.runs[0].glyphs[0].id, 16, 1, 0}).has_value());
}

TEST_F(TextSystemTest, LoadsWoff2FromMemory) {
    FreeTypeTextSystem woff{make_no_system_fonts()};
    const auto bytes = read(std::filesystem::path(UI_TEXT_FIXTURES) / "dejavu-sans-subset.woff2");
    // Stops the test when the fixture is missing or cut short, and keeps the four-byte read below
    // within the data.
    ASSERT_GT(bytes->size(), 4u);
    // Makes sure the file really is WOFF2, so that the test covers unpacking and not a plain font.
    ASSERT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "wOF2");
    auto added = woff.add_fonts(std::vector{bytes});
    ASSERT_TRUE(added.has_value()) << added.error().message;
    EXPECT_EQ(woff.font_families(), std::vector<std::string>{"DejaVu Sans"});
    const FontId id = woff.resolve_font(Font{"DejaVu Sans", FontWeight::normal()});
    const FontRun run{2, id};
    // The same kerning and ligature as the TrueType file: WOFF2 unpacked by FreeType, shaped by HarfBuzz.
    EXPECT_FLOAT_EQ(woff.layout_line("AV", 16, std::span(&run, 1)).width, layout("AV").width);
    EXPECT_EQ(woff.layout_line("fi", 16, std::span(&run, 1)).runs[0].glyphs.size(), 1u);
    EXPECT_NE(woff.rasterize_glyph(GlyphSpriteKey{
                  id, woff.layout_line("A", 16, std::span(&run, 1)).runs[0].glyphs[0].id, 16, 1, 0}),
              nullptr);
}

TEST_F(TextSystemTest, AddingFontsIsAllOrNothing) {
    FreeTypeTextSystem fresh{make_no_system_fonts()};
    // The readable font comes first, so the empty family list below proves that it was dropped
    // along with the bad one. The error counts from 0, so "font 1" is the second entry.
    const std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> fonts = {
        read(kSans),
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3, 4})};
    auto added = fresh.add_fonts(fonts);
    ASSERT_FALSE(added.has_value());
    EXPECT_TRUE(added.error().message.starts_with("font 1: FreeType can't read it")) << added.error().message;
    EXPECT_TRUE(fresh.font_families().empty());
    // A null entry is reported as an error like unreadable data.
    EXPECT_FALSE(
        fresh.add_fonts(std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>{nullptr}).has_value());
    // With no face at all, layout still answers (empty, measured by the size).
    const LineLayout line = fresh.layout_line("abc", 10, {});
    EXPECT_EQ(line.width, 0);
    // With no face to ask, the ascent is taken from the size: 8 for a size of 10.
    EXPECT_FLOAT_EQ(line.ascent, 8);
}

}  // namespace
}  // namespace ui
