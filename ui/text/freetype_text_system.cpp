/*
 * Lays out and rasterises text with FreeType and HarfBuzz. A requested font resolves to an id,
 * which is a face's position in faces_ plus one, with 0 for no face; layout cuts runs into
 * segments of one face and shapes them in turn; glyphs are rendered on demand into cached alpha
 * bitmaps. Application and system faces share one list that is only appended to until destruction,
 * so ids stay valid. Lookups are cached, failures included, and adding fonts drops the cached
 * choices that new faces could change.
 */
#include "ui/text/freetype_text_system.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ui/core/contract.hpp"
#include "ui/core/utf8.hpp"

namespace ui {

// ============================================================================================
// [SECTION] Faces
// ============================================================================================

struct FreeTypeTextSystem::Library {
    FT_Library library = nullptr;
    Library() {
        if (FT_Init_FreeType(&library) != 0) {
            fatal("FreeType could not be initialised (out of memory)");
        }
    }
    ~Library() { FT_Done_FreeType(library); }
};

// Owns one opened face together with the HarfBuzz font made over it. Copying is deleted because
// the destructor releases both handles; faces are held by unique_ptr, so a Face& stays good while
// faces_ grows.
struct FreeTypeTextSystem::Face {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // FreeType reads from these
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    std::string family;
    std::uint16_t weight = 400;
    bool italic = false;
    bool installed = false;  // from the system, not added by the application
    float units_per_em = 1000;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        // The HarfBuzz font holds its own reference to the FreeType face through its hb_face, and
        // both references are dropped here. The bytes member is destroyed after this body, so the
        // font data is still there while the two close.
        if (hb != nullptr) {
            hb_font_destroy(hb);
        }
        if (ft != nullptr) {
            FT_Done_Face(ft);
        }
    }
    bool has_char(char32_t code_point) const { return FT_Get_Char_Index(ft, code_point) != 0; }
};

std::size_t GlyphSpriteKeyHash::operator()(const GlyphSpriteKey& key) const {
    std::size_t h = std::hash<std::uint32_t>{}(key.font.value);
    // Each step folds the running hash into the next value, so the order of the fields matters and
    // equal numbers in different fields do not simply cancel out.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(key.glyph_id);
    mix(std::hash<float>{}(key.font_size));
    mix(std::hash<float>{}(key.scale_factor));
    mix(key.subpixel_x);
    return h;
}

FreeTypeTextSystem::FreeTypeTextSystem(std::unique_ptr<SystemFonts> system_fonts)
    : library_(std::make_unique<Library>()), system_fonts_(std::move(system_fonts)) {}

FreeTypeTextSystem::~FreeTypeTextSystem() {
    // FT_Done_FreeType also destroys the faces still open in its library, so a Face destroyed
    // after it would release a dead handle.
    faces_.clear();  // before the library that made them
}

FreeTypeTextSystem::Face& FreeTypeTextSystem::face(FontId font) {
    // Id 0, which means no face, fails this check too, so callers have to deal with it before they
    // ask for the face.
    expect(font.value >= 1 && font.value <= faces_.size(), "FreeTypeTextSystem: a font id it never gave out");
    return *faces_[font.value - 1];
}

const FreeTypeTextSystem::Face& FreeTypeTextSystem::face(FontId font) const {
    expect(font.value >= 1 && font.value <= faces_.size(), "FreeTypeTextSystem: a font id it never gave out");
    return *faces_[font.value - 1];
}

