#pragma once

// Text broken into lines: hard breaks at "\n", soft breaks after white space where a line would
// pass its width, a word longer than the line standing alone (it overflows, as in CSS), and a
// single line cut with "…" when it does not fit. Shaping goes through the window's line cache, so a
// paragraph is shaped once and its lines are slices of it.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/line_layout_cache.hpp"
#include "ui/text/text_system.hpp"

namespace ui {

struct TextLine {
    std::shared_ptr<const LineLayout> layout;  // the paragraph's shaped text, or a truncated line's own
    std::size_t layout_start = 0;              // where the layout's text begins in the element's text
    std::size_t start = 0;                     // the line's bytes of the element's text
    std::size_t end = 0;
    // A truncated line: the layout is the first `*truncated_at` bytes of the paragraph and "…".
    std::optional<std::size_t> truncated_at;
    float x_offset = 0;  // the pen position of `start` within `layout`
    float width = 0;     // without trailing white space
};

// One paragraph (text between hard breaks), shaped once per frame.
struct ShapedParagraph {
    std::size_t start = 0;  // in the element's text
    std::size_t end = 0;
    std::shared_ptr<const CachedLine> line;
    std::vector<FontRun> runs;  // the faces of its bytes
};

std::vector<ShapedParagraph> shape_paragraphs(std::string_view text, float font_size,
                                              std::span<const FontRun> runs, TextSystem& text_system,
                                              LineLayoutCache& cache);

struct WrapRequest {
    std::string_view text;
    float font_size = 16;
    std::span<const ShapedParagraph> paragraphs;
    // Where lines break: none for no soft breaks.
    std::optional<float> width;
    bool wrap = true;
    bool ellipsis = false;  // truncate a line past `width` with "…" (single lines)
};

struct WrappedText {
    std::vector<TextLine> lines;
    float width = 0;  // the widest line
};

WrappedText wrap_text(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache);

// How wide and how many lines the request would be, without keeping the lines.
struct TextExtent {
    float width = 0;
    std::size_t lines = 0;
};
TextExtent measure_text(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache);

// The width of the widest word (the text's min-content width).
float longest_word_width(std::span<const ShapedParagraph> paragraphs);

}  // namespace ui
