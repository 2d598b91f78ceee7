/*
 * Paints a scene with OpenGL: create() loads the functions, builds a program per kind of primitive
 * and makes the atlas, then draw() walks the scene's batches in order. Quads and shadows become
 * groups of four floats in the shared instances vector, which flush() uploads and draws as
 * instanced rectangles. In layers that are only moved, their edges are first rounded to whole
 * device pixels, so that thin lines stay sharp. The State owns the GL objects, so its destruction,
 * like drawing, needs the GL context current.
 */
#include "ui/renderer/gl_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ui/renderer/gl_renderer_state.hpp"
#include "ui/renderer/shaders.hpp"

namespace ui {

using namespace renderer_detail;

// ============================================================================================
// [SECTION] State: programs, instance buffers, the alpha atlas
// ============================================================================================

GlRenderer::State::~State() {
    // create() empties the function table when loading fails, so null here means that nothing was
    // made and nothing can be called. When a program fails to build, the table is complete and the
    // cleanup below runs.
    if (f.DeleteProgram == nullptr) {
        return;
    }
    for (Program* program : {&quad, &shadow, &mono, &poly}) {
        f.DeleteProgram(program->id);
        f.DeleteBuffers(1, &program->buffer);
        f.DeleteVertexArrays(1, &program->vao);
    }
    f.DeleteTextures(1, &atlas);
    for (auto& [id, textures] : images) {
        delete_image(textures);
    }
    for (auto& [key, mask] : own_glyphs) {
        f.DeleteTextures(1, &mask.texture);
    }
    for (auto& [key, mask] : own_svgs) {
        f.DeleteTextures(1, &mask.texture);
    }
    for (auto& [key, picture] : color_svgs) {
        f.DeleteTextures(1, &picture.texture);
    }
}

// On success the caller owns the shader and must delete it; on failure it is deleted here and the
// error carries the driver's log, cut to the buffer's size.
std::expected<GLuint, std::string> GlRenderer::State::compile(GLenum kind, const char* source) {
    const GLuint shader = f.CreateShader(kind);
    f.ShaderSource(shader, 1, &source, nullptr);
    f.CompileShader(shader);
    GLint ok = 0;
    f.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        f.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        f.DeleteShader(shader);
        return std::unexpected(std::string("a shader does not compile: ") + log);
    }
    return shader;
}

// Links the two shaders and records the layout of one instance: vec4_count attributes of four
// floats, at locations 0 upwards. The shader's inputs and the order of the pushes in draw() must
// agree with it.
std::expected<Program, std::string> GlRenderer::State::build(const char* vertex, const char* fragment,
                                                             int vec4_count) {
    auto vs = compile(GL_VERTEX_SHADER, vertex);
    if (!vs) {
        return std::unexpected(vs.error());
    }
    auto fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        f.DeleteShader(*vs);
        return std::unexpected(fs.error());
    }
    Program program;
    program.id = f.CreateProgram();
    f.AttachShader(program.id, *vs);
    f.AttachShader(program.id, *fs);
    f.LinkProgram(program.id);
    // GL keeps an attached shader until its program is deleted, so both can be given up here,
    // whether or not the link succeeded.
    f.DeleteShader(*vs);
    f.DeleteShader(*fs);
    GLint ok = 0;
    f.GetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        f.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
        f.DeleteProgram(program.id);
        return std::unexpected(std::string("a program does not link: ") + log);
    }
    program.transform_ab = f.GetUniformLocation(program.id, "u_transform_ab");
    program.transform_cd = f.GetUniformLocation(program.id, "u_transform_cd");
    program.transform_t = f.GetUniformLocation(program.id, "u_transform_t");
    program.scale = f.GetUniformLocation(program.id, "u_scale");
    program.viewport = f.GetUniformLocation(program.id, "u_viewport");
    program.opacity = f.GetUniformLocation(program.id, "u_opacity");
    program.snap = f.GetUniformLocation(program.id, "u_snap");
    program.atlas_size = f.GetUniformLocation(program.id, "u_atlas_size");
    program.sampler = f.GetUniformLocation(program.id, "u_atlas");
    // An unknown uniform has location -1, so a program without u_atlas is asked for u_image; with
    // neither it stays -1, which GL's uniform calls ignore.
    if (program.sampler < 0) {
        program.sampler = f.GetUniformLocation(program.id, "u_image");
    }
    program.vec4_count = vec4_count;
    f.GenVertexArrays(1, &program.vao);
    f.GenBuffers(1, &program.buffer);
    f.BindVertexArray(program.vao);
    f.BindBuffer(GL_ARRAY_BUFFER, program.buffer);
    // In bytes: 6 vec4s give a stride of 6 * 4 * 4 = 96, and attribute 2 starts at byte 2 * 16 =
    // 32.
    const auto stride = static_cast<GLsizei>(vec4_count * 4 * sizeof(float));
    for (int i = 0; i < vec4_count; ++i) {
        f.EnableVertexAttribArray(static_cast<GLuint>(i));
        f.VertexAttribPointer(static_cast<GLuint>(i), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i) * 16));
        // Moves on once per instance, not per vertex, so the four corners of a rectangle read the
        // same values.
        f.VertexAttribDivisor(static_cast<GLuint>(i), 1);
    }
    f.BindVertexArray(0);
    return program;
}

