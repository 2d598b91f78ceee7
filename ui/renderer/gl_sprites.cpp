// Sprites: glyphs and SVG masks from the alpha atlas (or, when large, a texture of their own),
// image frames and colour SVGs from textures of their own; and freeing what the frames stopped
// drawing.

#include <algorithm>
#include <variant>

#include "ui/renderer/gl_renderer_state.hpp"

namespace ui {

using namespace renderer_detail;

namespace {

// Acts on whichever texture is bound to GL_TEXTURE_2D, so it is called right after the bind; mask,
// image and colour SVG uploads share it. The filters must be set: GL's default minifying filter
// expects mipmaps, and a texture with level 0 alone would count as incomplete. Clamping keeps
// linear sampling at a border from mixing in texels of the opposite edge.
void set_mask_filtering(gl::Functions& f) {
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// One long side is enough: with the limit at 1024 / 4 = 256, a 256×256 mask still goes to the
// atlas, while 257×10 gets a texture of its own.
bool too_large_for_atlas(std::uint32_t width, std::uint32_t height) {
    return width > kLargestAtlasMask || height > kLargestAtlasMask;
}

MaskPlace atlas_place(GLuint atlas, std::uint32_t atlas_size, const AtlasAllocator::Tile& tile) {
    return MaskPlace{MaskPlace::Status::Placed, atlas, atlas_size, atlas_size, tile};
}

// Marks the mask as wanted in this frame, a refused one too, so that sweep() keeps the refusal for
// as long as something asks for it. A refused mask comes back as Nothing; otherwise the tile is
// the whole texture, starting at 0, 0.
MaskPlace own_place(OwnMask& mask, std::uint64_t frame) {
    mask.last_drawn = frame;
    if (mask.texture == 0) {
        return {};
    }
    return MaskPlace{
        MaskPlace::Status::Placed, mask.texture, mask.width, mask.height, {0, 0, mask.width, mask.height}};
}

}  // namespace

// ============================================================================================
// [SECTION] Masks: the atlas, and textures of their own
// ============================================================================================

std::optional<AtlasAllocator::Tile> GlRenderer::State::upload_to_atlas(std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       const std::uint8_t* alpha,
                                                                       RenderStats& stats) {
    // A full atlas is reported before any GL call, so the texture binding and the counters are
    // unchanged when the caller gets nullopt.
    auto tile = atlas_tiles.allocate(width, height);
    if (!tile) {
        return std::nullopt;
    }
    f.BindTexture(GL_TEXTURE_2D, atlas);
    // Rows of one-byte alpha are packed without padding. Under GL's default alignment of 4, a mask
    // 5 wide would be read with 8 bytes a row, skewing the picture and running past the end of the
    // buffer.
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.TexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(tile->x), static_cast<GLint>(tile->y),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RED, GL_UNSIGNED_BYTE,
                    alpha);
    ++stats.atlas_uploads;
    return tile;
}

// A texture of the mask's own, left bound; 0 when the GPU takes no texture that large.
GLuint GlRenderer::State::upload_mask(std::uint32_t width, std::uint32_t height, const std::uint8_t* alpha,
                                      RenderStats& stats) {
    // Tested before a texture name is generated, so a refusal leaves nothing to delete and the 0
    // can be stored as the remembered answer.
    if (width == 0 || height == 0 || width > max_texture_size || height > max_texture_size) {
        return 0;
    }
    GLuint texture = 0;
    f.GenTextures(1, &texture);
    f.BindTexture(GL_TEXTURE_2D, texture);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RED, GL_UNSIGNED_BYTE, alpha);
    set_mask_filtering(f);
    ++stats.texture_uploads;
    return texture;
}

