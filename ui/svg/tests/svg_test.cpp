#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "ui/svg/svg.hpp"

namespace ui {
namespace {

constexpr std::string_view kSquareIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
    "<rect x='6' y='6' width='12' height='12' fill='currentColor'/></svg>";

TEST(SvgDocument, TakesItsSizeFromTheViewBoxOrWidthAndHeight) {
    auto icon = SvgDocument::parse(kSquareIcon);
    ASSERT_TRUE(icon.has_value()) << icon.error();
    EXPECT_EQ(icon->size(), (Size{24, 24}));
    auto sized = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 4 2'/>");
    ASSERT_TRUE(sized.has_value()) << sized.error();
    EXPECT_EQ(sized->size(), (Size{40, 20}));
}

TEST(SvgDocument, MaskCoversTheShapeAtTheTargetSize) {
    auto icon = SvgDocument::parse(kSquareIcon);
    ASSERT_TRUE(icon.has_value());
    auto mask = icon->render_mask(48, 48);
    ASSERT_TRUE(mask.has_value());
    ASSERT_EQ(mask->alpha.size(), 48u * 48u);
    auto at = [&](int x, int y) { return mask->alpha[static_cast<std::size_t>(y * 48 + x)]; };
    EXPECT_EQ(at(24, 24), 255);  // inside the square (12..36 at this size)
    EXPECT_EQ(at(13, 13), 255);
    EXPECT_EQ(at(5, 5), 0);  // outside
    EXPECT_EQ(at(40, 24), 0);
}

TEST(SvgDocument, NonSquareTargetsFitAndCentre) {
    auto icon = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>");
    ASSERT_TRUE(icon.has_value());
    auto mask = icon->render_mask(40, 20);  // drawn 20 × 20, centred: columns 10..30
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->alpha[10 * 40 + 5], 0);
    EXPECT_EQ(mask->alpha[10 * 40 + 20], 255);
    EXPECT_EQ(mask->alpha[10 * 40 + 35], 0);
}

// Half opacity is 127 of 255: nanosvg truncates.
TEST(SvgDocument, ColourRenderingIsPremultipliedBgra) {
    auto doc = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 1'>"
        "<rect width='1' height='1' fill='#ff0000'/><rect x='1' width='1' height='1' fill='#00ff00' "
        "fill-opacity='0.5'/></svg>");
    ASSERT_TRUE(doc.has_value());
    auto pixels = doc->render_color(2, 1);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(pixels->bgra, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 127, 0, 127}));
}

TEST(SvgDocument, RefusesWhatIsNoDocument) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "the text holds no <svg> element"},
        {"<html><body/></html>", "the text holds no <svg> element"},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>",
         "the SVG document has no size (no width, height or view box, and nothing drawn)"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><path d='M0 0L1e9 5L0 10z'/></svg>",
         "the SVG document has coordinates out of range"},
        {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 24'><path d='M0 0h9v9z'/></svg>",
         "the SVG document's view box is empty (nothing to draw)"},
        {"<svg xmlns='http://www.w3.org/2000/svg' viewBox = \"0,0,24,-1\"><path d='M0 0h9v9z'/></svg>",
         "the SVG document's view box is empty (nothing to draw)"},
        // A '<' ends a broken tag, so the <use> can't swallow the root after it.
        {"<use href=\"#c\"<svg>",
         "the SVG document has no size (no width, height or view box, and nothing drawn)"},
        // A <use>'s children are dropped, the only root among them.
        {"<use href='#c'><svg viewBox='0 0 4 4'><rect width='1' height='1'/></svg></use>",
         "the text holds no <svg> element outside its <use> elements"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        auto doc = SvgDocument::parse(text);
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error(), message);
    }
}

TEST(SvgDocument, RefusesAScaleTheRasteriserCannotHold) {
    // A point 900,000 units out in a 10-unit view box, drawn 8,000 pixels wide: 7.2e8 pixels out.
    auto doc = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><path d='M0 0L9e5 5L0 10z'/></svg>");
    ASSERT_TRUE(doc.has_value()) << doc.error();
    EXPECT_TRUE(doc->render_mask(10, 10).has_value());
    auto mask = doc->render_mask(8000, 8000);
    ASSERT_FALSE(mask.has_value());
    EXPECT_EQ(mask.error().message, "SVG: the drawing is too large for the rasteriser at this size");
}

