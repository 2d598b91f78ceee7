/*
 * Holds the GLSL text of the four programs, joined at compile time from a shared prefix and a
 * stage's own body; the prefix comes first because it carries the `#version` line. Vertex ids 0 to
 * 3 become the corners (0,0), (1,0), (0,1), (1,1), the order of a triangle strip. The vertex stage
 * hands on the untransformed layer position, so clipping and distances are worked out in layer
 * units while only gl_Position goes through the transform, the scale and the y flip. Instance
 * values travel as flat varyings, whose names and types must match between the two stages, as
 * attribute locations must match the vertex setup.
 */
#include "ui/renderer/shaders.hpp"

namespace ui::shaders {

// Shared by every vertex shader: the layer's transform (a, b, c, d, tx, ty), the scale factor, the
// framebuffer's size in device pixels, and whether to snap sprite origins to whole device pixels.
#define UI_VERTEX_COMMON                                                                               \
    "#version 330 core\n"                                                                              \
    "uniform vec2 u_transform_ab; uniform vec2 u_transform_cd; uniform vec2 u_transform_t;\n"          \
    "uniform float u_scale; uniform vec2 u_viewport;\n"                                                \
    "vec2 unit_corner() { return vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)); }\n"           \
    "vec2 to_window(vec2 p) { return u_transform_ab * p.x + u_transform_cd * p.y + u_transform_t; }\n" \
    "vec4 to_clip(vec2 window) {\n"                                                                    \
    "    vec2 device = window * u_scale;\n"                                                            \
    "    vec2 ndc = device / u_viewport * 2.0 - 1.0;\n"                                                \
    "    return vec4(ndc.x, -ndc.y, 0.0, 1.0);\n"                                                      \
    "}\n"

// Shared by every fragment shader: content-mask clipping and rounded-box distances.
#define UI_FRAGMENT_COMMON                                                                           \
    "#version 330 core\n"                                                                            \
    "uniform float u_opacity;\n"                                                                     \
    "out vec4 out_color;\n"                                                                          \
    "bool outside(vec2 p, vec4 clip) {\n"                                                            \
    "    return p.x < clip.x || p.y < clip.y || p.x >= clip.x + clip.z || p.y >= clip.y + clip.w;\n" \
    "}\n"                                                                                            \
    "float corner_radius(vec2 p, vec4 radii) {\n"                                                    \
    "    if (p.x < 0.0) return p.y < 0.0 ? radii.x : radii.w;\n"                                     \
    "    return p.y < 0.0 ? radii.y : radii.z;\n"                                                    \
    "}\n"                                                                                            \
    "float box_distance(vec2 p, vec2 half_size, float radius) {\n"                                   \
    "    vec2 q = abs(p) - half_size + radius;\n"                                                    \
    "    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;\n"                           \
    "}\n"                                                                                            \
    "float coverage(float distance, float aa) { return clamp(0.5 - distance / aa, 0.0, 1.0); }\n"    \
    "vec4 premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }\n"

// --- Quads: background, per-edge border, per-corner radii -------------------------------------

const char* const kQuadVertex = UI_VERTEX_COMMON R"(
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_clip;
layout(location = 2) in vec4 a_background;
layout(location = 3) in vec4 a_border_color;
layout(location = 4) in vec4 a_border_widths;  // top, right, bottom, left
layout(location = 5) in vec4 a_radii;          // top-left, top-right, bottom-right, bottom-left
out vec2 v_position;
flat out vec4 v_bounds;
flat out vec4 v_clip;
flat out vec4 v_background;
flat out vec4 v_border_color;
flat out vec4 v_border_widths;
flat out vec4 v_radii;
void main() {
    v_position = a_bounds.xy + unit_corner() * a_bounds.zw;
    gl_Position = to_clip(to_window(v_position));
    v_bounds = a_bounds;
    v_clip = a_clip;
    v_background = a_background;
    v_border_color = a_border_color;
    v_border_widths = a_border_widths;
    v_radii = a_radii;
}
)";

