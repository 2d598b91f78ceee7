#pragma once

// Private to ui/svg: references within a document, resolved in its text before nanosvg reads it
// (nanosvg knows no <use>, and inherits only a gradient's stops, through xlink:href alone).
//   - <use href="#id" x y> becomes a group translated by x, y holding a copy of the element (its
//     own uses resolved in turn); a use of an element it lies within draws nothing;
//   - a gradient with href or xlink:href takes the attributes it lacks from the gradients it
//     refers to, and keeps the reference (as xlink:href) for their stops.

#include <expected>
#include <string>
#include <string_view>

namespace ui::svg_detail {

// How deep uses may nest, and how many copies one document may make in all.
inline constexpr int kMaxUseDepth = 8;
inline constexpr std::size_t kMaxUseCopies = 4096;
// The most text the copies may add.
inline constexpr std::size_t kMaxExpandedBytes = std::size_t{8} << 20;

// The text with its references resolved, or why it holds too many.
std::expected<std::string, std::string> resolve_svg_references(std::string_view text);

}  // namespace ui::svg_detail
