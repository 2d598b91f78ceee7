/*
 * Fills the table in row order and stops at the first function the loader lacks, leaving the later
 * pointers untouched, so a failed table must not be used.
 */
#include "ui/renderer/gl_functions.hpp"

namespace ui::gl {

bool load(Functions& functions, GetProcAddress get_proc, const char** missing) {
#define UI_GL_LOAD(type, name)                                     \
    functions.name = reinterpret_cast<type>(get_proc("gl" #name)); \
    if (functions.name == nullptr) {                               \
        *missing = "gl" #name;                                     \
        return false;                                              \
    }
    UI_GL_FUNCTIONS(UI_GL_LOAD)
#undef UI_GL_LOAD
    return true;
}

}  // namespace ui::gl