// Draws what instances holds and then empties it. The program must be current and its vertex array
// bound, as use() in draw() leaves them; only the buffer is bound here.
void GlRenderer::State::flush(Program& program, RenderStats& stats) {
    // For a quad, with 6 vec4s, 48 floats make 48 / (6 * 4) = 2 instances.
    const auto count =
        static_cast<GLsizei>(instances.size() / (static_cast<std::size_t>(program.vec4_count) * 4));
    if (count == 0) {
        return;
    }
    f.BindBuffer(GL_ARRAY_BUFFER, program.buffer);
    f.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                 GL_STREAM_DRAW);
    f.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    ++stats.draw_calls;
    stats.instances += static_cast<std::uint32_t>(count);
    instances.clear();
}

// Replaces the atlas by an empty one. The tile maps are cleared with it, because the places they
// hold belong to the old texture.
void GlRenderer::State::make_atlas(std::uint32_t size) {
    if (atlas != 0) {
        f.DeleteTextures(1, &atlas);
    }
    atlas_tiles = AtlasAllocator(size);
    glyph_tiles.clear();
    svg_tiles.clear();
    f.GenTextures(1, &atlas);
    f.BindTexture(GL_TEXTURE_2D, atlas);
    // Texels are one byte each; GL's default row alignment of 4 would misread rows whose width is
    // not a multiple of 4.
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t> zeros(std::size_t{size} * size, 0);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(size), static_cast<GLsizei>(size), 0, GL_RED,
                 GL_UNSIGNED_BYTE, zeros.data());
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// ============================================================================================
// [SECTION] Creation
// ============================================================================================

GlRenderer::GlRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
GlRenderer::~GlRenderer() = default;

// Needs a current GL context. The rasterizer is kept by pointer, so it must outlive the renderer.
// On failure the State is destroyed on return and frees the programs already stored in it.
std::expected<std::unique_ptr<GlRenderer>, std::string> GlRenderer::create(gl::GetProcAddress get_proc,
                                                                           GlyphRasterizer& glyphs) {
    auto state = std::make_unique<State>();
    const char* missing = nullptr;
    if (!gl::load(state->f, get_proc, &missing)) {
        // Some pointers may already be set; the reset makes the destructor leave early instead of
        // calling one that is null.
        state->f = {};
        return std::unexpected(std::string("OpenGL 3.3 function ") + missing + " is missing");
    }
    state->glyphs = &glyphs;
    struct Build {
        Program* program;
        const char* vertex;
        const char* fragment;
        int vec4_count;
    };
    // The last number is the vec4s per instance and must equal the groups draw() pushes: 6 for a
    // quad, 7 for a shadow.
    const Build builds[] = {
        {&state->quad, shaders::kQuadVertex, shaders::kQuadFragment, 6},
        {&state->shadow, shaders::kShadowVertex, shaders::kShadowFragment, 7},
        {&state->mono, shaders::kMonochromeVertex, shaders::kMonochromeFragment, 4},
        {&state->poly, shaders::kPolychromeVertex, shaders::kPolychromeFragment, 4},
    };
    for (const Build& b : builds) {
        auto program = state->build(b.vertex, b.fragment, b.vec4_count);
        if (!program) {
            return std::unexpected(program.error());
        }
        *b.program = *program;
    }
    GLint max_texture_size = 0;
    state->f.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    state->max_texture_size = static_cast<std::uint32_t>(std::max(max_texture_size, 0));
    state->make_atlas(kFirstAtlasSize);
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(state)));
}