// Where the glyph's mask is, rasterising and uploading it on first use. Nothing: a glyph without
// pixels (remembered). AtlasFull: the caller draws what it has, rebuilds the atlas and asks again.
MaskPlace GlRenderer::State::glyph_place(const GlyphSpriteKey& key, RenderStats& stats) {
    // A glyph key is recorded in one of the two maps, by the size of its bitmap, and both are
    // asked before the rasteriser. The frame is noted for own textures only: atlas tiles carry no
    // age, and sweep() does not touch them.
    if (auto own = own_glyphs.find(key); own != own_glyphs.end()) {
        return own_place(own->second, frame);
    }
    if (auto known = glyph_tiles.find(key); known != glyph_tiles.end()) {
        return known->second ? atlas_place(atlas, atlas_tiles.size(), *known->second) : MaskPlace{};
    }
    const GlyphBitmap* bitmap = glyphs->rasterize_glyph(key);
    if (bitmap == nullptr) {
        glyph_tiles.emplace(key, std::nullopt);
        return {};
    }
    if (too_large_for_atlas(bitmap->width, bitmap->height)) {
        // The entry is stored even when upload_mask returns 0, so a glyph too large for the GPU is
        // rasterised once and then answered as Nothing.
        OwnMask& mask = own_glyphs[key];
        mask = {upload_mask(bitmap->width, bitmap->height, bitmap->alpha.data(), stats), bitmap->width,
                bitmap->height, frame};
        return own_place(mask, frame);
    }
    auto tile = upload_to_atlas(bitmap->width, bitmap->height, bitmap->alpha.data(), stats);
    // The key is left out of glyph_tiles here. Recorded as empty, the glyph would be taken for one
    // without pixels and stay invisible after the atlas is rebuilt.
    if (!tile) {
        return MaskPlace{MaskPlace::Status::AtlasFull, 0, 0, 0, {}};
    }
    glyph_tiles.emplace(key, tile);
    return atlas_place(atlas, atlas_tiles.size(), *tile);
}

// Parses each source once per id and keeps a failure as an empty optional, so a broken text is not
// parsed again at every size. The returned reference points into a std::map node: adding other
// documents leaves it valid, but sweep() may erase it, so it must not be kept across frames.
const std::optional<SvgDocument>& GlRenderer::State::svg_document(const SvgSource& source) {
    auto document = svg_documents.find(source.id);
    if (document == svg_documents.end()) {
        auto parsed = SvgDocument::parse(source.text);
        document =
            svg_documents
                .emplace(source.id, ParsedSvg{parsed ? std::optional(std::move(*parsed)) : std::nullopt, 0})
                .first;
    }
    // Set on a lookup, which happens when a size is rasterised and not when a finished mask is
    // drawn. A document can thus be dropped while its masks are still in use; a new size then
    // parses it again.
    document->second.last_used = frame;
    return document->second.document;
}

// Follows glyph_place, except that the size is known from the key, so the choice between the atlas
// and an own texture is made before rasterising. A null source or an empty size gives Nothing and
// is not recorded.
MaskPlace GlRenderer::State::svg_place(const SvgSpriteKey& key, RenderStats& stats) {
    if (key.svg == nullptr || key.width_px == 0 || key.height_px == 0) {
        return {};
    }
    const SvgMaskKey mask_key{key.svg->id, key.width_px, key.height_px};
    if (auto own = own_svgs.find(mask_key); own != own_svgs.end()) {
        return own_place(own->second, frame);
    }
    if (auto known = svg_tiles.find(mask_key); known != svg_tiles.end()) {
        return known->second ? atlas_place(atlas, atlas_tiles.size(), *known->second) : MaskPlace{};
    }
    const bool own = too_large_for_atlas(key.width_px, key.height_px);
    if (own && (key.width_px > max_texture_size || key.height_px > max_texture_size)) {
        // Refused before rasterising, and remembered like a document that does not render.
        return own_place(own_svgs[mask_key] = OwnMask{}, frame);
    }
    // Stays empty both when the text does not parse and when the document does not render; the two
    // are remembered alike below.
    std::optional<AlphaMask> mask;
    if (const auto& document = svg_document(*key.svg)) {
        if (auto rendered = document->render_mask(key.width_px, key.height_px)) {
            mask = std::move(*rendered);
        }
    }
    if (own) {
        OwnMask& entry = own_svgs[mask_key];
        // The empty entry has last_drawn 0, but own_place sets it to this frame at once, so the
        // refusal is not swept as old.
        entry = mask ? OwnMask{upload_mask(mask->width, mask->height, mask->alpha.data(), stats), mask->width,
                               mask->height, frame}
                     : OwnMask{};
        return own_place(entry, frame);
    }
    if (!mask) {
        svg_tiles.emplace(mask_key, std::nullopt);
        return {};
    }
    auto tile = upload_to_atlas(mask->width, mask->height, mask->alpha.data(), stats);
    if (!tile) {
        return MaskPlace{MaskPlace::Status::AtlasFull, 0, 0, 0, {}};  // not remembered, so it is tried again
    }
    svg_tiles.emplace(mask_key, tile);
    return atlas_place(atlas, atlas_tiles.size(), *tile);
}

