// The built-in faces in the text system that windows use, with no installed fonts and no network.

#include <gtest/gtest.h>

#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "ui/text/freetype_text_system.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"

namespace vemo_ui::theme::fonts {
namespace {

// Registration and lookup run against a text system without system fonts, so any face found must
// come from the built-in ones.
TEST(BundledFonts, PublicSansResolvesAtItsFourWeights) {
    auto owned = std::make_unique<ui::FreeTypeTextSystem>(ui::make_no_system_fonts());
    // Ownership moves to the platform below; the object itself stays put, so this reference
    // remains usable for the queries.
    ui::FreeTypeTextSystem& text = *owned;
    ui::App app(std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(owned)));
    ::testing::internal::CaptureStderr();
    register_bundled_fonts(app);
    // Registration returns nothing and reports failure only on standard error, so silence is the
    // sign of success.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (const std::uint16_t weight : standard_weights) {
        SCOPED_TRACE(weight);
        const ui::FontId face =
            text.resolve_font(ui::Font{std::string(bundled_family), ui::FontWeight{weight}});
        // Family and weight are read back from the resolved face, so a 500 request answered with
        // the 400 face would fail.
        EXPECT_EQ(text.family_of(face), "Public Sans");
        EXPECT_EQ(text.weight_of(face), weight);
    }
    const auto families = text.font_families();
    EXPECT_NE(std::ranges::find(families, "Public Sans"), families.end());
}

}  // namespace
}  // namespace vemo_ui::theme::fonts