// Opens every face in a font file, in file order, so a collection yields several. One face that
// can't be used rejects the whole file, and the faces opened before it are released with the local
// vector.
std::expected<std::vector<std::unique_ptr<FreeTypeTextSystem::Face>>, std::string> FreeTypeTextSystem::load(
    const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, bool installed) {
    if (bytes == nullptr || bytes->empty()) {
        return std::unexpected("the font file is empty");
    }
    std::vector<std::unique_ptr<Face>> loaded;
    // The number of faces is known only once the first is open, so count starts at 1 and is
    // corrected inside the loop: a collection of 3 is then read at indexes 0, 1 and 2.
    for (FT_Long index = 0, count = 1; index < count; ++index) {
        auto face = std::make_unique<Face>();
        // FT_New_Memory_Face does not copy its input, so each face shares ownership of the buffer
        // and keeps it alive.
        face->bytes = bytes;
        const FT_Error error = FT_New_Memory_Face(library_->library, bytes->data(),
                                                  static_cast<FT_Long>(bytes->size()), index, &face->ft);
        if (error != 0) {
            const char* why = FT_Error_String(error);
            return std::unexpected(std::string("FreeType can't read it: ") +
                                   (why != nullptr ? why : "unknown error"));
        }
        count = face->ft->num_faces;
        if (!FT_IS_SCALABLE(face->ft) || face->ft->family_name == nullptr) {
            return std::unexpected("it is no scalable font with a family name");
        }
        face->family = face->ft->family_name;
        face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        face->weight = (face->ft->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
        // The style flag can tell only bold from regular, so a weight in the OS/2 table replaces
        // that guess when it lies within 1 to 1000. A semibold face whose table says 600 gets 600
        // rather than 400 or 700.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
            os2 != nullptr && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) {
            face->weight = os2->usWeightClass;
        }
        // Metrics and shaping divide by this value, so it must not be zero.
        face->units_per_em = face->ft->units_per_EM > 0 ? face->ft->units_per_EM : 1000;
        face->installed = installed;
        // HarfBuzz reads the tables through FreeType (which has unpacked WOFF and WOFF2), and
        // shapes with its own OpenType functions: unhinted, at a scale of one unit per font unit.
        hb_face_t* hb_face = hb_ft_face_create_referenced(face->ft);
        face->hb = hb_font_create(hb_face);
        // The font took its own reference to the hb_face, so the one from its creation is given up
        // here.
        hb_face_destroy(hb_face);
        hb_font_set_scale(face->hb, static_cast<int>(face->units_per_em),
                          static_cast<int>(face->units_per_em));
        loaded.push_back(std::move(face));
    }
    return loaded;
}

std::expected<void, TextError> FreeTypeTextSystem::add_fonts(
    std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) {
    // Faces are collected here first, so an error in a later font leaves the text system as it
    // was.
    std::vector<std::unique_ptr<Face>> added;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        auto loaded = load(fonts[i], false);
        if (!loaded) {
            return std::unexpected(TextError{"font " + std::to_string(i) + ": " + loaded.error()});
        }
        for (auto& face : *loaded) {
            added.push_back(std::move(face));
        }
    }
    for (auto& face : added) {
        // Families keep the order in which they were first added; the first one serves as the
        // default family and as the substitute for families that can't be found.
        if (std::find(added_families_.begin(), added_families_.end(), face->family) ==
            added_families_.end()) {
            added_families_.push_back(face->family);
        }
        // Appending leaves the ids already given out, and the glyph bitmaps cached under them,
        // valid.
        faces_.push_back(std::move(face));
    }
    // Fallback answers and the default may change with the new faces.
    fallbacks_.clear();
    resolved_.clear();
    default_face_.reset();
    return {};
}

std::expected<void, TextError> FreeTypeTextSystem::add_font_files(
    std::span<const std::filesystem::path> files) {
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> fonts;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            return std::unexpected(TextError{"can't read the font file " + file.string()});
        }
        fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                          std::istreambuf_iterator<char>()));
    }
    // All files are read before any is added, so one that can't be opened adds nothing. The font
    // number in a later error is the file's position in the list.
    return add_fonts(fonts);
}

