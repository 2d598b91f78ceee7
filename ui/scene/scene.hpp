#pragma once

// ui::Scene: what one frame of a window draws, as the renderer receives it.
//
// A scene is a flat list of primitives in paint order (later ones draw over earlier ones), kept in
// one vector per kind so that a renderer can draw runs of one kind as one instanced batch
// (`batches()`). Every primitive belongs to a layer and carries a clip rectangle:
//
//   coordinates  logical pixels of the primitive's layer. Layer 0 is the window itself (identity
//                transform, opacity 1); other layers are compositor layers of animated elements.
//                A layer's `transform` maps its coordinates into its parent's, `world` (already
//                composed) into the window's; `world_opacity` is its opacity times its parents'.
//                A renderer that draws without offscreen targets multiplies each primitive's alpha
//                by its layer's world opacity.
//   clip         pixels of a primitive outside its clip rectangle (in its layer's coordinates)
//                are not drawn; layers carry an optional clip of their own as well.
//   colours      HSLA, straight alpha (see color.hpp for the sRGB conversion).
//   scale        bounds are logical; multiply by `scale_factor` for device pixels.
//
// Primitive kinds:
//   Quad               a rounded rectangle: background, border widths per edge with one colour,
//                      radii per corner (the border is drawn inside the bounds)
//   Shadow             a box shadow: the shadow's own shape (bounds offset and spread already
//                      applied), blur, inset flag, and the box that casts it (an outset shadow
//                      shows outside that box, an inset one inside)
//   MonochromeSprite   an alpha mask tinted with one colour: a glyph of the text system or an SVG
//                      document rasterised at a pixel size
//   PolychromeSprite   a frame of a decoded image, with corner radii, opacity and a grey flag;
//                      or an SVG document in its own colours, rasterised at a pixel size

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/core/geometry.hpp"
#include "ui/core/transform.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/scene/svg_source.hpp"
#include "ui/text/font.hpp"

namespace ui {

using LayerIndex = std::uint32_t;

struct ContentMask {
    Bounds bounds;
    constexpr bool operator==(const ContentMask&) const = default;
};

struct SceneLayer {
    LayerIndex parent = 0;  // layer 0 is its own parent
    Transform2D transform;  // into the parent's coordinates
    float opacity = 1;
    std::optional<Bounds> clip;  // in the parent's coordinates
    Transform2D world;           // into the window's coordinates
    float world_opacity = 1;
};

struct Quad {
    LayerIndex layer = 0;
    Bounds bounds;
    ContentMask clip;
    Hsla background;
    Hsla border_color;
    Edges border_widths;
    Corners corner_radii;
};

struct Shadow {
    LayerIndex layer = 0;
    Bounds bounds;  // the shadow's shape: the casting box moved by the offset, grown by the spread
    Corners corner_radii;
    ContentMask clip;
    Hsla color;
    float blur_radius = 0;
    bool inset = false;
    Bounds element_bounds;  // the box that casts the shadow
    Corners element_corner_radii;
};

// A glyph as the text system rasterises it. The size is logical; the renderer rasterises at
// font_size × scale_factor device pixels, with the pen's fraction of a device pixel in
// `subpixel_x` quarters.
struct GlyphSpriteKey {
    FontId font;
    std::uint32_t glyph_id = 0;
    float font_size = 0;
    float scale_factor = 1;
    std::uint8_t subpixel_x = 0;
    bool operator==(const GlyphSpriteKey&) const = default;
};

// An SVG document rendered as an alpha mask of width_px × height_px device pixels.
struct SvgSpriteKey {
    std::shared_ptr<const SvgSource> svg;
    std::uint32_t width_px = 0;
    std::uint32_t height_px = 0;
    bool operator==(const SvgSpriteKey&) const = default;
};

struct MonochromeSprite {
    LayerIndex layer = 0;
    Bounds bounds;
    ContentMask clip;
    Hsla color;
    std::variant<GlyphSpriteKey, SvgSpriteKey> key;
};

struct PolychromeSprite {
    LayerIndex layer = 0;
    Bounds bounds;
    ContentMask clip;
    Corners corner_radii;
    std::shared_ptr<const RenderImage> image;
    std::uint32_t frame = 0;
    float opacity = 1;
    bool grayscale = false;
    SvgSpriteKey svg;  // a colour SVG, drawn instead of `image` when it names a document
};

enum class PrimitiveKind : std::uint8_t { Quad, Shadow, MonochromeSprite, PolychromeSprite };

// One entry of the paint order: the kind and the index into that kind's vector.
struct PrimitiveRef {
    PrimitiveKind kind = PrimitiveKind::Quad;
    std::uint32_t index = 0;
    constexpr bool operator==(const PrimitiveRef&) const = default;
};

// Consecutive primitives of one kind and one layer: `count` entries of the kind's vector from `first`.
struct PrimitiveBatch {
    PrimitiveKind kind = PrimitiveKind::Quad;
    LayerIndex layer = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    constexpr bool operator==(const PrimitiveBatch&) const = default;
};

class Scene {
  public:
    Scene();

    // Empties the scene; the root layer stays.
    void clear();

    // --- Building (the framework's paint stage) -----------------------------------------------------
    // A new layer under `parent`; its world transform and opacity are composed here.
    LayerIndex add_layer(LayerIndex parent, const Transform2D& transform, float opacity,
                         std::optional<Bounds> clip);
    void insert(const Quad& quad);
    void insert(const Shadow& shadow);
    void insert(MonochromeSprite sprite);
    void insert(PolychromeSprite sprite);

    // --- Moving layers (a frame in which only compositor layers moved) -------------------------------
    // A layer's own transform and opacity; `compose_layers` then brings every world up to date.
    void set_layer(LayerIndex layer, const Transform2D& transform, float opacity);
    void compose_layers();

    // --- Reading (renderers and tests) --------------------------------------------------------------
    float scale_factor() const { return scale_factor_; }
    void set_scale_factor(float scale) { scale_factor_ = scale; }
    const std::vector<SceneLayer>& layers() const { return layers_; }
    const std::vector<Quad>& quads() const { return quads_; }
    const std::vector<Shadow>& shadows() const { return shadows_; }
    const std::vector<MonochromeSprite>& monochrome_sprites() const { return monochrome_sprites_; }
    const std::vector<PolychromeSprite>& polychrome_sprites() const { return polychrome_sprites_; }
    const std::vector<PrimitiveRef>& paint_order() const { return paint_order_; }
    std::size_t primitive_count() const { return paint_order_.size(); }
    // Runs of one kind and one layer, in paint order.
    std::vector<PrimitiveBatch> batches() const;

  private:
    LayerIndex layer_of(PrimitiveRef ref) const;

    float scale_factor_ = 1;
    std::vector<SceneLayer> layers_;
    std::vector<Quad> quads_;
    std::vector<Shadow> shadows_;
    std::vector<MonochromeSprite> monochrome_sprites_;
    std::vector<PolychromeSprite> polychrome_sprites_;
    std::vector<PrimitiveRef> paint_order_;
};

}  // namespace ui