// The distance is negative inside the box, and coverage turns it into a ramp that is 0.5 on the
// edge and about one pixel wide; the 1e-4 floor keeps the division by aa finite. With y pointing
// down, p.y < 0 picks the top radii. Take 2-wide borders, radius 8 and aa 1: a point 1 inside the
// left edge has outer -1 and inner +1, so outer coverage is 1, inside is 0 and it is all border.
// The inner radius there is 6. Borders that use up the box force inside to 0, as a zero-size inner
// box would still give 0.5 along its centre line.
const char* const kQuadFragment = UI_FRAGMENT_COMMON R"(
in vec2 v_position;
flat in vec4 v_bounds;
flat in vec4 v_clip;
flat in vec4 v_background;
flat in vec4 v_border_color;
flat in vec4 v_border_widths;
flat in vec4 v_radii;
void main() {
    if (outside(v_position, v_clip)) discard;
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = v_position - (v_bounds.xy + half_size);
    float radius = corner_radius(p, v_radii);
    float outer = box_distance(p, half_size, radius);
    float aa = max(fwidth(outer), 1e-4);
    float outer_coverage = coverage(outer, aa);
    vec4 color = premultiply(v_background) * outer_coverage;
    if (any(greaterThan(v_border_widths, vec4(0.0)))) {
        // The inner edge: the box less the borders, its radii less the adjacent widths.
        vec2 inner_min = v_bounds.xy + vec2(v_border_widths.w, v_border_widths.x);
        vec2 inner_max = v_bounds.xy + v_bounds.zw - vec2(v_border_widths.y, v_border_widths.z);
        vec2 inner_half = max((inner_max - inner_min) * 0.5, vec2(0.0));
        vec2 inner_p = v_position - (inner_min + inner_half);
        float horizontal = inner_p.x < 0.0 ? v_border_widths.w : v_border_widths.y;
        float vertical = inner_p.y < 0.0 ? v_border_widths.x : v_border_widths.z;
        float inner_radius = max(0.0, radius - max(horizontal, vertical));
        float inner = box_distance(inner_p, inner_half, inner_radius);
        float inside = (inner_half.x > 0.0 && inner_half.y > 0.0) ? coverage(inner, aa) : 0.0;
        float border = outer_coverage * (1.0 - inside);
        vec4 border_color = premultiply(v_border_color) * border;
        color = border_color + color * (1.0 - border_color.a);
    }
    out_color = color * u_opacity;
}
)";

// --- Shadows: a blurred rounded box, computed analytically ---------------------------------------

const char* const kShadowVertex = UI_VERTEX_COMMON R"(
layout(location = 0) in vec4 a_bounds;           // the shadow's own shape
layout(location = 1) in vec4 a_clip;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_radii;
layout(location = 4) in vec4 a_element_bounds;   // the box that casts it
layout(location = 5) in vec4 a_element_radii;
layout(location = 6) in vec4 a_params;           // blur radius, inset (0 or 1)
out vec2 v_position;
flat out vec4 v_bounds;
flat out vec4 v_clip;
flat out vec4 v_color;
flat out vec4 v_radii;
flat out vec4 v_element_bounds;
flat out vec4 v_element_radii;
flat out vec4 v_params;
void main() {
    // An outset shadow reaches three standard deviations past its shape; an inset one stays in the box.
    float margin = a_params.x * 1.5 + 1.0;
    vec4 area = a_params.y > 0.5 ? a_element_bounds
                                 : vec4(a_bounds.xy - margin, a_bounds.zw + 2.0 * margin);
    v_position = area.xy + unit_corner() * area.zw;
    gl_Position = to_clip(to_window(v_position));
    v_bounds = a_bounds;
    v_clip = a_clip;
    v_color = a_color;
    v_radii = a_radii;
    v_element_bounds = a_element_bounds;
    v_element_radii = a_element_radii;
    v_params = a_params;
}
)";

// Blurring is exact along x for a row and summed over four rows along y. With blur 8, sigma is 4;
// at the centre of a box 100 tall the range is -12 to 12, the step 6 and the samples -9, -3, 3 and
// 9, whose weights add up to about 0.999. Far above or below the box both ends clamp to one value,
// so the step and the result are 0. Rows through a rounded corner use a shorter half-width, and
// limiting the corner to the smaller half-size keeps that width from going negative. Blur under
// 0.25 takes the plain antialiased edge, since four samples suit only a real spread.
const char* const kShadowFragment = UI_FRAGMENT_COMMON R"(
in vec2 v_position;
flat in vec4 v_bounds;
flat in vec4 v_clip;
flat in vec4 v_color;
flat in vec4 v_radii;
flat in vec4 v_element_bounds;
flat in vec4 v_element_radii;
flat in vec4 v_params;

float gaussian(float x, float sigma) {
    return exp(-(x * x) / (2.0 * sigma * sigma)) / (2.50662827 * sigma);
}
vec2 erf(vec2 x) {
    vec2 s = sign(x);
    vec2 a = abs(x);
    x = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
    x *= x;
    return s - s / (x * x);
}
// The blurred box's coverage along one row, integrated in closed form.
float blur_along_x(float x, float y, float sigma, float corner, vec2 half_size) {
    float delta = min(half_size.y - corner - abs(y), 0.0);
    float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
    vec2 integral = 0.5 + 0.5 * erf((x + vec2(-curved, curved)) * (0.70710678 / sigma));
    return integral.y - integral.x;
}
// The shape's coverage blurred by a Gaussian of the blur radius / 2, sampled along y.
float blurred_box(vec2 p, vec2 half_size, float corner, float blur) {
    float sigma = max(blur * 0.5, 0.0001);
    if (blur < 0.25) {
        float d = box_distance(p, half_size, corner);
        return coverage(d, max(fwidth(d), 1e-4));
    }
    float low = p.y - half_size.y;
    float high = p.y + half_size.y;
    float start = clamp(-3.0 * sigma, low, high);
    float end = clamp(3.0 * sigma, low, high);
    float step = (end - start) / 4.0;
    float y = start + step * 0.5;
    float alpha = 0.0;
    for (int i = 0; i < 4; i++) {
        alpha += blur_along_x(p.x, p.y - y, sigma, corner, half_size) * gaussian(y, sigma) * step;
        y += step;
    }
    return alpha;
}
void main() {
    if (outside(v_position, v_clip)) discard;
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = v_position - (v_bounds.xy + half_size);
    float corner = min(corner_radius(p, v_radii), min(half_size.x, half_size.y));
    float shape = blurred_box(p, half_size, corner, v_params.x);
    // The casting box: an outset shadow shows only outside it, an inset one only inside.
    vec2 element_half = v_element_bounds.zw * 0.5;
    vec2 element_p = v_position - (v_element_bounds.xy + element_half);
    float element_d = box_distance(element_p, element_half, corner_radius(element_p, v_element_radii));
    float element = coverage(element_d, max(fwidth(element_d), 1e-4));
    float alpha = v_params.y > 0.5 ? element * (1.0 - shape) : shape * (1.0 - element);
    out_color = premultiply(v_color) * alpha * u_opacity;
}
)";