// Loads a system font file at its first use and returns the id of the face at the wanted index.
// The cache key is path and index, such as "a.ttc#1"; a failure is stored as id 0, so asking for
// the same face again does not read the file again.
std::optional<FontId> FreeTypeTextSystem::load_system_face(const SystemFontFile& file) {
    const std::string key = file.path.string() + "#" + std::to_string(file.index);
    if (auto known = system_files_.find(key); known != system_files_.end()) {
        return known->second.value != 0 ? std::optional(known->second) : std::nullopt;
    }
    // A file that can't be opened gives no bytes, which load rejects as empty, so it needs no
    // check of its own.
    std::ifstream in(file.path, std::ios::binary);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                   std::istreambuf_iterator<char>());
    auto loaded = load(bytes, true);
    if (!loaded || file.index >= loaded->size()) {
        system_files_.emplace(key, FontId{0});
        return std::nullopt;
    }
    // Every face of the file is kept, so another index of the same collection costs no second read.
    FontId wanted{0};
    for (std::size_t i = 0; i < loaded->size(); ++i) {
        faces_.push_back(std::move((*loaded)[i]));
        const FontId id{static_cast<std::uint32_t>(faces_.size())};
        system_files_.emplace(file.path.string() + "#" + std::to_string(i), id);
        if (i == file.index) {
            wanted = id;
        }
    }
    return wanted;
}

std::vector<std::string> FreeTypeTextSystem::font_families() const {
    std::vector<std::string> families = added_families_;
    for (std::string& family : system_fonts_->families()) {
        if (std::find(families.begin(), families.end(), family) == families.end()) {
            families.push_back(std::move(family));
        }
    }
    return families;
}

// ============================================================================================
// [SECTION] Resolving a font to a face
// ============================================================================================

namespace {

// Compares family names without regard to case, one byte at a time. The casts to unsigned char
// matter because std::tolower is undefined for negative values other than EOF, which bytes of
// UTF-8 names can be where char is signed.
bool same_family(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// CSS font matching's order of weights: for 400 to 500 the weights up to 500 first, then lighter
// ones, then heavier; below 400 lighter first; above 500 heavier first. Lower is better.
int weight_rank(int wanted, int have) {
    // The offsets of 1000 and 2000 keep the groups apart. For a wanted 400, 500 ranks 100, 300
    // ranks 1100 and 600 ranks 2200; for a wanted 700, 800 ranks 100 and 600 ranks 1100.
    if (have == wanted) {
        return 0;
    }
    if (wanted >= 400 && wanted <= 500) {
        if (have > wanted && have <= 500) {
            return have - wanted;
        }
        if (have < wanted) {
            return 1000 + (wanted - have);
        }
        return 2000 + (have - wanted);
    }
    if (wanted < 400) {
        return have < wanted ? wanted - have : 1000 + (have - wanted);
    }
    return have > wanted ? have - wanted : 1000 + (wanted - have);
}

}  // namespace

// Searches the faces loaded so far and does not load any, so an installed family is found only
// after one of its files has been opened. Empty when no loaded face has the family.
std::optional<FontId> FreeTypeTextSystem::closest_face(std::string_view family, FontWeight weight,
                                                       FontStyle style) const {
    std::optional<FontId> best;
    int best_rank = 0;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const Face& candidate = *faces_[i];
        if (!same_family(candidate.family, family)) {
            continue;
        }
        // Added faces before installed ones, the right style before weight.
        const int rank = (candidate.installed ? 100000 : 0) +
                         ((style == FontStyle::Italic) != candidate.italic ? 10000 : 0) +
                         weight_rank(weight.value, candidate.weight);
        // The strict comparison lets the face loaded first win a tie.
        if (!best || rank < best_rank) {
            best = FontId{static_cast<std::uint32_t>(i + 1)};
            best_rank = rank;
        }
    }
    return best;
}

FontId FreeTypeTextSystem::default_face() {
    // A stored id of 0 also counts as an answer, so a system without a usable default is not
    // searched again until fonts are added.
    if (default_face_) {
        return *default_face_;
    }
    std::optional<FontId> found;
    if (!added_families_.empty()) {
        found = closest_face(added_families_.front(), FontWeight::normal(), FontStyle::Normal);
    }
    if (!found) {
        if (auto file = system_fonts_->default_face()) {
            found = load_system_face(*file);
        }
    }
    default_face_ = found.value_or(FontId{0});
    return *default_face_;
}

FontId FreeTypeTextSystem::resolve_font(const Font& font) {
    if (auto known = resolved_.find(font); known != resolved_.end()) {
        return known->second;
    }
    const FontId id = resolve_uncached(font);
    resolved_.emplace(font, id);
    return id;
}