std::string GlRenderer::renderer_name() const {
    const auto* name = state_->f.GetString(GL_RENDERER);
    const auto* version = state_->f.GetString(GL_VERSION);
    return std::string(name != nullptr ? reinterpret_cast<const char*>(name) : "?") + ", OpenGL " +
           (version != nullptr ? reinterpret_cast<const char*>(version) : "?");
}

// ============================================================================================
// [SECTION] Drawing
// ============================================================================================

namespace {

// The scissor rectangle of a layer, in device pixels (x, y from the top, width, height): the
// bounding box of every ancestor's clip; none when no layer on the way clips.
std::optional<Bounds> layer_scissor(const Scene& scene, LayerIndex index) {
    // Walks from the layer up to the root, layer 0, whose own clip is not looked at. The box is
    // still in logical pixels; draw() multiplies it by the scale.
    std::optional<Bounds> result;
    const auto& layers = scene.layers();
    while (index != 0 && index < layers.size()) {
        const SceneLayer& layer = layers[index];
        if (layer.clip) {
            // A layer's clip is given in its parent's coordinates, so the parent's transform
            // places it.
            const Transform2D& parent_world = layers[layer.parent].world;
            const Bounds c = *layer.clip;
            const Point corners[4] = {parent_world.apply(c.origin), parent_world.apply({c.right(), c.top()}),
                                      parent_world.apply({c.left(), c.bottom()}),
                                      parent_world.apply({c.right(), c.bottom()})};
            // A rotated clip is no longer upright, so the box around its corners is used; it may
            // let through more than the clip itself.
            float l = corners[0].x, t = corners[0].y, r = corners[0].x, b = corners[0].y;
            for (const Point& p : corners) {
                l = std::min(l, p.x);
                t = std::min(t, p.y);
                r = std::max(r, p.x);
                b = std::max(b, p.y);
            }
            const Bounds box = Bounds::from_corners({l, t}, {r, b});
            result = result ? result->intersect(box) : box;
        }
        index = layer.parent;
    }
    return result;
}

bool is_translation(const Transform2D& t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1;
}

// Whole device pixels, at least one, for a hairline's or a border's width (as wide at every place).
float device_width(float logical, float scale) {
    // At scale 1.5 a width of 1 gives floor(1.51) = 1 device pixel, or 0.67 logical; a width of 2
    // gives 3 pixels. The 0.01 keeps a product such as 2.9999 from dropping to 2. Zero stays zero,
    // so an absent border does not appear.
    return logical > 0 ? std::max(1.0f, std::floor(logical * scale + 0.01f)) / scale : logical;
}

// A box's edges on the nearest whole device pixels, where its layer only moves it.
Bounds snapped_box(const Bounds& box, const Transform2D& world, float scale) {
    // Rounds where the edge lands on screen, then takes the shift off again, because the layer's
    // transform still adds it. At scale 2 with shift 0.5, an edge at 10.3 lands at 21.6, rounds to
    // 22 and comes back as 22 / 2 - 0.5 = 10.5.
    const auto edge = [&](float at, float shift) { return std::round((at + shift) * scale) / scale - shift; };
    return Bounds::from_corners({edge(box.left(), world.tx), edge(box.top(), world.ty)},
                                {edge(box.right(), world.tx), edge(box.bottom(), world.ty)});
}

// A hard shadow (no blur: a ring, an outline) as crisp as a border: its element's box on whole
// device pixels and the shadow's box that many whole pixels (at least one) inside or outside it,
// so that a ring is as wide wherever it lies.
std::pair<Bounds, Bounds> snapped_hard_shadow(const Shadow& sh, const Transform2D& world, float scale) {
    const Bounds element = snapped_box(sh.element_bounds, world, scale);
    // Keeps the sign: at the left, a negative offset lies outside the element and a positive one
    // inside. A ring 1 wide at scale 1.5 has the offset -1, which becomes -0.67, one device pixel.
    const auto step = [&](float d) { return d >= 0 ? device_width(d, scale) : -device_width(-d, scale); };
    const Bounds shadow =
        Bounds::from_corners({element.left() + step(sh.bounds.left() - sh.element_bounds.left()),
                              element.top() + step(sh.bounds.top() - sh.element_bounds.top())},
                             {element.right() - step(sh.element_bounds.right() - sh.bounds.right()),
                              element.bottom() - step(sh.element_bounds.bottom() - sh.bounds.bottom())});
    return {shadow, element};
}

// A quad's edges and border widths on whole device pixels, where its layer only moves it: a 1 px
// line at a half pixel (a centred panel's edge) would spread over two rows at half strength.
// Edges round to the nearest pixel, so that boxes that touch still do; a quad thinner than two
// device pixels keeps one width wherever it lies.
std::pair<Bounds, Edges> snapped_quad(const Quad& q, const Transform2D& world, float scale) {
    const auto edge = [&](float at, float shift) { return std::round((at + shift) * scale) / scale - shift; };
    const auto span = [&](float from, float length, float shift) {
        const float start = edge(from, shift);
        const float end =
            length * scale < 2 ? start + device_width(length, scale) : edge(from + length, shift);
        return std::pair{start, end};
    };
    const auto [left, right] = span(q.bounds.left(), q.bounds.size.width, world.tx);
    const auto [top, bottom] = span(q.bounds.top(), q.bounds.size.height, world.ty);
    const auto width = [&](float w) { return device_width(w, scale); };
    return {Bounds::from_corners({left, top}, {right, bottom}),
            Edges{width(q.border_widths.top), width(q.border_widths.right), width(q.border_widths.bottom),
                  width(q.border_widths.left)}};
}

}  // namespace

