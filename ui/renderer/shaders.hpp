#pragma once

// GLSL 3.30 sources of the renderer's four programs, one per primitive kind. Every program draws
// instanced unit quads: the vertex shader places a corner of the instance's rectangle (layer
// coordinates, logical pixels) through the layer's world transform into device pixels; the
// fragment shader clips to the instance's content mask and writes premultiplied colour.

namespace ui::shaders {

extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kMonochromeVertex;
extern const char* const kMonochromeFragment;
extern const char* const kPolychromeVertex;
extern const char* const kPolychromeFragment;

}  // namespace ui::shaders
