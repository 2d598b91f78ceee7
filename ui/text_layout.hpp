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

#include "ui/line_layout_cache.hpp"
#include "ui/text_system.hpp"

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

struct WrapRequest {
    std::string_view text;
    float font_size = 16;
    // The faces of the text by byte range (covering it all).
    std::span<const FontRun> runs;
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

// The width of the widest word (the text's min-content width).
float longest_word_width(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache);

}  // namespace ui
