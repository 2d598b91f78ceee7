#pragma once

// GlRenderer: draws a ui::Scene with OpenGL 3.3 core, in the context current on the calling thread.
//
//   quads      rounded rectangles by signed distance: per-corner radii, per-edge border widths
//   shadows    blurred rounded boxes computed analytically (a Gaussian integrated along rows),
//              outside the casting box or, inset, inside it
//   sprites    monochrome: glyphs (from a GlyphRasterizer) and SVG masks (rasterised here at the
//              asked pixel size) in one alpha atlas, tinted when drawn; polychrome: each image
//              frame in a texture of its own, with corner radii, opacity and grey
//   layers     each batch is drawn with its layer's world transform and opacity; layer clips are
//              applied as a scissor (their bounding box in device pixels)
//   output     premultiplied alpha throughout; sizes in device pixels are logical × scale factor,
//              so fractional scale factors place edges exactly and anti-alias by coverage
//   read-back  read_pixels gives the finished frame as premultiplied BGRA, rows top to bottom
//
// One renderer per GL context, used on its thread only. An image's textures, and masks too large
// for the atlas (each in a texture of its own), are freed once no frame has drawn them for a while,
// and an image's at once when its last owner has released it (or on release_image); everything
// goes when the renderer is destroyed (with its context current).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <unordered_map>

#include "ui/core/color.hpp"
#include "ui/renderer/gl_functions.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/scene/scene.hpp"
#include "ui/text/glyph_rasterizer.hpp"

namespace ui {

struct RenderStats {
    std::uint32_t draw_calls = 0;
    std::uint32_t instances = 0;
    std::uint32_t atlas_uploads = 0;
    std::uint32_t atlas_rebuilds = 0;   // the atlas made anew (larger, or clean) because it was full
    std::uint32_t texture_uploads = 0;  // image frames and large masks given a texture of their own
};

class GlRenderer {
  public:
    // Frames after which a texture that none of them drew is freed.
    static constexpr std::uint64_t kUnusedFramesKept = 120;

    // Loads the functions and builds the programs; an error names what is missing.
    static std::expected<std::unique_ptr<GlRenderer>, std::string> create(gl::GetProcAddress get_proc,
                                                                          GlyphRasterizer& glyphs);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the scene into the current framebuffer (device_width × device_height pixels), cleared
    // to `clear` first.
    void draw(const Scene& scene, std::uint32_t device_width, std::uint32_t device_height, Rgba clear);
    // The current framebuffer's pixels: premultiplied BGRA, rows top to bottom.
    ImageFrame read_pixels(std::uint32_t device_width, std::uint32_t device_height);
    // Drops the textures of an image (every frame of it).
    void release_image(std::uint64_t image_id);

    const RenderStats& last_stats() const { return stats_; }
    // Textures held now: image frames and colour SVGs, and masks in a texture of their own.
    std::size_t image_texture_count() const;
    std::size_t mask_texture_count() const;
    std::string renderer_name() const;

  private:
    struct State;
    explicit GlRenderer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    RenderStats stats_;
};

}  // namespace ui