// A fine dash pattern on a long path, or one too small for the path's coordinates to step by, would
// keep the rasteriser cutting dashes until memory ran out.
TEST(SvgDocument, RefusesDashPatternsTooFineToDraw) {
    auto with_path = [](std::string_view path, std::string_view dashes) {
        return fmt::format(
            "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><path d='{}' "
            "stroke='black' fill='none' stroke-dasharray='{}'/></svg>",
            path, dashes);
    };
    const std::tuple<std::string, bool> cases[] = {
        {with_path("M0 0L60 60", "4 2"), true},
        {with_path("M0 0L60 0", "0.01"), true},          // 6,000 dashes and gaps
        {with_path("M0 0L1000000 0", "400 200"), true},  // 3,333
        {with_path("M0 0L1000000 0", "20 10"), false},   // 66,667
        {with_path("M0 0L1000000 0", "0.001 0.001 0.001"), false},
        {with_path("M999999 0L999999.5 0", "0.01"), false},  // finer than the floats step
    };
    for (const auto& [text, fits] : cases) {
        SCOPED_TRACE(text);
        auto doc = SvgDocument::parse(text);
        if (fits) {
            ASSERT_TRUE(doc.has_value()) << doc.error();
            EXPECT_TRUE(doc->render_mask(64, 64).has_value());
        } else {
            ASSERT_FALSE(doc.has_value());
            EXPECT_EQ(doc.error(), "the SVG document's dashed strokes are too fine to draw");
        }
    }
    // An unstroked path draws no dashes, whatever its pattern.
    EXPECT_TRUE(SvgDocument::parse("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><path "
                                   "d='M0 0L1000000 0' stroke-dasharray='0.001'/></svg>")
                    .has_value());
}

// The rasteriser's time grows with the edges crossing each row and with shapes × covered pixels:
// documents that would keep it busy for seconds are refused at the size asked, and the same
// documents still draw where that work is small.
TEST(SvgDocument, RefusesDrawingsThatWouldTakeTooLongAtTheAskedSize) {
    std::string zigzag = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'><path d='M0 0";
    std::uint32_t seed = 1;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245 + 12345;
        zigzag += fmt::format(" L{} {}", (seed >> 8) % 32, (seed >> 16) % 32);
    }
    zigzag += "z'/></svg>";
    std::string layers = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>";
    for (int i = 0; i < 60000; ++i) {
        layers += "<rect width='64' height='64' fill='#f00'/>";
    }
    layers += "</svg>";
    // Long curves that flatten into their most pieces at a large size.
    std::string curves = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'><path d='M0 0";
    for (int i = 0; i < 2000; ++i) {
        curves += " C64 0 64 64 0 64 C0 0 64 0 0 0";
    }
    curves += "'/></svg>";
    struct Case {
        std::string_view name;
        const std::string& text;
        std::uint32_t size;
        std::string_view refusal;  // empty: drawn
    };
    const Case cases[] = {
        {"100,000 segments", zigzag, 32, "SVG: the drawing would take too long to draw at 32x32 pixels"},
        {"60,000 layers, large", layers, 256,
         "SVG: the drawing would take too long to draw at 256x256 pixels"},
        {"60,000 layers, small", layers, 8, ""},
        {"long curves, large", curves, 8192,
         "SVG: the drawing has more than 1048576 edges at 8192x8192 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = SvgDocument::parse(c.text);
        ASSERT_TRUE(document.has_value()) << document.error();
        auto mask = document->render_mask(c.size, c.size);
        if (c.refusal.empty()) {
            ASSERT_TRUE(mask.has_value()) << mask.error().message;
            EXPECT_EQ(*std::max_element(mask->alpha.begin(), mask->alpha.end()), 255);
        } else {
            ASSERT_FALSE(mask.has_value());
            EXPECT_EQ(mask.error().message, c.refusal);
        }
    }
}

std::uint8_t alpha_at(const AlphaMask& mask, std::uint32_t x, std::uint32_t y) {
    return mask.alpha[std::size_t{y} * mask.width + x];
}

// <use> draws a copy of the element it names, moved by its x and y, its own uses resolved in turn.
TEST(SvgDocument, UseDrawsTheElementItNamesAtItsOffset) {
    const std::string_view cases[] = {
        // SVG 2 href, from defs
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><defs><rect id='r' width='1' "
        "height='1'/></defs>"
        "<use href='#r' x='2' y='3'/></svg>",
        // SVG 1.1 xlink:href, of a drawn element, through a use of a group holding a use
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 4 "
        "4'>"
        "<defs><rect id='r' width='1' height='1'/><g id='g'><use xlink:href='#r' x='1'/></g></defs>"
        "<use xlink:href='#g' x='1' y='3'/></svg>",
    };
    for (std::string_view text : cases) {
        SCOPED_TRACE(text);
        auto document = SvgDocument::parse(text);
        ASSERT_TRUE(document.has_value()) << document.error();
        auto mask = document->render_mask(4, 4);
        ASSERT_TRUE(mask.has_value());
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(alpha_at(*mask, x, y), x == 2 && y == 3 ? 255 : 0) << x << ", " << y;
            }
        }
    }
}

