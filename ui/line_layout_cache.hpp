#pragma once

// Shaped lines kept from one frame to the next: a line asked for again (same text, size and face
// runs) is not shaped again. Lines not asked for during a frame are dropped after it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text_system.hpp"

namespace ui {

class LineLayoutCache {
  public:
    // Starts a frame: what the last frame used stays available; what it did not is dropped.
    void begin_frame();
    std::shared_ptr<const LineLayout> layout_line(TextSystem& text_system, std::string_view text,
                                                  float font_size, std::span<const FontRun> runs);

  private:
    struct Key {
        std::string text;
        float font_size = 0;
        std::vector<FontRun> runs;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    using Map = std::unordered_map<Key, std::shared_ptr<const LineLayout>, KeyHash>;
    Map previous_;
    Map current_;
};

}  // namespace ui
