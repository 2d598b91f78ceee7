/*
 * Turns text into positioned lines in two stages. shape_paragraphs splits the text at newlines and
 * gets a shaped line for each piece from the cache; for_each_line then walks those pieces and
 * picks breaks from their glyph stops without shaping them again, though truncate does shape the
 * ellipsis and the shortened text. wrap_text and measure_text both run on that walk, so their
 * widths and line counts agree for the same request. The request's paragraphs must have been made
 * from its own text, because their offsets index into it.
 */
#include "ui/text/text_layout.hpp"

#include <algorithm>

#include "ui/core/utf8.hpp"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
// Slack for float rounding, so that text given exactly the width it was measured at is neither
// wrapped nor cut.
constexpr float kFitEpsilon = 1e-3f;

bool is_space(char32_t c) {
    return is_breaking_space(c);
}

// The runs that cover [start, end) of the text.
std::vector<FontRun> slice_runs(std::span<const FontRun> runs, std::size_t start, std::size_t end) {
    std::vector<FontRun> sliced;
    std::size_t at = 0;
    for (const FontRun& run : runs) {
        const std::size_t run_start = at;
        const std::size_t run_end = at + run.len;
        at = run_end;
        const std::size_t s = std::max(run_start, start);
        const std::size_t e = std::min(run_end, end);
        if (s < e) {
            sliced.push_back({e - s, run.font});
        }
    }
    return sliced;
}

using Stop = GlyphStop;

// The line [from, to) of a paragraph: its width without trailing white space.
TextLine make_line(const std::shared_ptr<const CachedLine>& shaped, std::string_view paragraph,
                   std::size_t base, const std::vector<Stop>& stops, std::size_t from, std::size_t to) {
    // An index inside a cluster takes the x of the next stop, and one past the last stop takes the
    // last x, so `stops` must not be empty.
    const auto x_at = [&](std::size_t index) {
        const auto found = std::lower_bound(stops.begin(), stops.end(), index,
                                            [](const Stop& s, std::size_t i) { return s.index < i; });
        return found == stops.end() ? stops.back().x : found->x;
    };
    std::size_t visible_end = to;
    while (visible_end > from) {
        const std::size_t prev = utf8::floor_boundary(paragraph, visible_end - 1);
        if (!is_space(utf8::decode(paragraph, prev).code_point)) {
            break;
        }
        visible_end = prev;
    }
    TextLine line;
    line.layout_start = base;
    line.start = base + from;
    line.end = base + to;
    line.x_offset = x_at(from);
    line.width = std::max(0.0f, x_at(visible_end) - line.x_offset);
    // The aliasing constructor points at the layout but keeps the whole cached line alive, so no
    // glyphs are copied.
    line.layout = std::shared_ptr<const LineLayout>(shaped, &shaped->layout);
    return line;
}

TextLine truncate(const WrapRequest& request, std::string_view paragraph, std::size_t base,
                  const std::vector<FontRun>& runs, const std::vector<Stop>& stops, float width,
                  TextSystem& text_system, LineLayoutCache& cache) {
    const FontId last_font = runs.empty() ? FontId{} : runs.back().font;
    const FontRun ellipsis_run{kEllipsis.size(), last_font};
    const float ellipsis_width = cache
                                     .layout_line(text_system, kEllipsis, request.font_size,
                                                  std::span<const FontRun>(&ellipsis_run, 1))
                                     ->layout.width;
    // With an ellipsis 10 wide and a width of 45, stops at 0, 10, 20, 30 and 40 keep the one at
    // 30, because 40 + 10 passes 45. If not even the first stop fits, `keep` stays 0 and the line
    // is the ellipsis alone.
    std::size_t keep = 0;
    for (const Stop& stop : stops) {
        if (stop.x + ellipsis_width > width + kFitEpsilon) {
            break;
        }
        keep = stop.index;
    }
    // Drop white space before the ellipsis.
    while (keep > 0) {
        const std::size_t prev = utf8::floor_boundary(paragraph, keep - 1);
        if (!is_space(utf8::decode(paragraph, prev).code_point)) {
            break;
        }
        keep = prev;
    }
    std::string cut(paragraph.substr(0, keep));
    cut += kEllipsis;
    std::vector<FontRun> cut_runs = slice_runs(runs, 0, keep);
    // The ellipsis takes the face of the text just before it, or the paragraph's last face when
    // nothing is kept.
    cut_runs.push_back({kEllipsis.size(), keep > 0 && !cut_runs.empty() ? cut_runs.back().font : last_font});
    auto cached = cache.layout_line(text_system, cut, request.font_size, cut_runs);
    auto layout = std::shared_ptr<const LineLayout>(cached, &cached->layout);
    TextLine line;
    line.layout_start = base;
    line.start = base;
    line.end = base + paragraph.size();
    line.truncated_at = keep;
    line.width = layout->width;
    line.layout = std::move(layout);
    return line;
}

}  // namespace

