#pragma once

// Avatar: a person or thing as a round picture. The image at `src` when it loads; otherwise an
// icon, or up to two initials, on a circle tinted in the avatar's colour; optionally with a status
// dot (a Chip) on one corner. Buttons, alerts and toasts embed it. The size comes in nine steps
// (16 to 48 px across) times `scale`; colour and size may come from a provider's AvatarDefaults.
//
// A render-once record: build it, hand it to a parent (or to a Button), and it renders in the
// frame that lays it out. The circle's element id is "avatar-" + alt + "-" + src.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/components/action/chip.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::data_display {

using action::ChipPosition;
using action::ColorRole;

// A size step from 0 to 8 (16 + 4 × step pixels across at scale 1).
using AvatarSize = std::uint8_t;
inline constexpr AvatarSize kDefaultAvatarSize = 4;
inline constexpr AvatarSize kMaxAvatarSize = 8;

// A provider value: absent fields are stored as 0xFF.
struct AvatarDefaults {
    std::uint8_t color = 0xFF;  // a ColorRole
    std::uint8_t size = 0xFF;   // an AvatarSize
};

// The status dot: hidden (the circle still sits in the chip's wrapper), shown, or no chip at all.
enum class AvatarChip : std::uint8_t { Hidden = 0, Shown = 1, None = 2 };

// What avatar_content draws.
struct AvatarContent {
    std::string initials;
    std::optional<std::string> icon;
    ui::Hsla text_color;
    float font_size = 0;
};

// `text` when it is present and not empty; else the first character of each of the first two
// words of `alt` (split at U+0020 only, empty words skipped, case kept); else the empty text.
// Bytes that are not UTF-8 count as U+FFFD each; a character is never split.
std::string avatar_initials(const std::optional<std::string>& text, const std::optional<std::string>& alt);

// The icon in the text colour, or a truncating box with the initials (a no-break space when there
// are none, so the line keeps its height).
ui::AnyElement avatar_content(const AvatarContent& content);

// Diameter and font size of a step at a scale; a scale that is not finite or below 0 counts as 1.
float avatar_diameter(AvatarSize step, float scale);
float avatar_font_size(AvatarSize step, float scale);

class Avatar {
  public:
    Avatar() = default;

    Avatar&& src(std::string source) {
        src_ = std::move(source);
        return std::move(*this);
    }
    // The accessible name and the source of the initials.
    Avatar&& alt(std::string text) {
        alt_ = std::move(text);
        return std::move(*this);
    }
    Avatar&& icon(std::string name) {
        icon_ = std::move(name);
        return std::move(*this);
    }
    // Shown in place of initials computed from `alt`.
    Avatar&& text(std::string text) {
        text_ = std::move(text);
        return std::move(*this);
    }
    Avatar&& scale(float factor) {
        scale_ = factor;
        return std::move(*this);
    }
    Avatar&& color(ColorRole role) {
        color_ = static_cast<std::uint8_t>(role);
        return std::move(*this);
    }
    // A step above 8 draws as 8.
    Avatar&& size(AvatarSize step) {
        size_ = step;
        return std::move(*this);
    }
    Avatar&& chip(AvatarChip mode) {
        chip_ = mode;
        return std::move(*this);
    }
    Avatar&& chip_text(std::string text) {
        chip_text_ = std::move(text);
        return std::move(*this);
    }
    Avatar&& chip_color(ColorRole role) {
        chip_color_ = role;
        return std::move(*this);
    }
    Avatar&& chip_position(ChipPosition position) {
        chip_position_ = position;
        return std::move(*this);
    }
    Avatar&& chip_inset(bool inset = true) {
        chip_inset_ = inset;
        return std::move(*this);
    }
    // Applied over the circle's own style.
    Avatar&& style(ui::StyleRefinement refinement) {
        style_ = std::move(refinement);
        return std::move(*this);
    }

    bool has_size() const { return size_ != 0xFF; }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    std::optional<ui::StyleRefinement> style_;
    std::optional<std::string> chip_text_;
    ColorRole chip_color_ = ColorRole::Primary;
    ChipPosition chip_position_ = ChipPosition::TopRight;
    bool chip_inset_ = false;
    AvatarChip chip_ = AvatarChip::None;
    std::optional<std::string> src_;
    std::optional<std::string> alt_;
    std::optional<std::string> icon_;
    std::optional<std::string> text_;
    float scale_ = 1;
    std::uint8_t color_ = 0xFF;
    std::uint8_t size_ = 0xFF;
};

}  // namespace vemo_ui::components::data_display
