#pragma once

// The renderer's GL state, shared by gl_renderer.cpp (programs, drawing, read-back) and
// gl_sprites.cpp (the alpha atlas, mask and image textures and their lifetimes).
//
// Textures that come and go with the scene are freed once no frame has drawn them for
// kKeepFrames frames; an image's textures also go at the end of the first frame after its last
// owner released it. Frames count what was drawn, so an idle window frees nothing.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/renderer/atlas_allocator.hpp"
#include "ui/renderer/gl_functions.hpp"
#include "ui/renderer/gl_renderer.hpp"
#include "ui/svg/svg.hpp"

namespace ui {

namespace renderer_detail {

constexpr std::uint32_t kFirstAtlasSize = 1024;
constexpr std::uint32_t kLargestAtlasSize = 4096;
// A mask wider or taller than this gets a texture of its own: a few such masks would otherwise
// fill the atlas and have it rebuilt, and one too large for it would have it rebuilt every frame.
constexpr std::uint32_t kLargestAtlasMask = kFirstAtlasSize / 4;
constexpr std::uint64_t kKeepFrames = GlRenderer::kUnusedFramesKept;

struct Program {
    GLuint id = 0;
    GLuint vao = 0;
    GLuint buffer = 0;
    GLint transform_ab = -1;
    GLint transform_cd = -1;
    GLint transform_t = -1;
    GLint scale = -1;
    GLint viewport = -1;
    GLint opacity = -1;
    GLint snap = -1;
    GLint atlas_size = -1;
    GLint sampler = -1;
    int vec4_count = 0;  // attributes per instance, each a vec4
};

// An SVG document at a pixel size.
struct SvgMaskKey {
    std::uint64_t svg_id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    auto operator<=>(const SvgMaskKey&) const = default;
};

struct GlyphKeyLess {
    bool operator()(const GlyphSpriteKey& a, const GlyphSpriteKey& b) const {
        return std::tie(a.font.value, a.glyph_id, a.font_size, a.scale_factor, a.subpixel_x) <
               std::tie(b.font.value, b.glyph_id, b.font_size, b.scale_factor, b.subpixel_x);
    }
};

// A mask in a texture of its own. texture 0: refused (larger than the GPU takes), remembered so
// that it is not rasterised again every frame.
struct OwnMask {
    GLuint texture = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t last_drawn = 0;
};

// Where a monochrome sprite's mask is: a texture (the atlas or its own) and the rectangle in it.
struct MaskPlace {
    enum class Status : std::uint8_t { Placed, Nothing, AtlasFull };
    Status status = Status::Nothing;
    GLuint texture = 0;
    std::uint32_t texture_width = 0;
    std::uint32_t texture_height = 0;
    AtlasAllocator::Tile tile;
};

// The textures of one image, one per frame (0: not uploaded yet). `owner` notices the image's
// release; it is re-pointed at whichever holder of the id is drawn once the first one is gone.
struct ImageTextures {
    std::weak_ptr<const RenderImage> owner;
    std::vector<GLuint> frames;
    std::uint64_t last_drawn = 0;
};

struct ParsedSvg {
    std::optional<SvgDocument> document;  // none: the text does not parse
    std::uint64_t last_used = 0;
};

inline void push(std::vector<float>& out, Bounds b) {
    out.insert(out.end(), {b.origin.x, b.origin.y, b.size.width, b.size.height});
}
inline void push(std::vector<float>& out, Rgba c) {
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
}
inline void push(std::vector<float>& out, Edges e) {
    out.insert(out.end(), {e.top, e.right, e.bottom, e.left});
}
inline void push(std::vector<float>& out, Corners c) {
    out.insert(out.end(), {c.top_left, c.top_right, c.bottom_right, c.bottom_left});
}
inline void push(std::vector<float>& out, float a, float b, float c, float d) {
    out.insert(out.end(), {a, b, c, d});
}

}  // namespace renderer_detail

struct GlRenderer::State {
    using Program = renderer_detail::Program;

    gl::Functions f;
    GlyphRasterizer* glyphs = nullptr;
    Program quad;
    Program shadow;
    Program mono;
    Program poly;
    std::uint32_t max_texture_size = 0;
    std::uint64_t frame = 0;  // frames drawn, this one included

    GLuint atlas = 0;
    AtlasAllocator atlas_tiles{renderer_detail::kFirstAtlasSize};
    std::map<GlyphSpriteKey, std::optional<AtlasAllocator::Tile>, renderer_detail::GlyphKeyLess> glyph_tiles;
    std::map<renderer_detail::SvgMaskKey, std::optional<AtlasAllocator::Tile>> svg_tiles;
    std::map<std::uint64_t, renderer_detail::ParsedSvg> svg_documents;
    std::map<GlyphSpriteKey, renderer_detail::OwnMask, renderer_detail::GlyphKeyLess> own_glyphs;
    std::map<renderer_detail::SvgMaskKey, renderer_detail::OwnMask> own_svgs;

    std::map<std::uint64_t, renderer_detail::ImageTextures> images;
    // Colour SVGs, one texture per document and pixel size (0: the document did not render).
    std::map<renderer_detail::SvgMaskKey, renderer_detail::OwnMask> color_svgs;

    std::vector<float> instances;

    ~State();

    std::expected<GLuint, std::string> compile(GLenum kind, const char* source);
    std::expected<Program, std::string> build(const char* vertex, const char* fragment, int vec4_count);
    void flush(Program& program, RenderStats& stats);
    void make_atlas(std::uint32_t size);

    // --- gl_sprites.cpp ---
    std::optional<AtlasAllocator::Tile> upload_to_atlas(std::uint32_t width, std::uint32_t height,
                                                        const std::uint8_t* alpha, RenderStats& stats);
    GLuint upload_mask(std::uint32_t width, std::uint32_t height, const std::uint8_t* alpha,
                       RenderStats& stats);
    renderer_detail::MaskPlace glyph_place(const GlyphSpriteKey& key, RenderStats& stats);
    renderer_detail::MaskPlace svg_place(const SvgSpriteKey& key, RenderStats& stats);
    const std::optional<SvgDocument>& svg_document(const SvgSource& source);
    void monochrome(const Scene& scene, const PrimitiveBatch& batch, bool snap, RenderStats& stats);
    GLuint image_texture(const std::shared_ptr<const RenderImage>& image, std::uint32_t frame,
                         RenderStats& stats);
    GLuint color_svg_texture(const SvgSpriteKey& key, RenderStats& stats);
    void polychrome(const Scene& scene, const PrimitiveBatch& batch, RenderStats& stats);
    // Frees what the frames have stopped drawing; called after each frame.
    void sweep();
    void delete_image(renderer_detail::ImageTextures& textures);
};

}  // namespace ui