std::vector<ShapedParagraph> shape_paragraphs(std::string_view text, float font_size,
                                              std::span<const FontRun> runs, TextSystem& text_system,
                                              LineLayoutCache& cache) {
    std::vector<ShapedParagraph> paragraphs;
    std::size_t start = 0;
    // The loop ends only at the break, after the piece that reaches the end of the text. Empty
    // text therefore gives one empty paragraph, and "a\n" gives [0, 1) and [2, 2).
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ShapedParagraph paragraph;
        paragraph.start = start;
        paragraph.end = end;
        paragraph.runs = slice_runs(runs, start, end);
        const std::string_view content = text.substr(start, end - start);
        paragraph.line = cache.layout_line(text_system, content, font_size, paragraph.runs);
        paragraphs.push_back(std::move(paragraph));
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return paragraphs;
}

namespace {

// Calls `line(TextLine)` for each line of the request, in order.
template <class OnLine>
void for_each_line(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache,
                   OnLine&& line) {
    for (const ShapedParagraph& shaped : request.paragraphs) {
        const std::size_t start = shaped.start;
        const std::string_view paragraph = request.text.substr(start, shaped.end - start);
        const auto& layout = shaped.line;
        const std::vector<Stop>& stops = shaped.line->stops;
        const bool fits = request.width && layout->layout.width <= *request.width + kFitEpsilon;
        if (!request.width || !request.wrap || fits) {
            // This branch is reached with no width, with wrapping off, or with a paragraph that
            // fits. Only the second case can need an ellipsis, so `ellipsis` has no effect on a
            // paragraph that wraps.
            if (request.ellipsis && request.width && !fits) {
                line(truncate(request, paragraph, start, shaped.runs, stops, *request.width, text_system,
                              cache));
            } else {
                line(make_line(layout, paragraph, start, stops, 0, paragraph.size()));
            }
            continue;
        }
        const float limit = *request.width;
        std::size_t line_start = 0;
        float line_start_x = 0;
        // Where the next line may begin (after white space); 0 for none yet.
        std::size_t break_index = 0;
        float break_x = 0;
        // Greedy filling: "aa bb cc" with glyphs 10 wide and a limit of 50 notes breaks at bytes 3
        // and 6. The first "c" would end at 70, so [0, 6) is emitted with a width of 50, its last
        // space not counted, and the next line starts at byte 6 with x 60. The last stop only
        // serves as the right edge of the glyph before it.
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const Stop glyph = stops[i];
            const float next_x = stops[i + 1].x;
            if (is_space(utf8::decode(paragraph, glyph.index).code_point)) {
                break_index = stops[i + 1].index;
                break_x = stops[i + 1].x;
                continue;
            }
            // After a line is emitted, `break_index` equals `line_start`, and no further break is
            // possible until another space is passed. That is what leaves an overlong word whole
            // instead of emitting empty lines before it.
            if (next_x - line_start_x > limit + kFitEpsilon && break_index > line_start) {
                line(make_line(layout, paragraph, start, stops, line_start, break_index));
                line_start = break_index;
                line_start_x = break_x;
            }
        }
        line(make_line(layout, paragraph, start, stops, line_start, paragraph.size()));
    }
}

}  // namespace

WrappedText wrap_text(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache) {
    WrappedText wrapped;
    for_each_line(request, text_system, cache, [&](TextLine line) {
        wrapped.width = std::max(wrapped.width, line.width);
        wrapped.lines.push_back(std::move(line));
    });
    return wrapped;
}

TextExtent measure_text(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache) {
    TextExtent extent;
    for_each_line(request, text_system, cache, [&](const TextLine& line) {
        extent.width = std::max(extent.width, line.width);
        ++extent.lines;
    });
    return extent;
}

float longest_word_width(std::span<const ShapedParagraph> paragraphs) {
    float longest = 0;
    for (const ShapedParagraph& paragraph : paragraphs) {
        // The word width is stored with the cached line, so nothing is shaped or scanned here; no
        // paragraphs give 0.
        longest = std::max(longest, paragraph.line->longest_word);
    }
    return longest;
}

}  // namespace ui
