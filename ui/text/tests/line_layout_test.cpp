// The framework's line layout (wrapping, truncation, baselines) over the FreeType text system:
// real advances, so the "…" and the wrap points come from the faces.

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/text/freetype_text_system.hpp"
#include "ui/text/text_layout.hpp"

namespace ui {
namespace {

const std::filesystem::path kFontDir = UI_TEST_FONT_DIR;

class LineLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<std::filesystem::path> files = {kFontDir / "truetype/dejavu/DejaVuSans.ttf",
                                                          kFontDir / "opentype/ipafont-gothic/ipag.ttf"};
        for (const auto& file : files) {
            if (!std::filesystem::exists(file)) {
                GTEST_SKIP() << file.string() << " is missing (scripts/setup-host installs it)";
            }
        }
        ASSERT_TRUE(text.add_font_files(files).has_value());
        sans = text.resolve_font(Font{"DejaVu Sans", FontWeight::normal()});
    }

    WrappedText wrap(std::string_view content, std::optional<float> width, bool ellipsis) {
        runs = {FontRun{content.size(), sans}};
        paragraphs = shape_paragraphs(content, 16, runs, text, cache);
        WrapRequest request{content, 16, paragraphs, width, !ellipsis, ellipsis};
        return wrap_text(request, text, cache);
    }

    // The text a line shows, with the "…" of a truncated one.
    static std::string shown(std::string_view content, const TextLine& line) {
        if (line.truncated_at) {
            return std::string(content.substr(line.start, *line.truncated_at - line.start)) + "…";
        }
        return std::string(content.substr(line.start, line.end - line.start));
    }

    FreeTypeTextSystem text{make_no_system_fonts()};
    LineLayoutCache cache;
    std::vector<FontRun> runs;
    std::vector<ShapedParagraph> paragraphs;
    FontId sans;
};

TEST_F(LineLayoutTest, TruncatesWithAnEllipsisAtTheGivenWidth) {
    const std::string_view content = "Kavrel installs your app in seconds";
    const float full = wrap(content, std::nullopt, true).width;
    for (const float width : {full * 0.75f, full * 0.5f, full * 0.25f}) {
        SCOPED_TRACE(width);
        const WrappedText wrapped = wrap(content, width, true);
        ASSERT_EQ(wrapped.lines.size(), 1u);
        const TextLine& line = wrapped.lines[0];
        ASSERT_TRUE(line.truncated_at.has_value());
        EXPECT_LE(line.width, width);
        EXPECT_TRUE(shown(content, line).ends_with("…"));
        // The ellipsis is a real glyph of the face, not the missing-glyph box.
        const ShapedRun& last_run = line.layout->runs.back();
        EXPECT_NE(last_run.glyphs.back().id, 0u);
        EXPECT_EQ(text.family_of(last_run.font), "DejaVu Sans");
    }
    // Wide enough: no cut.
    const WrappedText whole = wrap(content, full + 1, true);
    ASSERT_EQ(whole.lines.size(), 1u);
    EXPECT_FALSE(whole.lines[0].truncated_at.has_value());
}

TEST_F(LineLayoutTest, WrapsAfterWhiteSpaceWithinTheWidth) {
    const std::string_view content = "one two three four five six seven";
    const float width = wrap("one two three", std::nullopt, false).width + 1;
    const WrappedText wrapped = wrap(content, width, false);
    ASSERT_GE(wrapped.lines.size(), 3u);
    EXPECT_EQ(shown(content, wrapped.lines[0]), "one two three ");
    for (const TextLine& line : wrapped.lines) {
        EXPECT_LE(line.width, width);
    }
}

TEST_F(LineLayoutTest, BaselinesComeFromTheTallestFaceOfTheLine) {
    const LineMetrics sans_metrics = text.metrics(sans, 16);
    const std::string_view latin = "Baseline";
    const WrappedText plain = wrap(latin, std::nullopt, false);
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_FLOAT_EQ(plain.lines[0].layout->ascent, sans_metrics.ascent);
    EXPECT_FLOAT_EQ(plain.lines[0].layout->descent, sans_metrics.descent);
    // With kana from the fallback face the line takes the larger ascent and descent of both.
    const std::string_view mixed = "Base かな";
    const WrappedText with_kana = wrap(mixed, std::nullopt, false);
    const LineLayout& layout = *with_kana.lines[0].layout;
    ASSERT_EQ(layout.runs.size(), 2u);
    const LineMetrics gothic = text.metrics(layout.runs[1].font, 16);
    EXPECT_FLOAT_EQ(layout.ascent, std::max(sans_metrics.ascent, gothic.ascent));
    EXPECT_FLOAT_EQ(layout.descent, std::max(sans_metrics.descent, gothic.descent));
    // Every glyph sits on the baseline (no vertical offsets in these scripts).
    for (const ShapedRun& run : layout.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            EXPECT_EQ(glyph.position.y, 0);
        }
    }
}

}  // namespace
}  // namespace ui
