#pragma once

// ToastRecord: one toast as the application's toast list holds it (what it shows, how long it
// stays, whether it is still open), and the first part of the Toast card's options. Texts and
// callbacks are shared by reference count, so copying a record (every render reads the whole list)
// copies fields and the action list and shares the rest.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ui/tasks/time.hpp"
#include "vemo_ui/src/components/action/color_role.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::feedback {

using action::ColorRole;
using SharedText = std::shared_ptr<const std::string>;

// Called with the toast's id.
using ToastCallback = std::function<void(const std::string& toast_id, ui::Window&, ui::App&)>;
using SharedToastCallback = std::shared_ptr<const ToastCallback>;
using ToastActionCallback = std::function<void(ui::Window&, ui::App&)>;

enum class ToastOrientation : std::uint8_t { Horizontal = 0, Vertical = 1 };

// One piece of a text drawn in runs: its own colour (none: the text's) and weight.
struct TextRun {
    SharedText text{};
    std::optional<ColorRole> color{};
    bool bold = false;  // drawn at weight 700
};

// A title or description: one text, or runs drawn one after another as one text.
struct ToastText {
    struct Plain {
        SharedText text;
    };
    struct Runs {
        std::vector<TextRun> runs;
    };
    std::variant<Plain, Runs> kind;

    static ToastText plain(std::string text) {
        return {Plain{std::make_shared<const std::string>(std::move(text))}};
    }
    static ToastText runs(std::vector<TextRun> runs) { return {Runs{std::move(runs)}}; }
};

struct ToastAction {
    std::shared_ptr<const ToastActionCallback> on_click{};
    std::optional<std::string> label{};  // none: an empty label
    std::optional<std::string> icon{};
    std::optional<ColorRole> color{};  // none: the toast's
    std::uint8_t variant = 0;  // a Button variant: solid 0, outline 1, soft 2, subtle 3, ghost 4, link 5
    bool close = false;        // after on_click the toast closes as by its close button
};

struct ToastClose {
    bool round = false;
    std::uint8_t variant = 5;  // a close-button variant (link by default)
    ColorRole color = ColorRole::Neutral;
};

struct ToastRecord {
    std::optional<std::uint64_t> duration_ms{};  // none: the Toaster's default; 0: never closes by itself
    std::optional<ToastText> title{};
    std::optional<ToastText> description{};
    std::vector<ToastAction> actions{};
    std::optional<ui::Instant> dismissed_at{};  // when it was closed; none while open
    SharedText id{};                            // compared byte for byte
    std::optional<std::string> icon{};          // used when there is no avatar
    std::optional<std::string> avatar{};        // an image address, or a name whose initials show
    std::optional<std::string> close_icon{};    // none: "i-lucide-x"
    SharedToastCallback on_click{};             // the toast itself was clicked
    std::uint32_t bump_count = 0;               // a change plays the attention bump
    std::uint32_t restart_count = 0;            // a change starts the timer again from its full length
    ToastOrientation orientation = ToastOrientation::Horizontal;
    bool open = true;
    bool color_explicit = false;  // provider defaults leave `color` alone
    bool orientation_explicit = false;
    std::optional<ToastClose> close{};  // none: no close button
    std::optional<bool> progress{};     // the remaining-time bar; none: the Toaster decides
    ColorRole color = ColorRole::Primary;
    std::optional<ColorRole> progress_color{};  // none: `color`

    const std::string& id_text() const {
        static const std::string none;
        return id ? *id : none;
    }
};

}  // namespace vemo_ui::components::feedback
