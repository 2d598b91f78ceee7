#pragma once

// Toast: one toast drawn as a card: an avatar, initials or icon at the start, the title and
// description (and, vertical, the action buttons under them), the action buttons and close button
// at the end (horizontal), and a remaining-time bar along the bottom edge. A render-once record that
// keeps nothing between frames; the toast stack builds one per visible toast and fills the fields
// after the record's own. Assistive technology hears the card as a status message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/input/focus.hpp"
#include "ui/style/style.hpp"
#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/feedback/toast_record.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace vemo_ui::components::feedback {

// What a provider scope may set for the Toasts inside it.
struct ToastDefaults {
    std::uint8_t orientation = 2;  // a ToastOrientation; 2: absent
    std::uint8_t color = 255;      // a ColorRole; 255: absent
};

struct Toast : ToastRecord {
    std::optional<float> progress_value;          // share of the time left, 0 to 1; the bar shows above 0
    std::optional<ui::Duration> time_left;        // the running timer's; none: the bar stands still
    std::optional<ui::FocusHandle> focus_handle;  // makes the card focusable
    SharedToastCallback on_close;                 // the toast asks to be closed
    float opacity = 1;                            // of the content; the card stays opaque

    Toast() = default;
    explicit Toast(ToastRecord record) : ToastRecord(std::move(record)) {}

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

ui::AnyElement render_toast(Toast record, ui::Window& window, ui::App& app);

// --- The pieces render_toast is made of (tests read them) -------------------------------------------

// The icon's colour: the role's theme colour, `text_strong` for neutral.
ui::Hsla toast_accent_color(const theme::Theme& theme, ColorRole role);
// The focus rings' colour: the role's theme colour, `background_inverse` for neutral.
ui::Hsla toast_ring_color(const theme::Theme& theme, ColorRole role);
// The card's shadows at rest, or while it is focused.
std::vector<ui::BoxShadow> toast_shadows(const theme::Theme& theme, ui::Hsla ring, bool focused);
// Twice the theme's corner radius ÷ 1.5.
float toast_radius(const theme::Theme& theme);

// An avatar text that names an image: it starts with "http://" or "https://" (case-sensitive).
bool is_avatar_address(std::string_view avatar);
// The initials an avatar text that is not an address shows: under 3 characters the whole text,
// else the first characters of its first two words (split at Unicode white space, "-", "_" and
// "."), upper-cased by the full Unicode mapping.
std::string toast_initials(std::string_view avatar);

// The runs' texts joined with nothing between them (a plain text as it is).
std::string flat_text(const ToastText& text);

}  // namespace vemo_ui::components::feedback
