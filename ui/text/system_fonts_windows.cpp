// System fonts from the Windows font folder (%WINDIR%\Fonts), read with FreeType: no font API of
// the system is needed, and the Wine test run finds the same files the host build does once they
// are placed in its prefix.

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cwctype>
#include <map>
#include <unordered_map>

#include "ui/text/system_fonts.hpp"

namespace ui {

namespace {

// Faces tried first for a missing character, in this order, when the folder has them: the usual
// sans-serif faces of East Asian scripts, then the rest of the folder by name.
constexpr std::array<std::wstring_view, 8> kPreferredFallbacks = {
    L"yugothr.ttc", L"meiryo.ttc", L"msgothic.ttc", L"ipag.ttf",
    L"msyh.ttc",    L"malgun.ttf", L"seguisym.ttf", L"seguiemj.ttf",
};
// Written in lower case because they are compared with lowered file names; an earlier name wins
// over a later one.
constexpr std::array<std::wstring_view, 3> kDefaultFaces = {L"segoeui.ttf", L"arial.ttf", L"tahoma.ttf"};

// Used on both sides of file name comparisons, since Windows treats "Arial.TTF" and "arial.ttf" as
// the same file.
std::wstring lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The call returns 0 on failure and the size it needs when the buffer is too small, so only a
// length below MAX_PATH means the buffer holds the path. The empty path returned otherwise leads
// to an empty file list.
std::filesystem::path font_folder() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::filesystem::path(windows) / L"Fonts";
}

// What is kept of a face after FreeType has closed it. The weight stays 400 for a face without an
// OS/2 table.
struct FaceInfo {
    SystemFontFile file;
    std::string family;
    std::uint16_t weight = 400;
    bool italic = false;
};

// Works from two lists, each built at first use and then kept: the folder's font files, and the
// faces read out of them. Fonts installed later aren't noticed by an existing object. The lists
// and the fallback cache have no lock, so calls must not overlap.
class FontFolderFonts final : public SystemFonts {
  public:
    FontFolderFonts() {
        if (FT_Init_FreeType(&library_) != 0) {
            // With a null library open() returns null for every file, so the face list stays
            // empty. default_face() still answers, as it looks at file names only.
            library_ = nullptr;
        }
    }
    ~FontFolderFonts() override {
        if (library_ != nullptr) {
            FT_Done_FreeType(library_);
        }
    }

    std::optional<SystemFontFile> default_face() override {
        // The names form the outer loop so that their order decides, not the order of the files.
        for (std::wstring_view name : kDefaultFaces) {
            for (const std::filesystem::path& file : files()) {
                if (lower(file.filename().wstring()) == name) {
                    return SystemFontFile{file, 0};
                }
            }
        }
        return std::nullopt;
    }

    std::optional<SystemFontFile> face_for(std::string_view family, FontWeight weight,
                                           FontStyle style) override {
        const FaceInfo* best = nullptr;
        int best_distance = 0;
        for (const FaceInfo& face : faces()) {
            // The family has to match exactly, including case.
            if (face.family != family) {
                continue;
            }
            // The wrong slant costs 1000, more than any gap between weights from 1 to 1000. Asked
            // for 700 italic, an italic of 400 scores 300 and an upright of 700 scores 1000, so
            // the italic wins. On a tie the earlier face stays: for 500, a 400 and a 600 both
            // score 100.
            const int distance = std::abs(int{face.weight} - int{weight.value}) +
                                 ((style == FontStyle::Italic) != face.italic ? 1000 : 0);
            if (best == nullptr || distance < best_distance) {
                best = &face;
                best_distance = distance;
            }
        }
        return best != nullptr ? std::optional(best->file) : std::nullopt;
    }

    std::optional<SystemFontFile> fallback_for(char32_t code_point) override {
        if (auto known = fallbacks_.find(code_point); known != fallbacks_.end()) {
            return known->second;
        }
        std::optional<SystemFontFile> found;
        // The order is built anew for each character not yet cached, and faces are opened one by
        // one until one has it.
        for (const FaceInfo& face : fallback_order()) {
            if (has_char(face.file, code_point)) {
                found = face.file;
                break;
            }
        }
        // An empty answer is stored as well, so a character found nowhere doesn't open every face
        // again.
        fallbacks_.emplace(code_point, found);
        return found;
    }

