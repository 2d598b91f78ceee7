/*
 * Expands the property lists of style.hpp into the merging and emptiness code, so a property added
 * to a list is handled here without further edits.
 */
#include "ui/style/style.hpp"

namespace ui {

// The test asks whether the optional holds a value, not what the value is: a bool set to false or
// a float set to 0 still replaces.
#define UI_REFINE_OPTIONAL(type, name, initial) \
    if (other.name) {                           \
        name = other.name;                      \
    }
#define UI_REFINE_VALUE(type, name, initial) \
    if (refinement.name) {                   \
        name = *refinement.name;             \
    }
// Begins with && so that the expansions chain onto a first operand, true or text.is_empty().
#define UI_IS_UNSET(type, name, initial) &&!name.has_value()

void TextStyleRefinement::refine(const TextStyleRefinement& other) {
    UI_TEXT_STYLE_PROPERTIES(UI_REFINE_OPTIONAL)
}

bool TextStyleRefinement::is_empty() const {
    return true UI_TEXT_STYLE_PROPERTIES(UI_IS_UNSET);
}

void TextStyle::refine(const TextStyleRefinement& refinement) {
    UI_TEXT_STYLE_PROPERTIES(UI_REFINE_VALUE)
}

void StyleRefinement::refine(const StyleRefinement& other) {
    UI_STYLE_PROPERTIES(UI_REFINE_OPTIONAL)
    text.refine(other.text);
}

bool StyleRefinement::is_empty() const {
    return text.is_empty() UI_STYLE_PROPERTIES(UI_IS_UNSET);
}

void Style::refine(const StyleRefinement& refinement) {
    UI_STYLE_PROPERTIES(UI_REFINE_VALUE)
    text.refine(refinement.text);
}

#undef UI_REFINE_OPTIONAL
#undef UI_REFINE_VALUE
#undef UI_IS_UNSET

}  // namespace ui