// Paints into the default framebuffer, batch after batch and without a depth test, so later
// batches cover earlier ones. In this method device_width is the parameter, which hides the helper
// function of that name.
void GlRenderer::draw(const Scene& scene, std::uint32_t device_width, std::uint32_t device_height,
                      Rgba clear) {
    State& s = *state_;
    gl::Functions& f = s.f;
    stats_ = {};
    ++s.frame;
    f.BindFramebuffer(GL_FRAMEBUFFER, 0);
    f.Viewport(0, 0, static_cast<GLsizei>(device_width), static_cast<GLsizei>(device_height));
    // Clear obeys the scissor test, so a rectangle left from before would clear only part of the
    // window.
    f.Disable(GL_SCISSOR_TEST);
    // The blend function below expects premultiplied colours, so the clear colour is multiplied
    // too: red 1 at alpha 0.5 is written as 0.5.
    f.ClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
    f.Clear(GL_COLOR_BUFFER_BIT);
    f.Enable(GL_BLEND);
    f.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f.Disable(GL_DEPTH_TEST);
    f.Disable(GL_CULL_FACE);

    const float scale = scene.scale_factor();
    const auto& layers = scene.layers();

    // Uniforms go to the current program, so UseProgram comes first; the vertex array stays bound
    // for the draw call.
    auto use = [&](Program& program, const SceneLayer& layer) {
        f.UseProgram(program.id);
        f.Uniform2f(program.transform_ab, layer.world.a, layer.world.b);
        f.Uniform2f(program.transform_cd, layer.world.c, layer.world.d);
        f.Uniform2f(program.transform_t, layer.world.tx, layer.world.ty);
        f.Uniform1f(program.scale, scale);
        f.Uniform2f(program.viewport, static_cast<float>(device_width), static_cast<float>(device_height));
        f.Uniform1f(program.opacity, layer.world_opacity);
        f.BindVertexArray(program.vao);
    };

    for (const PrimitiveBatch& batch : scene.batches()) {
        const SceneLayer& layer = layers[batch.layer];
        if (layer.world_opacity <= 0) {
            continue;
        }
        if (auto scissor = layer_scissor(scene, batch.layer)) {
            // Rounded outwards, so that pixels the clip covers only in part are kept.
            const float x = std::floor(scissor->left() * scale);
            const float y = std::floor(scissor->top() * scale);
            const float r = std::ceil(scissor->right() * scale);
            const float b = std::ceil(scissor->bottom() * scale);
            f.Enable(GL_SCISSOR_TEST);
            // GL counts y from the bottom. In a window 600 high at scale 1.5, a clip from 10 to 21
            // becomes 15 to 32, so y is 600 - 32 = 568 and the height 17. GL rejects negative
            // sizes, hence the lower limit of 0.
            f.Scissor(static_cast<GLint>(x), static_cast<GLint>(static_cast<float>(device_height) - b),
                      static_cast<GLsizei>(std::max(0.0f, r - x)),
                      static_cast<GLsizei>(std::max(0.0f, b - y)));
        } else {
            f.Disable(GL_SCISSOR_TEST);
        }
        s.instances.clear();
        switch (batch.kind) {
            case PrimitiveKind::Quad: {
                use(s.quad, layer);
                // Under a scale or rotation, edges rounded in the layer's coordinates would not
                // land on whole pixels, so such boxes pass unchanged.
                const bool snap = is_translation(layer.world);
                for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
                    const Quad& q = scene.quads()[i];
                    const auto [bounds, borders] =
                        snap ? snapped_quad(q, layer.world, scale) : std::pair{q.bounds, q.border_widths};
                    push(s.instances, bounds);
                    push(s.instances, q.clip.bounds);
                    push(s.instances, to_rgba(q.background));
                    push(s.instances, to_rgba(q.border_color));
                    push(s.instances, borders);
                    // Clamped to the snapped size, which can be smaller than the quad's own.
                    push(s.instances, q.corner_radii.clamped_to(bounds.size));
                }
                s.flush(s.quad, stats_);
                break;
            }
            case PrimitiveKind::Shadow: {
                use(s.shadow, layer);
                const bool snap = is_translation(layer.world);
                for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
                    const Shadow& sh = scene.shadows()[i];
                    // An unblurred shadow is a hard edge (a ring, an outline): crisp like a border.
                    const auto [bounds, element] = snap && sh.blur_radius <= 0
                                                       ? snapped_hard_shadow(sh, layer.world, scale)
                                                       : std::pair{sh.bounds, sh.element_bounds};
                    push(s.instances, bounds);
                    push(s.instances, sh.clip.bounds);
                    push(s.instances, to_rgba(sh.color));
                    push(s.instances, sh.corner_radii.clamped_to(bounds.size));
                    push(s.instances, element);
                    push(s.instances, sh.element_corner_radii.clamped_to(sh.element_bounds.size));
                    // The seventh group: the blur, the inset flag as 1 or 0, and two fillers to
                    // complete the vec4.
                    push(s.instances, std::max(0.0f, sh.blur_radius), sh.inset ? 1.0f : 0.0f, 0, 0);
                }
                s.flush(s.shadow, stats_);
                break;
            }
            case PrimitiveKind::MonochromeSprite:
                use(s.mono, layer);
                s.monochrome(scene, batch, is_translation(layer.world), stats_);
                break;
            case PrimitiveKind::PolychromeSprite:
                use(s.poly, layer);
                s.polychrome(scene, batch, stats_);
                break;
        }
    }
    f.Disable(GL_SCISSOR_TEST);
    f.BindVertexArray(0);
    s.sweep();
}