// Collects sprites in scene order and issues a draw whenever the texture changes: atlas, atlas,
// own, atlas makes three draws, so overlapping sprites keep their order. The mono program must
// already be in use, since the uniform calls act on the current program.
void GlRenderer::State::monochrome(const Scene& scene, const PrimitiveBatch& batch, bool snap,
                                   RenderStats& stats) {
    f.Uniform1i(mono.snap, snap ? 1 : 0);
    f.Uniform1i(mono.sampler, 0);
    f.ActiveTexture(GL_TEXTURE0);
    // The texture that the waiting instances sample. Uploads bind other textures meanwhile, so it
    // is bound again before they are drawn.
    GLuint bound = 0;
    auto draw_waiting = [&] {
        if (bound != 0) {
            f.BindTexture(GL_TEXTURE_2D, bound);
            flush(mono, stats);
        }
    };
    for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
        const MonochromeSprite& sprite = scene.monochrome_sprites()[i];
        auto place_for = [&] {
            if (const auto* glyph = std::get_if<GlyphSpriteKey>(&sprite.key)) {
                return glyph_place(*glyph, stats);
            }
            return svg_place(std::get<SvgSpriteKey>(sprite.key), stats);
        };
        MaskPlace place = place_for();
        if (place.status == MaskPlace::Status::AtlasFull) {
            // Draw what is placed so far, then start a larger (or a clean) atlas. Only masks of
            // atlas size come here, and any of them fits a clean one.
            draw_waiting();
            // Forgetting the binding makes the next placed sprite bind its texture and set
            // atlas_size again, even if the new atlas were given the same GL name as the old one.
            bound = 0;
            // Sizes go 1024, 2048, 4096; at 4096 the doubling is capped, and the atlas is started
            // anew at the same size.
            make_atlas(std::min(atlas_tiles.size() * 2, kLargestAtlasSize));
            ++stats.atlas_rebuilds;
            place = place_for();
        }
        // A sprite without a mask is skipped without ending the run, so the sprites on either side
        // of it can still share a draw.
        if (place.status != MaskPlace::Status::Placed) {
            continue;
        }
        if (place.texture != bound) {
            draw_waiting();
            f.BindTexture(GL_TEXTURE_2D, place.texture);
            // Instances carry their tile in texels, so the size has to change together with the
            // texture, and only after the earlier instances have been drawn with the old one.
            f.Uniform2f(mono.atlas_size, static_cast<float>(place.texture_width),
                        static_cast<float>(place.texture_height));
            bound = place.texture;
        }
        // Four vec4s, 16 floats a sprite: bounds, clip, colour, tile. The order and the count must
        // match the instance attributes of the mono program.
        push(instances, sprite.bounds);
        push(instances, sprite.clip.bounds);
        push(instances, to_rgba(sprite.color));
        push(instances, static_cast<float>(place.tile.x), static_cast<float>(place.tile.y),
             static_cast<float>(place.tile.width), static_cast<float>(place.tile.height));
    }
    // The last run has no texture change after it to trigger its draw. If nothing was placed,
    // bound is still 0 and nothing is drawn.
    draw_waiting();
}

