#pragma once

// Where the text system finds faces that the application did not add: the system's default face,
// installed families by name, and a face for a character that no other face has. One
// implementation per operating system: fontconfig on Linux, the system's font folder on Windows.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/font.hpp"

namespace ui {

struct SystemFontFile {
    std::filesystem::path path;
    std::uint32_t index = 0;  // the face within a collection file
    bool operator==(const SystemFontFile&) const = default;
};

class SystemFonts {
  public:
    virtual ~SystemFonts() = default;
    // The system's ordinary sans-serif face.
    virtual std::optional<SystemFontFile> default_face() = 0;
    // An installed face of exactly this family, the closest in weight and style.
    virtual std::optional<SystemFontFile> face_for(std::string_view family, FontWeight weight,
                                                   FontStyle style) = 0;
    // A face that has a glyph for the character.
    virtual std::optional<SystemFontFile> fallback_for(char32_t code_point) = 0;
    virtual std::vector<std::string> families() = 0;
};

// This operating system's fonts.
std::unique_ptr<SystemFonts> make_system_fonts();

// No system fonts at all: only faces the application adds (tests that must not depend on the
// machine's fonts).
std::unique_ptr<SystemFonts> make_no_system_fonts();

}  // namespace ui