// Uses that refer to themselves, to each other, or copy without end stay bounded: a cycle draws
// nothing more, and too many copies refuse the document.
TEST(SvgDocument, UseCyclesAndFloodsStayBounded) {
    auto cycle = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><g id='a'><rect width='1' height='1'/>"
        "<use href='#b' x='1'/></g><g id='b'><use href='#a' y='1'/></g><use href='#self' id='self'/></svg>");
    ASSERT_TRUE(cycle.has_value()) << cycle.error();
    EXPECT_TRUE(cycle->render_mask(4, 4).has_value());
    // Ten levels, each using the one below twice: 2^10 copies of the rectangle.
    std::string doubling =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><defs><rect id='l0' width='1' "
        "height='1'/>";
    for (int level = 1; level <= 10; ++level) {
        doubling +=
            fmt::format("<g id='l{}'><use href='#l{}'/><use href='#l{}'/></g>", level, level - 1, level - 1);
    }
    doubling += "</defs><use href='#l10'/></svg>";
    std::string flood =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect id='r' width='1' height='1'/>";
    for (int i = 0; i < 5000; ++i) {
        flood += "<use href='#r'/>";
    }
    flood += "</svg>";
    auto deep = SvgDocument::parse(doubling);
    ASSERT_TRUE(deep.has_value()) << deep.error();  // copies nest only 8 deep
    auto flooded = SvgDocument::parse(flood);
    ASSERT_FALSE(flooded.has_value());
    EXPECT_EQ(flooded.error(), "the SVG document's <use> elements make more than 4096 copies");
}

// A gradient that refers to another (href or xlink:href) takes its stops and the attributes it
// does not set itself.
TEST(SvgDocument, GradientsInheritThroughTheirReference) {
    for (std::string_view reference : {"href", "xlink:href"}) {
        SCOPED_TRACE(reference);
        const std::string text = fmt::format(
            "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 "
            "10 10'>"
            "<defs><linearGradient id='base' gradientUnits='userSpaceOnUse' x1='0' x2='10' y1='0' y2='0'>"
            "<stop offset='0' stop-color='#ff0000'/><stop offset='1' stop-color='#0000ff'/></linearGradient>"
            "<linearGradient id='turned' x1='10' x2='0' {}='#base'/></defs>"
            "<rect width='10' height='10' fill='url(#turned)'/></svg>",
            reference);
        auto document = SvgDocument::parse(text);
        ASSERT_TRUE(document.has_value()) << document.error();
        auto frame = document->render_color(10, 10);
        ASSERT_TRUE(frame.has_value());
        // Turned: blue on the left, red on the right (BGRA), in user space like its base.
        const std::uint8_t* left = &frame->bgra[(5 * 10 + 0) * 4];
        const std::uint8_t* right = &frame->bgra[(5 * 10 + 9) * 4];
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 50);
        EXPECT_GT(right[2], 200);
        EXPECT_LT(right[0], 50);
        EXPECT_EQ(left[3], 255);
    }
}

TEST(SvgDocument, ExternalReferencesDrawNothing) {
    // An <image> naming a file and a <use> of another document: neither is fetched or drawn.
    auto doc = SvgDocument::parse(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' "
        "height='8'>"
        "<image href='file:///etc/passwd' width='8' height='8'/><use xlink:href='other.svg#a'/></svg>");
    ASSERT_TRUE(doc.has_value()) << doc.error();
    auto mask = doc->render_mask(8, 8);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(std::count(mask->alpha.begin(), mask->alpha.end(), 0), 64);
}

// The parser's cost grows with the square of a document's gradient stops: documents far past any
// icon are refused before parsing (200,000 stops took it 10 s; here 20,000 stand for them).
TEST(SvgDocument, RefusesMoreStopsOrElementsThanAnyPictureNeeds) {
    auto document_with = [](const std::string& repeated, std::size_t count) {
        std::string text =
            "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><linearGradient id='g'>";
        text.reserve(text.size() + repeated.size() * count + 64);
        for (std::size_t i = 0; i < count; ++i) {
            text += repeated;
        }
        return text + "</linearGradient><rect width='10' height='10' fill='url(#g)'/></svg>";
    };
    const auto stops = SvgDocument::parse(document_with("<stop offset='0.5' stop-color='red'/>", 20000));
    ASSERT_FALSE(stops.has_value());
    EXPECT_EQ(stops.error(), "the SVG document has more than 4096 gradient stops");
    const auto elements = SvgDocument::parse(document_with("<g/>", 70000));
    ASSERT_FALSE(elements.has_value());
    EXPECT_EQ(elements.error(), "the SVG document has more than 65536 elements");
    EXPECT_TRUE(SvgDocument::parse(document_with("<stop offset='0.5' stop-color='red'/>", 100)).has_value());
}

}  // namespace
}  // namespace ui
