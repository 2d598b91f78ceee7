/*
 * Breaks text into lines straight from a request, shaping as it goes. For each stretch between
 * newlines, wrap_text slices the font runs to match, gets a layout from the cache and has stops_of
 * flatten its glyphs into byte and pen positions. Breaks are chosen from those stops, and
 * make_line cuts lines that share the one layout, while truncate has a shorter text shaped for its
 * line. longest_word_width makes the same walk and asks the cache for the same text, size and
 * runs.
 */
#include "ui/text_layout.hpp"

#include <algorithm>

#include "ui/utf8.hpp"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
constexpr float kEpsilon = 1e-3f;

bool is_space(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0x00A0;
}

// The runs that cover [start, end) of the text.
std::vector<FontRun> slice_runs(std::span<const FontRun> runs, std::size_t start, std::size_t end) {
    // `at` counts through the whole text, so the run lengths must include the newline bytes. Runs
    // of 3 and 5 bytes sliced to [2, 6) become runs of 1 and 3 bytes; runs that do not meet the
    // range are dropped.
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

// Glyph boundaries of a shaped paragraph: (byte offset, pen x), in order, ending with the width.
struct Stop {
    std::size_t index;
    float x;
};
// Neighbouring glyphs with the same byte index, such as a letter and its mark, become one stop
// with the first glyph's x. The closing stop holds the text length and full width, so the list is
// never empty and each glyph stop has a right edge after it. Two glyphs 10 wide for "ab" give (0,
// 0), (1, 10) and (2, 20).
std::vector<Stop> stops_of(const LineLayout& layout) {
    std::vector<Stop> stops;
    for (const ShapedRun& run : layout.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            if (stops.empty() || stops.back().index != glyph.index) {
                stops.push_back({glyph.index, glyph.position.x});
            }
        }
    }
    // The binary search in make_line needs byte order, while glyphs may come in another order, as
    // in right-to-left runs. The end stop is added after the sort so that it stays last.
    std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.index < b.index; });
    stops.push_back({layout.len, layout.width});
    return stops;
}

// The line [from, to) of a paragraph: its width without trailing white space.
TextLine make_line(std::shared_ptr<const LineLayout> layout, std::string_view paragraph, std::size_t base,
                   const std::vector<Stop>& stops, std::size_t from, std::size_t to) {
    const auto x_at = [&](std::size_t index) {
        const auto found = std::lower_bound(stops.begin(), stops.end(), index,
                                            [](const Stop& s, std::size_t i) { return s.index < i; });
        return found == stops.end() ? stops.back().x : found->x;
    };
    // Only the measured width loses the trailing spaces; `end` still takes them in, so the wrapped
    // lines of a paragraph leave no bytes uncovered. The steps go back by whole characters, since
    // a space such as U+3000 takes three bytes.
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
    line.layout = std::move(layout);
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
                                     ->width;
    std::size_t keep = 0;
    for (const Stop& stop : stops) {
        if (stop.x + ellipsis_width > width + kEpsilon) {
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
    cut_runs.push_back({kEllipsis.size(), keep > 0 && !cut_runs.empty() ? cut_runs.back().font : last_font});
    auto layout = cache.layout_line(text_system, cut, request.font_size, cut_runs);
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

WrappedText wrap_text(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache) {
    WrappedText wrapped;
    std::size_t start = 0;
    // A text that ends in a newline leaves `start` equal to the size, and `<=` lets that last
    // empty line through: "a\n" gives two lines, and empty text gives one.
    while (start <= request.text.size()) {
        std::size_t end = request.text.find('\n', start);
        if (end == std::string_view::npos) {
            end = request.text.size();
        }
        const std::string_view paragraph = request.text.substr(start, end - start);
        const std::vector<FontRun> runs = slice_runs(request.runs, start, end);
        auto layout = cache.layout_line(text_system, paragraph, request.font_size, runs);
        const std::vector<Stop> stops = stops_of(*layout);
        const bool soft_breaks = request.wrap && request.width;
        if (!soft_breaks) {
            TextLine line = make_line(layout, paragraph, start, stops, 0, paragraph.size());
            if (request.ellipsis && request.width && layout->width > *request.width + kEpsilon) {
                line = truncate(request, paragraph, start, runs, stops, *request.width, text_system, cache);
            }
            wrapped.lines.push_back(std::move(line));
        } else {
            const float limit = *request.width;
            std::size_t line_start = 0;
            float line_start_x = 0;
            // Where the next line may begin (after white space); 0 for none yet.
            std::size_t break_index = 0;
            float break_x = 0;
            for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
                const Stop glyph = stops[i];
                const float next_x = stops[i + 1].x;
                const bool space = is_space(utf8::decode(paragraph, glyph.index).code_point);
                // A space only notes a break and never triggers one, so spaces past the limit hang
                // at the end of the line instead of starting the next.
                if (space) {
                    break_index = stops[i + 1].index;
                    break_x = stops[i + 1].x;
                    continue;
                }
                // The line is cut at the last noted break, not at this glyph, so the part of the
                // word already passed moves to the new line. `line_start_x` moves along because
                // the stops stay measured from the paragraph's start.
                if (next_x - line_start_x > limit + kEpsilon && break_index > line_start) {
                    wrapped.lines.push_back(
                        make_line(layout, paragraph, start, stops, line_start, break_index));
                    line_start = break_index;
                    line_start_x = break_x;
                }
            }
            wrapped.lines.push_back(make_line(layout, paragraph, start, stops, line_start, paragraph.size()));
        }
        if (end == request.text.size()) {
            break;
        }
        start = end + 1;
    }
    for (const TextLine& line : wrapped.lines) {
        wrapped.width = std::max(wrapped.width, line.width);
    }
    return wrapped;
}

float longest_word_width(const WrapRequest& request, TextSystem& text_system, LineLayoutCache& cache) {
    float longest = 0;
    std::size_t start = 0;
    while (start <= request.text.size()) {
        std::size_t end = request.text.find('\n', start);
        if (end == std::string_view::npos) {
            end = request.text.size();
        }
        const std::string_view paragraph = request.text.substr(start, end - start);
        const std::vector<FontRun> runs = slice_runs(request.runs, start, end);
        const auto layout = cache.layout_line(text_system, paragraph, request.font_size, runs);
        const std::vector<Stop> stops = stops_of(*layout);
        // Optional instead of a plain 0, since a word may begin at pen position 0. It is declared
        // per paragraph, so a newline ends a word too.
        std::optional<float> word_start;
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const bool space = is_space(utf8::decode(paragraph, stops[i].index).code_point);
            if (space) {
                if (word_start) {
                    // For "ab cde" with glyphs 10 wide, the space at 20 closes a word of 20; the
                    // last word has no space after it, so the end stop at 60 closes it at 30.
                    longest = std::max(longest, stops[i].x - *word_start);
                }
                word_start.reset();
            } else if (!word_start) {
                word_start = stops[i].x;
            }
        }
        if (word_start) {
            longest = std::max(longest, stops.back().x - *word_start);
        }
        if (end == request.text.size()) {
            break;
        }
        start = end + 1;
    }
    return longest;
}

}  // namespace ui