// ============================================================================================
// [SECTION] Images
// ============================================================================================

GLuint GlRenderer::State::image_texture(const std::shared_ptr<const RenderImage>& image,
                                        std::uint32_t frame_index, RenderStats& stats) {
    ImageTextures& textures = images[image->id];
    // Also true for an entry just created, whose weak_ptr is empty. While the first owner lives it
    // stays; once it is gone, another holder of the same id takes over and the uploaded textures
    // are reused.
    if (textures.owner.expired()) {
        textures.owner = image;
    }
    textures.last_drawn = frame;
    if (textures.frames.size() < image->frames.size()) {
        textures.frames.resize(image->frames.size(), 0);
    }
    // A reference into the vector, so that GenTextures writes the new name straight into its slot.
    // The vector must not be resized between here and the return.
    GLuint& texture = textures.frames[frame_index];
    if (texture != 0) {
        return texture;
    }
    const ImageFrame& pixels = image->frames[frame_index];
    f.GenTextures(1, &texture);
    f.BindTexture(GL_TEXTURE_2D, texture);
    // Four bytes a pixel make every row a multiple of 4. Set explicitly because mask uploads leave
    // the alignment at 1.
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(pixels.width),
                 static_cast<GLsizei>(pixels.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.bgra.data());
    set_mask_filtering(f);
    ++stats.texture_uploads;
    return texture;
}

// The document rasterised in its own colours at the key's pixel size, uploaded on first use; 0 when
// it does not parse, does not render or is larger than the GPU takes (remembered like a texture).
GLuint GlRenderer::State::color_svg_texture(const SvgSpriteKey& key, RenderStats& stats) {
    if (key.width_px == 0 || key.height_px == 0) {
        return 0;
    }
    const SvgMaskKey picture_key{key.svg->id, key.width_px, key.height_px};
    if (auto known = color_svgs.find(picture_key); known != color_svgs.end()) {
        known->second.last_drawn = frame;
        return known->second.texture;
    }
    OwnMask& entry = color_svgs[picture_key];
    // Recorded before the checks, so each early return below leaves a texture of 0 behind and
    // later frames get that answer without parsing or rendering again.
    entry = OwnMask{0, key.width_px, key.height_px, frame};
    if (key.width_px > max_texture_size || key.height_px > max_texture_size) {
        return 0;
    }
    const auto& document = svg_document(*key.svg);
    if (!document) {
        return 0;
    }
    auto pixels = document->render_color(key.width_px, key.height_px);
    if (!pixels) {
        return 0;
    }
    f.GenTextures(1, &entry.texture);
    f.BindTexture(GL_TEXTURE_2D, entry.texture);
    f.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(pixels->width),
                 static_cast<GLsizei>(pixels->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels->bgra.data());
    set_mask_filtering(f);
    ++stats.texture_uploads;
    return entry.texture;
}