// Tries, in order, an added face of the family, the system's face for it, the first added family,
// and the default face's family in the wanted weight and style. Gives 0 only when no face can be
// had at all.
FontId FreeTypeTextSystem::resolve_uncached(const Font& font) {
    // An installed match is passed over because it is merely the closest one loaded so far; the
    // system may know a better file for this weight and style.
    if (auto added = closest_face(font.family, font.weight, font.style); added && !face(*added).installed) {
        return *added;
    }
    if (auto file = system_fonts_->face_for(font.family, font.weight, font.style)) {
        if (auto installed = load_system_face(*file)) {
            return *installed;
        }
    }
    if (!added_families_.empty()) {
        if (auto id = closest_face(added_families_.front(), font.weight, font.style)) {
            return *id;
        }
    }
    const FontId fallback = default_face();
    if (fallback.value != 0) {
        if (auto same_family_weight = closest_face(face(fallback).family, font.weight, font.style)) {
            return *same_family_weight;
        }
    }
    return fallback;
}

// ============================================================================================
// [SECTION] Metrics and shaping
// ============================================================================================

LineMetrics FreeTypeTextSystem::metrics(FontId font, float font_size) {
    // Without a face, fixed proportions still give the line a height.
    if (font.value == 0) {
        return {0.8f * font_size, 0.2f * font_size, 0, 0.1f * font_size, 0.05f * font_size};
    }
    const Face& f = face(font);
    const float k = font_size / f.units_per_em;
    const float ascent = static_cast<float>(f.ft->ascender) * k;
    // FreeType's descender and underline position are negative below the baseline, while
    // LineMetrics has them positive downwards. With 1000 units per em, ascender 800, descender
    // -200 and height 1200, size 10 gives ascent 8, descent 2 and line gap 2.
    const float descent = -static_cast<float>(f.ft->descender) * k;
    const float height = static_cast<float>(f.ft->height) * k;
    return {ascent, descent, std::max(0.0f, height - ascent - descent),
            -static_cast<float>(f.ft->underline_position) * k,
            std::max(static_cast<float>(f.ft->underline_thickness) * k, 0.0f)};
}