// ============================================================================================
// [SECTION] Read-back and release
// ============================================================================================

ImageFrame GlRenderer::read_pixels(std::uint32_t device_width, std::uint32_t device_height) {
    // Returns the rows from the top as BGRA, with colour and alpha as the framebuffer holds them.
    // Call it before the buffers are swapped, since a swap can leave the back buffer undefined.
    gl::Functions& f = state_->f;
    f.Finish();
    ImageFrame frame{device_width,
                     device_height,
                     std::vector<std::uint8_t>(std::size_t{device_width} * device_height * 4),
                     {}};
    std::vector<std::uint8_t> rgba(frame.bgra.size());
    f.PixelStorei(GL_PACK_ALIGNMENT, 1);
    f.ReadPixels(0, 0, static_cast<GLsizei>(device_width), static_cast<GLsizei>(device_height), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    const std::size_t row = std::size_t{device_width} * 4;
    for (std::uint32_t y = 0; y < device_height; ++y) {
        // With 3 rows, output row 0 takes GL's row 2.
        const std::uint8_t* in = rgba.data() + (device_height - 1 - y) * row;  // GL rows start at the bottom
        std::uint8_t* out = frame.bgra.data() + y * row;
        for (std::size_t x = 0; x < row; x += 4) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
            out[x + 3] = in[x + 3];
        }
    }
    return frame;
}

void GlRenderer::release_image(std::uint64_t image_id) {
    auto& images = state_->images;
    // An id without an entry is ignored, so a second release does nothing. The textures go before
    // the entry, which holds what is needed to delete them.
    if (auto it = images.find(image_id); it != images.end()) {
        state_->delete_image(it->second);
        images.erase(it);
    }
}

}  // namespace ui
