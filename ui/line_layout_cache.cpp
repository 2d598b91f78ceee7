/*
 * Looks a line up in this frame's map, then in the last frame's, and shapes it only when both lack
 * it; begin_frame() has to run between frames, as nothing else drops lines.
 */
#include "ui/line_layout_cache.hpp"

#include <functional>

namespace ui {

std::size_t LineLayoutCache::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>{}(key.text) ^ (std::hash<float>{}(key.font_size) << 1);
    for (const FontRun& run : key.runs) {
        h = h * 31 + run.len * 7 + run.font.value;
    }
    return h;
}

void LineLayoutCache::begin_frame() {
    std::swap(previous_, current_);
    // After the swap this is the older map, holding only lines the last frame did not ask for.
    current_.clear();
}

std::shared_ptr<const LineLayout> LineLayoutCache::layout_line(TextSystem& text_system, std::string_view text,
                                                               float font_size,
                                                               std::span<const FontRun> runs) {
    Key key{std::string(text), font_size, std::vector<FontRun>(runs.begin(), runs.end())};
    if (const auto found = current_.find(key); found != current_.end()) {
        return found->second;
    }
    if (auto node = previous_.extract(key); !node.empty()) {
        // Copied first, since the node is empty once it has been moved.
        auto line = node.mapped();
        current_.insert(std::move(node));
        return line;
    }
    auto line = std::make_shared<const LineLayout>(text_system.layout_line(text, font_size, runs));
    current_.emplace(std::move(key), line);
    return line;
}

}  // namespace ui