// Works like monochrome, with one texture per image frame or colour SVG. A sprite's SVG takes
// precedence over its image, and sprites with nothing to show are skipped without ending the run.
void GlRenderer::State::polychrome(const Scene& scene, const PrimitiveBatch& batch, RenderStats& stats) {
    f.Uniform1i(poly.sampler, 0);
    f.ActiveTexture(GL_TEXTURE0);
    GLuint bound = 0;
    for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
        const PolychromeSprite& sprite = scene.polychrome_sprites()[i];
        GLuint texture = 0;
        if (sprite.svg.svg != nullptr) {
            texture = color_svg_texture(sprite.svg, stats);
        } else {
            if (sprite.image == nullptr || sprite.frame >= sprite.image->frames.size()) {
                continue;
            }
            const ImageFrame& frame_pixels = sprite.image->frames[sprite.frame];
            // TexImage2D reads width × height × 4 bytes whatever the buffer holds, so a mismatch
            // would read outside it. The product is taken in size_t: 40000 × 30000 × 4 is 4.8
            // billion, more than 32 bits can hold.
            if (frame_pixels.width == 0 || frame_pixels.height == 0 ||
                frame_pixels.bgra.size() != std::size_t{frame_pixels.width} * frame_pixels.height * 4) {
                continue;
            }
            // Uploading a new image binds its texture: the sprites waiting for the previous one are
            // drawn with theirs bound again.
            texture = image_texture(sprite.image, sprite.frame, stats);
        }
        if (texture == 0) {
            continue;
        }
        if (texture != bound) {
            // Consecutive sprites of one image share a draw call.
            if (bound != 0) {
                f.BindTexture(GL_TEXTURE_2D, bound);
                flush(poly, stats);
            }
            f.BindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
        }
        // 16 floats a sprite, as for mono, but with corner radii in the third vec4 and opacity, a
        // grey flag and two unused zeros in the fourth.
        push(instances, sprite.bounds);
        push(instances, sprite.clip.bounds);
        push(instances, sprite.corner_radii.clamped_to(sprite.bounds.size));
        push(instances, sprite.opacity, sprite.grayscale ? 1.0f : 0.0f, 0, 0);
    }
    // No rebinding is needed here: after an upload the loop goes on to bind that same texture, so
    // the one bound at the end is the one the waiting sprites use.
    flush(poly, stats);
}

// The slots are zeroed as well, so an entry that outlives this call would upload its frames again
// instead of using deleted names.
void GlRenderer::State::delete_image(ImageTextures& textures) {
    for (GLuint& texture : textures.frames) {
        if (texture != 0) {
            f.DeleteTextures(1, &texture);
            texture = 0;
        }
    }
}

// ============================================================================================
// [SECTION] Freeing what is no longer drawn
// ============================================================================================

void GlRenderer::State::sweep() {
    // With 120 frames kept, something last drawn in frame 100 survives the sweep of frame 219 and
    // goes in that of frame 220.
    const auto stale = [&](std::uint64_t last) { return last != frame && frame - last >= kKeepFrames; };
    // What this frame drew is still held by its scene; anything else goes once its owner has.
    for (auto it = images.begin(); it != images.end();) {
        ImageTextures& textures = it->second;
        if (textures.last_drawn != frame && (textures.owner.expired() || stale(textures.last_drawn))) {
            // ImageTextures has no destructor that frees GL names, so they must be deleted before
            // the entry is erased or they would leak.
            delete_image(textures);
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    // Generic because the maps have different key types; each holds OwnMask values.
    const auto sweep_masks = [&](auto& masks) {
        std::erase_if(masks, [&](auto& entry) {
            if (!stale(entry.second.last_drawn)) {
                return false;
            }
            f.DeleteTextures(1, &entry.second.texture);  // 0, for a refused mask, is ignored
            return true;
        });
    };
    sweep_masks(own_glyphs);
    sweep_masks(own_svgs);
    sweep_masks(color_svgs);
    // Only CPU memory goes here. Masks and pictures made from the document have entries of their
    // own and are unaffected.
    std::erase_if(svg_documents, [&](const auto& entry) { return stale(entry.second.last_used); });
}

// Counts frames, not images: an image with three frames of which two were uploaded adds 2. Refused
// colour SVGs, kept with texture 0, are left out.
std::size_t GlRenderer::image_texture_count() const {
    std::size_t count = 0;
    for (const auto& [id, textures] : state_->images) {
        count +=
            static_cast<std::size_t>(std::ranges::count_if(textures.frames, [](GLuint t) { return t != 0; }));
    }
    count += static_cast<std::size_t>(std::ranges::count_if(
        state_->color_svgs, [](const auto& entry) { return entry.second.texture != 0; }));
    return count;
}

// The shared atlas is not counted, nor are remembered refusals.
std::size_t GlRenderer::mask_texture_count() const {
    const auto held = [](const auto& entry) { return entry.second.texture != 0; };
    return static_cast<std::size_t>(std::ranges::count_if(state_->own_glyphs, held) +
                                    std::ranges::count_if(state_->own_svgs, held));
}

}  // namespace ui
