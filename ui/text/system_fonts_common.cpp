/*
 * Answers each font lookup with nullopt and the family listing with an empty vector, reached from
 * outside only through the SystemFonts interface.
 */
#include "ui/text/system_fonts.hpp"

namespace ui {

namespace {

// Holds no state, so separate instances behave alike.
class NoSystemFonts final : public SystemFonts {
  public:
    std::optional<SystemFontFile> default_face() override { return std::nullopt; }
    std::optional<SystemFontFile> face_for(std::string_view, FontWeight, FontStyle) override {
        return std::nullopt;
    }
    std::optional<SystemFontFile> fallback_for(char32_t) override { return std::nullopt; }
    std::vector<std::string> families() override { return {}; }
};

}  // namespace

std::unique_ptr<SystemFonts> make_no_system_fonts() {
    return std::make_unique<NoSystemFonts>();
}

}  // namespace ui