    std::vector<std::string> families() override {
        std::vector<std::string> names;
        for (const FaceInfo& face : faces()) {
            names.push_back(face.family);
        }
        // Faces such as regular and bold share a family name; sorting puts the equal names side by
        // side for unique to remove.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

  private:
    const std::vector<std::filesystem::path>& files() {
        if (files_) {
            return *files_;
        }
        // Set before reading, so a folder that can't be read leaves an empty list and isn't tried
        // again.
        files_.emplace();
        std::error_code error;
        // With the error code a folder that can't be opened gives an iterator already at its end
        // instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(font_folder(), error)) {
            const std::wstring extension = lower(entry.path().extension().wstring());
            if (extension == L".ttf" || extension == L".ttc" || extension == L".otf") {
                files_->push_back(entry.path());
            }
        }
        // Directory order is unspecified. Sorting by lowered name makes ties between faces and the
        // fallback order the same on each run.
        std::sort(files_->begin(), files_->end(), [](const auto& a, const auto& b) {
            return lower(a.filename().wstring()) < lower(b.filename().wstring());
        });
        return *files_;
    }

    // Every face of every file, read once (names and weights only).
    const std::vector<FaceInfo>& faces() {
        if (faces_) {
            return *faces_;
        }
        faces_.emplace();
        for (const std::filesystem::path& file : files()) {
            // The count starts at 1 so that face 0 gets opened, and that face then tells the real
            // number: a collection of three is read at 0, 1 and 2. A face that can't be opened
            // ends its file.
            for (FT_Long index = 0, count = 1; index < count; ++index) {
                FT_Face face = open(file, index);
                if (face == nullptr) {
                    break;
                }
                count = face->num_faces;
                FaceInfo info{{file, static_cast<std::uint32_t>(index)},
                              face->family_name ? face->family_name : "",
                              400,
                              (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0};
                // The table and the family name belong to the face, so both are read before
                // FT_Done_Face.
                if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
                    info.weight = os2->usWeightClass;
                }
                FT_Done_Face(face);
                faces_->push_back(std::move(info));
            }
        }
        return *faces_;
    }

    // Preferred files come first in the order of their list, then the remaining faces. The second
    // loop leaves out the preferred names so that no face is tried twice.
    std::vector<FaceInfo> fallback_order() {
        std::vector<FaceInfo> order;
        for (std::wstring_view name : kPreferredFallbacks) {
            for (const FaceInfo& face : faces()) {
                if (lower(face.file.path.filename().wstring()) == name) {
                    order.push_back(face);
                }
            }
        }
        for (const FaceInfo& face : faces()) {
            const std::wstring name = lower(face.file.path.filename().wstring());
            if (std::find(kPreferredFallbacks.begin(), kPreferredFallbacks.end(), name) ==
                kPreferredFallbacks.end()) {
                order.push_back(face);
            }
        }
        return order;
    }

    bool has_char(const SystemFontFile& file, char32_t code_point) {
        FT_Face face = open(file.path, static_cast<FT_Long>(file.index));
        if (face == nullptr) {
            return false;
        }
        // Index 0 is the missing-glyph box, so it means the face lacks the character.
        const bool has = FT_Get_Char_Index(face, code_point) != 0;
        FT_Done_Face(face);
        return has;
    }

    // The caller owns the returned face and must release it with FT_Done_Face; null means the face
    // is to be skipped.
    FT_Face open(const std::filesystem::path& file, FT_Long index) {
        if (library_ == nullptr) {
            return nullptr;
        }
        // FreeType takes narrow paths; the system's font folder is ASCII, and a face whose path
        // is not is skipped.
        const std::wstring wide = file.wstring();
        if (std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 0x7f; })) {
            return nullptr;
        }
        // Every character is at most 0x7f by now, so narrowing one by one loses nothing.
        const std::string narrow(wide.begin(), wide.end());
        FT_Face face = nullptr;
        if (FT_New_Face(library_, narrow.c_str(), index, &face) != 0) {
            return nullptr;
        }
        return face;
    }

    FT_Library library_ = nullptr;
    // An empty optional means not read yet, which differs from read and found empty.
    std::optional<std::vector<std::filesystem::path>> files_;
    std::optional<std::vector<FaceInfo>> faces_;
    std::unordered_map<char32_t, std::optional<SystemFontFile>> fallbacks_;
};

}  // namespace

// Only FreeType is started here; the folder is read at the first question that needs it.
std::unique_ptr<SystemFonts> make_system_fonts() {
    return std::make_unique<FontFolderFonts>();
}

}  // namespace ui
