#pragma once

// Chip: a small round status dot, optionally holding a short text, pinned to a corner of another
// element (an avatar, an icon, a button) or drawn on its own. Its colour and size can come from a
// provider's ChipDefaults for every chip that does not set its own.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/elements/element.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui
namespace vemo_ui::theme {
struct Theme;
}  // namespace vemo_ui::theme

namespace vemo_ui::components::action {

// A size step from 0 to 8; the dot is 4 + step pixels across.
using ChipSize = std::uint8_t;
inline constexpr ChipSize kMaxChipSize = 8;

enum class ChipPosition : std::uint8_t { TopRight = 0, BottomRight = 1, TopLeft = 2, BottomLeft = 3 };

// A provider value: absent fields are stored as 0xFF.
struct ChipDefaults {
    std::uint8_t color = 0xFF;  // a ColorRole
    std::uint8_t size = 0xFF;   // a ChipSize
};

// The dot's colour for a role (Neutral is the inverse background).
ui::Hsla chip_dot_color(const theme::Theme& theme, ColorRole role);

class Chip {
  public:
    // The element the dot is pinned to (none for a standalone dot).
    explicit Chip(ui::AnyElement content = {}) : content_(std::move(content)) {}

    Chip&& dot_content(ui::AnyElement element) {
        dot_content_ = std::move(element);
        return std::move(*this);
    }
    Chip&& text(std::string text) {
        text_ = std::move(text);
        return std::move(*this);
    }
    // A step above 8 draws as 8.
    Chip&& size(ChipSize step) {
        size_ = step;
        size_set_ = true;
        return std::move(*this);
    }
    Chip&& color(ColorRole role) {
        color_ = role;
        color_set_ = true;
        return std::move(*this);
    }
    Chip&& position(ChipPosition position) {
        position_ = position;
        return std::move(*this);
    }
    // Keeps the dot inside the content's corner rather than centred on it.
    Chip&& inset(bool inset = true) {
        inset_ = inset;
        return std::move(*this);
    }
    // The dot alone, without content and positioning.
    Chip&& standalone(bool standalone = true) {
        standalone_ = standalone;
        return std::move(*this);
    }
    Chip&& show(bool show) {
        show_ = show;
        return std::move(*this);
    }

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;

  private:
    ui::AnyElement dot_content_;
    ui::AnyElement content_;
    std::optional<std::string> text_;
    ChipSize size_ = 4;
    ColorRole color_ = ColorRole::Primary;
    ChipPosition position_ = ChipPosition::TopRight;
    bool color_set_ = false;
    bool size_set_ = false;
    bool inset_ = false;
    bool standalone_ = false;
    bool show_ = true;
};

}  // namespace vemo_ui::components::action