// --- Monochrome sprites: alpha masks from the atlas, tinted ----------------------------------------

const char* const kMonochromeVertex = UI_VERTEX_COMMON R"(
uniform bool u_snap;
uniform vec2 u_atlas_size;
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_clip;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_tile;  // the mask's rectangle in the atlas, in texels
out vec2 v_position;
out vec2 v_texel;
flat out vec4 v_clip;
flat out vec4 v_color;
void main() {
    vec2 corner = unit_corner();
    v_position = a_bounds.xy + corner * a_bounds.zw;
    vec2 window = to_window(v_position);
    if (u_snap) {
        // Masks are rasterised for whole device pixels: place them on whole device pixels.
        vec2 origin = floor(to_window(a_bounds.xy) * u_scale + 0.5);
        window = (origin + corner * a_tile.zw) / u_scale;
    }
    gl_Position = to_clip(window);
    v_texel = (a_tile.xy + corner * a_tile.zw) / u_atlas_size;
    v_clip = a_clip;
    v_color = a_color;
}
)";

const char* const kMonochromeFragment = UI_FRAGMENT_COMMON R"(
uniform sampler2D u_atlas;
in vec2 v_position;
in vec2 v_texel;
flat in vec4 v_clip;
flat in vec4 v_color;
void main() {
    if (outside(v_position, v_clip)) discard;
    float mask = texture(u_atlas, v_texel).r;
    out_color = premultiply(v_color) * mask * u_opacity;
}
)";

// --- Polychrome sprites: image frames with corner radii, opacity and grey --------------------------

const char* const kPolychromeVertex = UI_VERTEX_COMMON R"(
layout(location = 0) in vec4 a_bounds;
layout(location = 1) in vec4 a_clip;
layout(location = 2) in vec4 a_radii;
layout(location = 3) in vec4 a_params;  // opacity, grayscale (0 or 1)
out vec2 v_position;
out vec2 v_texel;
flat out vec4 v_bounds;
flat out vec4 v_clip;
flat out vec4 v_radii;
flat out vec4 v_params;
void main() {
    vec2 corner = unit_corner();
    v_position = a_bounds.xy + corner * a_bounds.zw;
    gl_Position = to_clip(to_window(v_position));
    v_texel = corner;
    v_bounds = a_bounds;
    v_clip = a_clip;
    v_radii = a_radii;
    v_params = a_params;
}
)";

// The corner doubles as the texture coordinate, so the whole image is stretched over the bounds.
// The bytes are stored blue first but read as RGBA, so the sampler's r holds blue, and `.bgra`
// puts red back in front. The grey weights add up to 1 and are applied to premultiplied colour:
// white stays white, opaque pure red becomes 0.2126 in each channel, and no channel rises above
// alpha. The rounded edge, the sprite's own opacity and the layer's opacity each multiply all four
// channels, so 0.5 in both opacities leaves a quarter of the image and the output is still
// premultiplied.
const char* const kPolychromeFragment = UI_FRAGMENT_COMMON R"(
uniform sampler2D u_image;  // premultiplied BGRA uploaded as RGBA: swizzled below
in vec2 v_position;
in vec2 v_texel;
flat in vec4 v_bounds;
flat in vec4 v_clip;
flat in vec4 v_radii;
flat in vec4 v_params;
void main() {
    if (outside(v_position, v_clip)) discard;
    vec4 color = texture(u_image, v_texel).bgra;
    if (v_params.y > 0.5) {
        float grey = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
        color.rgb = vec3(grey);
    }
    vec2 half_size = v_bounds.zw * 0.5;
    vec2 p = v_position - (v_bounds.xy + half_size);
    float d = box_distance(p, half_size, corner_radius(p, v_radii));
    out_color = color * coverage(d, max(fwidth(d), 1e-4)) * v_params.x * u_opacity;
}
)";

}  // namespace ui::shaders
