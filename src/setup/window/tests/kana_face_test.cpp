// The kana face in the text system that windows use, with no installed fonts at all: what it
// draws comes from the program itself on every build.

#include "src/setup/window/kana_face.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ui/headless/headless_platform.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"

namespace kavrel::setup {
namespace {

class KanaFaceTest : public ::testing::Test {
  protected:
    KanaFaceTest() {
        auto owned = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
        text = owned.get();
        app = std::make_unique<ui::App>(std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(owned)));
        ::testing::internal::CaptureStderr();
        vemo_ui::theme::fonts::register_bundled_fonts(*app);
        register_kana_face(*app);
        errors = ::testing::internal::GetCapturedStderr();
        sans = text->resolve_font(ui::Font{"Public Sans", ui::FontWeight::normal()});
    }

    ui::LineLayout layout(std::string_view line, float size) {
        const ui::FontRun run{line.size(), sans};
        return text->layout_line(line, size, std::span(&run, 1));
    }

    ui::FreeTypeTextSystem* text = nullptr;
    std::unique_ptr<ui::App> app;
    std::string errors;
    ui::FontId sans;
};

TEST_F(KanaFaceTest, KarebuLaysOutFromTheEmbeddedFace) {
    EXPECT_EQ(errors, "");
    // Added after the library's faces, it leaves the default family alone.
    EXPECT_EQ(text->family_of(sans), "Public Sans");
    EXPECT_EQ(text->family_of(text->resolve_font(ui::Font{"no such family", ui::FontWeight::normal()})),
              "Public Sans");

    const ui::LineLayout line = layout("かれぶ", 14);
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_EQ(text->family_of(line.runs[0].font), kKanaFamily);
    ASSERT_EQ(line.runs[0].glyphs.size(), 3u);
    for (const ui::ShapedGlyph& glyph : line.runs[0].glyphs) {
        EXPECT_NE(glyph.id, 0u) << "drawn as the missing-glyph box";
        EXPECT_TRUE(text->glyph_raster_bounds(ui::GlyphSpriteKey{line.runs[0].font, glyph.id, 14, 1, 0}))
            << "a glyph without pixels";
    }
    // Full-width kana advance one em each.
    EXPECT_NEAR(line.width, 42, 0.01f);
}

TEST_F(KanaFaceTest, ServesTheKanaBlocksAndLeavesTheRest) {
    struct Case {
        std::string_view text;
        bool in_face;
    };
    const Case cases[] = {
        {"ひらがな", true},    // hiragana
        {"カタカナー", true},  // katakana with the prolonged sound mark
        {"ㇰㇱ", true},        // katakana phonetic extensions
        {"、。「」〜", true},  // CJK symbols and punctuation
        {"ｶﾀｶﾅ｡", true},       // half-width katakana and full stop
        {"→", true},           // the arrow between two versions, which the typeface lacks
        {"仮", false},         // a kanji: not in the subset
        {"Ａ", false},         // a full-width letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const ui::LineLayout line = layout(c.text, 16);
        ASSERT_EQ(line.runs.size(), 1u);
        const bool from_kana = text->family_of(line.runs[0].font) == kKanaFamily;
        EXPECT_EQ(from_kana, c.in_face);
        const bool drawn = std::ranges::none_of(line.runs[0].glyphs, [](const auto& g) { return g.id == 0; });
        EXPECT_EQ(drawn, c.in_face);
    }
    // Renamed: the parent's family is nowhere.
    const auto families = text->font_families();
    EXPECT_NE(std::ranges::find(families, kKanaFamily), families.end());
    EXPECT_EQ(std::ranges::find(families, "IPAGothic"), families.end());
}

}  // namespace
}  // namespace kavrel::setup