namespace {

// Characters that join the face of what comes before them: combining marks, joiners and
// variation selectors.
bool stays_with_previous(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

}  // namespace

// Picks the face for one character: the primary if it has the glyph, then added faces in the order
// they were loaded, then the one the system suggests. If none has it, the primary is kept and its
// missing-glyph shape stands in.
FontId FreeTypeTextSystem::face_for_char(FontId primary, char32_t code_point) {
    // Control characters such as tab and newline stay with the primary, so they start no fallback
    // search and don't split a segment.
    if (primary.value == 0 || code_point < 0x20 || face(primary).has_char(code_point)) {
        return primary;
    }
    // The answer does not depend on the primary, so one entry per character is enough; id 0
    // records that nothing was found.
    if (auto known = fallbacks_.find(code_point); known != fallbacks_.end()) {
        return known->second.value != 0 ? known->second : primary;
    }
    FontId found{0};
    for (std::size_t i = 0; i < faces_.size() && found.value == 0; ++i) {
        if (!faces_[i]->installed && faces_[i]->has_char(code_point)) {
            found = FontId{static_cast<std::uint32_t>(i + 1)};
        }
    }
    if (found.value == 0) {
        if (auto file = system_fonts_->fallback_for(code_point)) {
            // The suggested face is checked for the character, since the suggestion alone does not
            // show that the loaded face covers it.
            if (auto id = load_system_face(*file); id && face(*id).has_char(code_point)) {
                found = *id;
            }
        }
    }
    fallbacks_.emplace(code_point, found);
    return found.value != 0 ? found : primary;
}

// Shapes one segment in a single face, appends its glyphs to the line and moves pen_x past them,
// so the next segment starts where this one ends. The line's ascent and descent grow to the
// largest face used, so a tall fallback face makes the line taller.
void FreeTypeTextSystem::shape(std::string_view text, std::size_t start, std::size_t length, FontId font,
                               float font_size, float& pen_x, LineLayout& line) {
    const LineMetrics m = metrics(font, font_size);
    line.ascent = std::max(line.ascent, m.ascent);
    line.descent = std::max(line.descent, m.descent);
    if (font.value == 0) {
        return;  // no face at all: nothing can be drawn or measured
    }
    // Neighbouring segments of the same face share a run; this works because glyph positions are
    // relative to the line and not to the run.
    if (line.runs.empty() || line.runs.back().font != font) {
        line.runs.push_back(ShapedRun{font, {}});
    }
    std::vector<ShapedGlyph>& glyphs = line.runs.back().glyphs;
    Face& f = face(font);
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole line is the context (for joining and ligatures across the segment's ends).
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                       static_cast<int>(length));
    // Script and direction are guessed from the segment's own text; for a right-to-left script the
    // glyphs come back in visual order, so their clusters run backwards.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(f.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Shaping results are in font units. With 1000 units per em and size 20, an advance of 500
    // moves the pen by 10.
    const float k = font_size / f.units_per_em;
    for (unsigned i = 0; i < count; ++i) {
        // Clusters are byte offsets into the whole line, because the whole text was given to the
        // buffer. The y offset changes sign because HarfBuzz counts upwards and the layout
        // downwards.
        glyphs.push_back(ShapedGlyph{infos[i].codepoint,
                                     {pen_x + static_cast<float>(positions[i].x_offset) * k,
                                      -static_cast<float>(positions[i].y_offset) * k},
                                     infos[i].cluster,
                                     false});
        pen_x += static_cast<float>(positions[i].x_advance) * k;
    }
    hb_buffer_destroy(buffer);
}

LineLayout FreeTypeTextSystem::layout_line(std::string_view text, float font_size,
                                           std::span<const FontRun> runs) {
    LineLayout line;
    line.font_size = font_size;
    line.len = text.size();
    // Text without runs is laid out as one run in the default face, so the loop below needs no
    // special case.
    const FontRun whole{text.size(), runs.empty() ? default_face() : runs.front().font};
    const std::span<const FontRun> all = runs.empty() ? std::span<const FontRun>(&whole, 1) : runs;
    float pen_x = 0;
    std::size_t run_start = 0;
    for (const FontRun& run : all) {
        const std::size_t run_end = std::min(text.size(), run_start + run.len);
        std::size_t segment_start = run_start;
        std::optional<FontId> segment_font;
        for (std::size_t at = run_start; at < run_end;) {
            const utf8::Decoded decoded = utf8::decode(text, at);
            // A mark or joiner stays with the segment before it, even if its face lacks the
            // character, because shaping can combine them only inside one segment.
            const FontId chosen = segment_font && stays_with_previous(decoded.code_point)
                                      ? *segment_font
                                      : face_for_char(run.font, decoded.code_point);
            // A change of face closes the segment. If "ab", a three-byte character the primary
            // lacks and "c" follow each other, the calls cover bytes 0 to 2, 2 to 5 and 5 to 6,
            // the last one after the loop.
            if (segment_font && chosen != *segment_font) {
                shape(text, segment_start, at - segment_start, *segment_font, font_size, pen_x, line);
                segment_start = at;
            }
            segment_font = chosen;
            at += decoded.length;
        }
        if (segment_font) {
            shape(text, segment_start, run_end - segment_start, *segment_font, font_size, pen_x, line);
        }
        run_start = run_end;
    }
    // Nothing was shaped, so the height comes from the first run's face; an empty line is then as
    // tall as that face asks.
    if (text.empty()) {
        const LineMetrics m = metrics(all.front().font, font_size);
        line.ascent = m.ascent;
        line.descent = m.descent;
    }
    line.width = pen_x;
    return line;
}

// ============================================================================================
// [SECTION] Glyph rasterisation
// ============================================================================================

const GlyphBitmap* FreeTypeTextSystem::rasterize_glyph(const GlyphSpriteKey& key) {
    // An empty entry means the glyph was tried and has nothing to draw, as with a space, and is
    // not rendered again.
    if (auto known = glyphs_.find(key); known != glyphs_.end()) {
        return known->second ? &*known->second : nullptr;
    }
    std::optional<GlyphBitmap> bitmap;
    const float pixels = key.font_size * key.scale_factor;
    // Sizes past 4096 pixels a em are no text any screen shows; nothing is drawn for them.
    if (key.font.value != 0 && key.font.value <= faces_.size() && pixels > 0 && pixels <= 4096) {
        FT_Face ft = face(key.font).ft;
        // The fraction of a pixel is held in quarters, and FreeType counts in 64ths: a subpixel_x
        // of 3 shifts the outline by 48, or 0.75 pixel.
        FT_Vector delta{static_cast<FT_Pos>(key.subpixel_x % 4) * 16, 0};
        // At 72 dpi a point equals a pixel, and the size is in 64ths: font size 9 at scale 1.5 is
        // 13.5 pixels, passed as 864. The width of 0 means the same as the height.
        if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72) == 0) {
            FT_Set_Transform(ft, nullptr, &delta);
            // Light hinting adjusts outlines only vertically, so the horizontal subpixel shift
            // survives. Embedded bitmaps are skipped in favour of the outline.
            if (FT_Load_Glyph(ft, key.glyph_id, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
                FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& b = ft->glyph->bitmap;
                if (b.width > 0 && b.rows > 0 && b.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    GlyphBitmap out{ft->glyph->bitmap_left, ft->glyph->bitmap_top, b.width, b.rows, {}};
                    out.alpha.resize(std::size_t{b.width} * b.rows);
                    for (unsigned row = 0; row < b.rows; ++row) {
                        // Rows are copied from the top down and without padding. A negative pitch
                        // means the bottom row comes first in memory: with 3 rows and a pitch of
                        // -8, the top row starts at byte 16.
                        const unsigned char* source =
                            b.pitch >= 0
                                ? b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch
                                : b.buffer + static_cast<std::ptrdiff_t>(b.rows - 1 - row) * -b.pitch;
                        std::copy(source, source + b.width,
                                  out.alpha.begin() + std::ptrdiff_t{row} * b.width);
                    }
                    bitmap = std::move(out);
                }
            }
            // The transform stays set on the shared face, so the shift is taken off again after
            // use.
            FT_Set_Transform(ft, nullptr, nullptr);
        }
    }
    auto [entry, inserted] = glyphs_.emplace(key, std::move(bitmap));
    return entry->second ? &*entry->second : nullptr;
}

