/*
 * Serves shaped lines from two maps, one for this frame and one for the last. A lookup tries the
 * current map, then moves a hit across from the previous one, and shapes the text only when both
 * miss. A new line gets its glyph stops and longest word before it is stored, and is shared as
 * const from then on.
 */
#include "ui/text/line_layout_cache.hpp"

#include <algorithm>
#include <functional>

#include "ui/core/utf8.hpp"

namespace ui {

std::size_t LineLayoutCache::KeyHash::hash(std::string_view text, float font_size,
                                           std::span<const FontRun> runs) {
    std::size_t h = std::hash<std::string_view>{}(text) ^ (std::hash<float>{}(font_size) << 1);
    for (const FontRun& run : runs) {
        // Multiplying by 31 makes the order of the runs count.
        h = h * 31 + run.len * 7 + run.font.value;
    }
    return h;
}

bool is_breaking_space(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

namespace {

std::shared_ptr<const CachedLine> make_cached_line(LineLayout layout, std::string_view text) {
    auto line = std::make_shared<CachedLine>();
    for (const ShapedRun& run : layout.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            if (line->stops.empty() || line->stops.back().index != glyph.index) {
                line->stops.push_back({glyph.index, glyph.position.x});
            }
        }
    }
    // Right-to-left runs can list their glyphs with falling byte indices.
    std::sort(line->stops.begin(), line->stops.end(),
              [](const GlyphStop& a, const GlyphStop& b) { return a.index < b.index; });
    line->stops.push_back({layout.len, layout.width});
    bool in_word = false;
    float word_start = 0;
    const auto& stops = line->stops;
    // Leaves out the end entry, whose index lies past the last character.
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const bool space = is_breaking_space(utf8::decode(text, stops[i].index).code_point);
        if (space) {
            if (in_word) {
                // With "ab cd" at 10 pixels a character, the space at x 20 closes a word 20 wide;
                // the end stop at 50 closes the second after the loop.
                line->longest_word = std::max(line->longest_word, stops[i].x - word_start);
            }
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            word_start = stops[i].x;
        }
    }
    if (in_word) {
        line->longest_word = std::max(line->longest_word, stops.back().x - word_start);
    }
    line->layout = std::move(layout);
    return line;
}

}  // namespace

void LineLayoutCache::begin_frame() {
    std::swap(previous_, current_);
    // After the swap this map holds the older frame's lines that were not asked for again, so
    // clearing it drops just those.
    current_.clear();
}

std::shared_ptr<const CachedLine> LineLayoutCache::layout_line(TextSystem& text_system, std::string_view text,
                                                               float font_size,
                                                               std::span<const FontRun> runs) {
    const KeyView view{text, font_size, runs, KeyHash::hash(text, font_size, runs)};
    if (const auto found = current_.find(view); found != current_.end()) {
        return found->second;
    }
    if (const auto kept = previous_.find(view); kept != previous_.end()) {
        auto node = previous_.extract(kept);
        // Copied out first, because the insert empties the node.
        auto line = node.mapped();
        current_.insert(std::move(node));
        return line;
    }
    auto line = make_cached_line(text_system.layout_line(text, font_size, runs), text);
    current_.emplace(Key{std::string(text), font_size, std::vector<FontRun>(runs.begin(), runs.end()), view.hash},
                     line);
    return line;
}

}  // namespace ui
