// System fonts through fontconfig.

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <future>
#include <memory>
#include <unordered_map>

#include "ui/text/system_fonts.hpp"

namespace ui {

namespace {

// With these deleters a unique_ptr frees the fontconfig object on every early return. unique_ptr
// doesn't call its deleter for null, so a failed create or match needs no extra care.
struct PatternDelete {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDelete {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct CharSetDelete {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDelete>;

// The string fontconfig hands out still belongs to the pattern. It is copied into the result here,
// so callers may destroy the pattern as soon as this returns.
std::optional<SystemFontFile> file_of(FcPattern* pattern) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    // The result is ignored on purpose: a pattern without an index leaves the 0 set above, the
    // first face of the file. A negative index is raised to 0 before the cast, where -1 would
    // otherwise become 4294967295.
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return SystemFontFile{reinterpret_cast<const char*>(file),
                          static_cast<std::uint32_t>(std::max(index, 0))};
}

// fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200, so the CSS number can't
// go into a pattern as it is.
int fc_weight(FontWeight weight) {
    return FcWeightFromOpenType(weight.value);
}

// Each question goes through config(), which blocks until the load is done. The fallback cache has
// no lock, so calls to fallback_for must not overlap.
class FontconfigFonts final : public SystemFonts {
  public:
    // Reading fontconfig's configuration and caches takes tens of milliseconds, and an app that
    // brings its own faces may never ask: it is read on a thread of its own, waited for at the
    // first question.
    FontconfigFonts() : loading_(std::async(std::launch::async, FcInitLoadConfigAndFonts).share()) {}
    // Waits for the load even when nothing was ever asked, because the configuration has to exist
    // before it can be released.
    ~FontconfigFonts() override {
        if (FcConfig* loaded = config()) {
            FcConfigDestroy(loaded);
        }
    }

    std::optional<SystemFontFile> default_face() override {
        // "sans-serif" is an alias that resolves to a family of another name, so no exact family
        // is asked for here.
        return match(Pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))), nullptr);
    }

    std::optional<SystemFontFile> face_for(std::string_view family, FontWeight weight,
                                           FontStyle style) override {
        Pattern pattern(FcPatternCreate());
        // A string_view need not end in a zero, which fontconfig's strings do. The copy also has
        // to live until match() has compared it with the answer.
        const std::string name(family);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, fc_weight(weight));
        FcPatternAddInteger(pattern.get(), FC_SLANT,
                            style == FontStyle::Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // fontconfig always answers with something; only an exact family counts as installed.
        return match(std::move(pattern), name.c_str());
    }

    std::optional<SystemFontFile> fallback_for(char32_t code_point) override {
        if (auto known = fallbacks_.find(code_point); known != fallbacks_.end()) {
            return known->second;
        }
        std::optional<SystemFontFile> found = sorted_match(code_point);
        // Misses are kept too, so a character that no font has costs one sort and not one per
        // question.
        fallbacks_.emplace(code_point, found);
        return found;
    }

    std::vector<std::string> families() override {
        std::vector<std::string> names;
        FcConfig* const loaded = config();
        if (loaded == nullptr) {
            return names;
        }
        // An empty pattern matches every font; the object set limits what is returned to the
        // family names.
        Pattern pattern(FcPatternCreate());
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        std::unique_ptr<FcFontSet, FontSetDelete> set(FcFontList(loaded, pattern.get(), objects));
        FcObjectSetDestroy(objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                names.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
        // unique only drops equal neighbours, so the sort has to come first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

  private:
    // A shared_future can be read many times, where a plain future gives its value once. Null
    // means the configuration failed to load.
    FcConfig* config() const { return loading_.get(); }

    std::optional<SystemFontFile> match(Pattern pattern, const char* exact_family) {
        FcConfig* const loaded = config();
        if (loaded == nullptr || !pattern) {
            return std::nullopt;
        }
        // The configuration's rules are applied first, then the defaults for whatever is still
        // unset; FcFontMatch expects both to have been done.
        FcConfigSubstitute(loaded, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        Pattern found(FcFontMatch(loaded, pattern.get(), &result));
        if (!found || result != FcResultMatch) {
            return std::nullopt;
        }
        // The answer is the nearest font, perhaps of another family. Its first family name must
        // equal the asked one, ignoring case, or the family counts as not installed.
        if (exact_family != nullptr) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
                FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(exact_family)) != 0) {
                return std::nullopt;
            }
        }
        return file_of(found.get());
    }

    // The first face in fontconfig's order for sans-serif text whose character set has the character.
    std::optional<SystemFontFile> sorted_match(char32_t code_point) {
        FcConfig* const loaded = config();
        if (loaded == nullptr) {
            return std::nullopt;
        }
        Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
        std::unique_ptr<FcCharSet, CharSetDelete> chars(FcCharSetCreate());
        FcCharSetAddChar(chars.get(), code_point);
        // The pattern keeps its own hold on the set, so both can be released separately.
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
        FcConfigSubstitute(loaded, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        // FcFalse turns trimming off, so the list keeps fonts whose characters are all covered by
        // earlier ones.
        std::unique_ptr<FcFontSet, FontSetDelete> set(
            FcFontSort(loaded, pattern.get(), FcFalse, nullptr, &result));
        for (int i = 0; set && i < set->nfont; ++i) {
            FcCharSet* has = nullptr;
            // The character set in the request only influences the order, so each font's own
            // coverage is checked. That set is borrowed from the font and must not be destroyed.
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar(has, code_point)) {
                return file_of(set->fonts[i]);
            }
        }
        return std::nullopt;
    }

    std::shared_future<FcConfig*> loading_;
    std::unordered_map<char32_t, std::optional<SystemFontFile>> fallbacks_;
};

}  // namespace

// Returns while the configuration is still loading on its own thread.
std::unique_ptr<SystemFonts> make_system_fonts() {
    return std::make_unique<FontconfigFonts>();
}

}  // namespace ui