// Turns the bitmap's device pixels into layout units, with y pointing down: left 2 and top 18 at
// scale 2 give an origin of (1, -9). Renders the glyph if it is not cached yet.
std::optional<Bounds> FreeTypeTextSystem::glyph_raster_bounds(const GlyphSpriteKey& key) {
    const GlyphBitmap* bitmap = rasterize_glyph(key);
    if (bitmap == nullptr) {
        return std::nullopt;
    }
    const float scale = key.scale_factor;
    // FreeType places the shifted bitmap relative to the pen's whole device pixel already.
    return Bounds{{static_cast<float>(bitmap->left) / scale, -static_cast<float>(bitmap->top) / scale},
                  {static_cast<float>(bitmap->width) / scale, static_cast<float>(bitmap->height) / scale}};
}

bool FreeTypeTextSystem::has_glyph(const Font& font, char32_t character) {
    const FontId id = resolve_font(font);
    if (id.value == 0 || !same_family(face(id).family, font.family)) {
        return false;  // resolved to another family: the asked one is not there
    }
    // Asks this face alone; a fallback face that could draw the character does not count.
    return FT_Get_Char_Index(face(id).ft, character) != 0;
}

std::string FreeTypeTextSystem::family_of(FontId font) const {
    return font.value == 0 ? "" : face(font).family;
}

std::uint16_t FreeTypeTextSystem::weight_of(FontId font) const {
    return font.value == 0 ? 0 : face(font).weight;
}

}  // namespace ui
