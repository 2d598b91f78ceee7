#pragma once

// Shaped lines kept from one frame to the next: a line asked for again (same text, size and face
// runs) is not shaped again. Lines not asked for during a frame are dropped after it.

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text/text_system.hpp"

namespace ui {

// Where a line's glyphs start: byte offset within the line's text and pen position.
struct GlyphStop {
    std::size_t index = 0;
    float x = 0;
};

// A shaped line with what wrapping needs of it, worked out once.
struct CachedLine {
    LineLayout layout;
    std::vector<GlyphStop> stops;  // in byte order, ending with (length, width)
    float longest_word = 0;        // the widest run of characters without white space
};

bool is_breaking_space(char32_t c);

class LineLayoutCache {
  public:
    // Starts a frame: what the last frame used stays available; what it did not is dropped.
    void begin_frame();
    std::shared_ptr<const CachedLine> layout_line(TextSystem& text_system, std::string_view text,
                                                  float font_size, std::span<const FontRun> runs);

  private:
    // Both carry their hash, made once a lookup: a line is looked for in two maps and moved between
    // them every frame, and hashing its text each time cost more than the rest of the lookup.
    struct Key {
        std::string text;
        float font_size = 0;
        std::vector<FontRun> runs;
        std::size_t hash = 0;
        bool operator==(const Key&) const = default;
    };
    // What a lookup compares with, without copying the text and runs.
    struct KeyView {
        std::string_view text;
        float font_size = 0;
        std::span<const FontRun> runs;
        std::size_t hash = 0;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const { return key.hash; }
        std::size_t operator()(const KeyView& key) const { return key.hash; }
        static std::size_t hash(std::string_view text, float font_size, std::span<const FontRun> runs);
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a == b; }
        bool operator()(const Key& a, const KeyView& b) const { return same(a, b); }
        bool operator()(const KeyView& a, const Key& b) const { return same(b, a); }
        static bool same(const Key& a, const KeyView& b) {
            return a.hash == b.hash && a.font_size == b.font_size && a.text == b.text &&
                   std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end());
        }
    };
    using Map = std::unordered_map<Key, std::shared_ptr<const CachedLine>, KeyHash, KeyEqual>;
    Map previous_;
    Map current_;
};

}  // namespace ui
