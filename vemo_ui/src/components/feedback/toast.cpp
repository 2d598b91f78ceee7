/*
 * Turns a Toast record into a card element. Rendering first merges the provider defaults into the
 * record, because orientation and colour steer everything after it. It then adds the avatar or
 * icon, the text column, the trailing buttons and the progress bar, and finally sets focus,
 * shadows and the accessibility node. The record is consumed, so handlers keep their own copies of
 * the callbacks and the id. The public helpers for colours, shadows, initials and flat text hold
 * the rules that the rendering shares with other callers.
 */
#include "vemo_ui/src/components/feedback/toast.hpp"

#include "ui/core/utf8.hpp"
#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/unicode/upper_case.hpp"
#include "ui/unicode/white_space.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/data_display/avatar.hpp"
#include "vemo_ui/src/components/feedback/close_button.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"
#include "vemo_ui/src/components/feedback/role_color.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::feedback {
namespace {

// In provider defaults, this value means that the scope does not set an orientation.
constexpr std::uint8_t kNoOrientation = 2;
// The same for colour: a scope carrying this value leaves the choice to the next one.
constexpr std::uint8_t kNoColor = 255;
constexpr data_display::AvatarSize kToastAvatarSize = 7;
constexpr float kInitialsBox = 44;
constexpr float kInitialsText = 22;
constexpr float kIconSize = 20;
constexpr float kToastFullyRounded = 9999;

// Merges the defaults of the surrounding scopes, each field on its own. With {2, 255} visited
// first and {1, 5} next, the first sets nothing and the result is orientation 1 and colour 5.
void apply_defaults(Toast& record, const ui::App& app) {
    bool found = false;
    std::optional<std::uint8_t> orientation;
    std::optional<std::uint8_t> color;
    providers::for_each_component_defaults<Toast, ToastDefaults>(app, [&](const ToastDefaults& defaults) {
        found = true;
        // The first scope that sets a value wins; later ones are ignored for that field, hence the
        // check that it is still empty.
        if (!orientation && defaults.orientation != kNoOrientation) {
            orientation = defaults.orientation;
        }
        if (!color && defaults.color != kNoColor) {
            color = defaults.color;
        }
    });
    if (!found) {
        return;
    }
    // The explicit flag decides, not the value, so an author can insist on a colour that equals
    // the default. The cast is unchecked: a default must be a valid enumerator or the "not set"
    // value.
    if (color && !record.color_explicit) {
        record.color = static_cast<ColorRole>(*color);
    }
    if (orientation && !record.orientation_explicit) {
        record.orientation = static_cast<ToastOrientation>(*orientation);
    }
}

// Runs of separators need no special care here: the caller only notes that a new word may start.
bool splits_words(char32_t c) {
    return c == U'-' || c == U'_' || c == U'.' || ui::is_white_space(c);
}

// A plain text as it is; runs joined into one text, each with a highlight over its own bytes
// unless it changes neither colour nor weight.
ui::AnyElement styled_text(const ToastText& text, const theme::Theme& theme) {
    // A null text pointer counts as an empty text, here and in the runs below.
    if (const auto* plain = std::get_if<ToastText::Plain>(&text.kind)) {
        return ui::text(plain->text ? *plain->text : std::string());
    }
    std::string joined;
    std::vector<ui::TextRun> highlights;
    for (const TextRun& run : std::get<ToastText::Runs>(text.kind).runs) {
        // The length is in bytes, not characters, and is 0 for a null run, so it always equals
        // what was added to the joined text.
        const std::size_t length = run.text ? run.text->size() : 0;
        if (run.text) {
            joined += *run.text;
        }
        // An entry carries only a length, so its place follows from the ones before it. That is
        // why each run pushes one, even without colour or weight: skipping "Saved " (6 bytes)
        // would put the highlight of "draft" on bytes 0-5 instead of 6-11.
        ui::TextRun highlight{.len = length};
        if (run.color) {
            highlight.color = toast_accent_color(theme, *run.color);
        }
        if (run.bold) {
            highlight.weight = ui::FontWeight{700};
        }
        highlights.push_back(highlight);
    }
    return ui::text(std::move(joined), std::move(highlights));
}

// Draws the box even when the initials are empty, so an avatar without letters still takes its 44
// px place.
ui::AnyElement initials_box(std::string_view avatar, const theme::Theme& theme) {
    return ui::div()
        .flex()
        .flex_none()
        .items_center()
        .justify_center()
        .w(ui::px(kInitialsBox))
        .h(ui::px(kInitialsBox))
        .rounded(kToastFullyRounded)
        .bg(theme.background_raised())
        .text_size(ui::px(kInitialsText))
        .line_height(ui::LineHeight::relative(1))
        .font_weight(ui::FontWeight{500})
        .text_color(theme.text_soft())
        .child(ui::text(toast_initials(avatar)));
}

// At most one: the avatar (a picture, or initials), else the icon.
ui::AnyElement leading_part(const Toast& record, const theme::Theme& theme) {
    // An avatar that is set wins over the icon even when its text is empty; that case ends in an
    // empty initials box.
    if (record.avatar) {
        if (is_avatar_address(*record.avatar)) {
            return data_display::Avatar().src(*record.avatar).size(kToastAvatarSize);
        }
        return initials_box(*record.avatar, theme);
    }
    if (record.icon) {
        return icon::Icon(*record.icon).size(kIconSize).color(toast_accent_color(theme, record.color));
    }
    // The caller tests for this empty element and then adds no child, so no gap appears before the
    // text.
    return {};
}

// Each button stops the click, runs the action's own handler, then closes the toast when asked.
void add_action_buttons(ui::Div& row, const Toast& record) {
    // The ids count from 0 by position, as in "action-0", which keeps the buttons of one toast
    // apart.
    for (std::size_t i = 0; i < record.actions.size(); ++i) {
        const ToastAction& action = record.actions[i];
        action::Button button(ui::ElementId("action-" + std::to_string(i)), action.label.value_or(""));
        if (action.icon) {
            (void)std::move(button).with_icon(*action.icon);
        }
        (void)std::move(button)
            .with_size(action::ButtonSize::ExtraSmall)
            .with_color(action.color.value_or(record.color))
            .with_variant(static_cast<action::ButtonVariant>(action.variant))
            .with_on_click([on_click = action.on_click, close = action.close, on_close = record.on_close,
                            id = record.id](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                // Stopping comes first and without conditions, so a click on an action with no
                // handler does not reach the elements around the toast either.
                a.stop_propagation();
                if (on_click) {
                    (*on_click)(w, a);
                }
                // Closing needs both the action's flag and a callback. It comes after the action's
                // own handler, which therefore still runs before the toast is asked to close.
                if (close && on_close) {
                    (*on_close)(id ? *id : std::string(), w, a);
                }
            });
        row.child(std::move(button));
    }
}

}  // namespace

// A role without a colour of its own, such as Neutral, falls back to the strong text colour.
ui::Hsla toast_accent_color(const theme::Theme& theme, ColorRole role) {
    return role_color(theme, role).value_or(theme.text_strong());
}

// The same lookup with another fallback: a neutral ring uses the inverse background.
ui::Hsla toast_ring_color(const theme::Theme& theme, ColorRole role) {
    return role_color(theme, role).value_or(theme.background_inverse());
}

// The ring colour matters only with focus; at rest the border colour takes its place.
std::vector<ui::BoxShadow> toast_shadows(const theme::Theme& theme, ui::Hsla ring, bool focused) {
    const ui::Hsla shade = ui::hsla(0, 0, 0, 0.1f);
    // The two drop shadows are the same in both states, so gaining focus changes only the lines
    // around the card.
    std::vector<ui::BoxShadow> shadows{{shade, {0, 10}, 15, -3, false}, {shade, {0, 4}, 6, -4, false}};
    if (focused) {
        shadows.push_back({ring, {0, 0}, 0, 1, false});
        // This ring spreads 3 px and the solid one 1 px, so the pale colour shows 2 px beyond it.
        shadows.push_back({ring.opacity(0.25f), {0, 0}, 0, 3, false});
    } else {
        shadows.push_back({theme.border(), {0, 0}, 0, 1, false});
    }
    return shadows;
}

float toast_radius(const theme::Theme& theme) {
    // Scales the theme's radius by 4/3: a radius_px of 6 gives 8.
    return 2 * (theme.radius_px / 1.5f);
}

bool is_avatar_address(std::string_view avatar) {
    // Only the prefix is checked, with its case. "http:/" fails for want of a slash, while nothing
    // after the prefix is looked at.
    return avatar.starts_with("http://") || avatar.starts_with("https://");
}

// Works on decoded code points, so a letter of several bytes counts as one character.
std::string toast_initials(std::string_view avatar) {
    std::size_t characters = 0;
    // Counting stops at three, as the only question is whether the text is shorter than that; a
    // long text is not decoded to its end.
    for (std::size_t at = 0; at < avatar.size() && characters < 3; ++characters) {
        at += ui::utf8::decode(avatar, at).length;
    }
    // Up to two characters are kept whole, separators included: "ox" gives "OX" and "a-" gives
    // "A-". An empty text stays empty.
    if (characters < 3) {
        return ui::upper_case_text(avatar);
    }
    std::string initials;
    int words = 0;
    bool at_word_start = true;
    for (std::size_t at = 0; at < avatar.size() && words < 2;) {
        const ui::utf8::Decoded decoded = ui::utf8::decode(avatar, at);
        // A separator only raises the flag, and the next other character takes a letter and lowers
        // it. So "_under_score" gives U and S, with no empty word before the first underscore.
        if (splits_words(decoded.code_point)) {
            at_word_start = true;
        } else if (at_word_start) {
            ui::utf8::append(initials, decoded.code_point);
            at_word_start = false;
            ++words;
        }
        at += decoded.length;
    }
    // Upper-casing comes last because it can add letters: words starting with a sharp s and a z
    // are two initials but become "SSZ". Cutting afterwards would lose the Z.
    return ui::upper_case_text(initials);
}

// Joins the runs in the same way as the drawn text, so what is announced matches what is shown.
std::string flat_text(const ToastText& text) {
    if (const auto* plain = std::get_if<ToastText::Plain>(&text.kind)) {
        return plain->text ? *plain->text : std::string();
    }
    std::string joined;
    for (const TextRun& run : std::get<ToastText::Runs>(text.kind).runs) {
        if (run.text) {
            joined += *run.text;
        }
    }
    return joined;
}

// Callable only on an expiring record, whose contents move on into the rendering.
ui::AnyElement Toast::render(ui::Window& window, ui::App& app) && {
    return render_toast(std::move(*this), window, app);
}

ui::AnyElement render_toast(Toast record, ui::Window& window, ui::App& app) {
    // Holding the shared pointer keeps the theme alive for as long as the reference below is used.
    const std::shared_ptr<const theme::Theme> current = theme::theme(app);
    const theme::Theme& t = *current;
    // Must come before orientation and colour are read, or the layout would ignore the providers.
    apply_defaults(record, app);
    const bool vertical = record.orientation == ToastOrientation::Vertical;
    const bool has_actions = !record.actions.empty();
    // The opacity goes to the leading part, the column, the trailing group and the bar, not to the
    // card, so its background and shadows are not faded by it.
    const float opacity = record.opacity;
    const std::string& id = record.id_text();

    ui::Div card = ui::div()
                       .id(ui::ElementId(id))
                       .flex()
                       .flex_row()
                       .relative()
                       .w_full()
                       .overflow_hidden()
                       .bg(t.background())
                       .rounded(toast_radius(t))
                       .p(ui::rems(1))
                       .gap(ui::px(10));
    if (vertical) {
        card.items_start();
    } else {
        card.items_center();
    }

    if (ui::AnyElement leading = leading_part(record, t); !leading.empty()) {
        card.child(ui::div().flex().flex_none().opacity(opacity).child(std::move(leading)));
    }

    // Starting from zero width and growing, the column takes just the space the other parts leave.
    // With the minimum at zero, long words cannot push the trailing buttons out.
    ui::Div column = ui::div()
                         .flex()
                         .flex_col()
                         .flex_grow(1)
                         .flex_shrink(1)
                         .flex_basis(ui::percent(0))
                         .w(ui::px(0))
                         .min_w(ui::px(0))
                         .opacity(opacity)
                         .text_size(ui::rems(0.875f))
                         .line_height(ui::LineHeight::pixels(ui::rems(1.25f).value));
    if (record.title) {
        column.child(ui::div()
                         .font_weight(ui::FontWeight{500})
                         .text_color(t.text_strong())
                         .child(styled_text(*record.title, t)));
    }
    if (record.description) {
        ui::Div description = ui::div().text_color(t.text_soft()).child(styled_text(*record.description, t));
        // The margin separates the description from a title, so without one the description starts
        // at the top of the column.
        if (record.title) {
            description.m_t(ui::rems(0.25f));
        }
        column.child(std::move(description));
    }
    // Vertical actions sit inside the column, below the texts, and so share its opacity and left
    // edge.
    if (vertical && has_actions) {
        ui::Div row =
            ui::div().flex().flex_row().flex_none().gap(ui::rems(0.375f)).items_start().m_t(ui::px(10));
        add_action_buttons(row, record);
        column.child(std::move(row));
    }
    card.child(std::move(column));

    // A vertical toast gets this group only for its close button. Without this test, an empty
    // group would still cost the card's 10 px gap.
    if ((!vertical && has_actions) || record.close) {
        ui::Div trailing =
            ui::div().flex().flex_row().flex_none().gap(ui::rems(0.375f)).items_center().opacity(opacity);
        if (!vertical) {
            add_action_buttons(trailing, record);
        }
        if (record.close) {
            CloseButton close;
            close.label_key = "toast.close";
            close.icon = record.close_icon.value_or("i-lucide-x");
            close.color = record.close->color;
            close.variant = static_cast<Variant>(record.close->variant);
            close.round = record.close->round;
            // The handler is set even when there is no on_close; the click then simply has nothing
            // to call.
            close.on_click = std::make_shared<const CloseButton::ClickHandler>(
                [on_close = record.on_close, toast = record.id](const ui::ClickEvent&, ui::Window& w,
                                                                ui::App& a) {
                    if (on_close) {
                        (*on_close)(toast ? *toast : std::string(), w, a);
                    }
                });
            trailing.child(std::move(close));
        }
        card.child(std::move(trailing));
    }

    // An unset value and zero both leave the bar out.
    if (record.progress_value && *record.progress_value > 0) {
        Progress bar("progress");
        bar.max = ProgressMax::number(100);
        // The record holds a fraction and the bar counts to 100, so 0.5 becomes 50.
        bar.value = *record.progress_value * 100;
        bar.duration = record.time_left;
        (void)std::move(bar).set_color(record.progress_color.value_or(record.color)).set_size(2);
        // Placed absolutely along the bottom edge, the bar takes no room in the row and does not
        // shift the text.
        card.child(
            ui::div().absolute().left(ui::px(0)).right(ui::px(0)).bottom(ui::px(0)).opacity(opacity).child(
                std::move(bar)));
    }

    const ui::Hsla ring = toast_ring_color(t, record.color);
    bool focused = false;
    // Without a focus handle, the card has no key listener and keeps its resting shadows.
    if (record.focus_handle) {
        // The state is read once per render, so a change of focus shows with the next one.
        focused = record.focus_handle->is_focused(window);
        card.track_focus(*record.focus_handle);
        card.on_key_down([on_close = record.on_close, toast = record.id](const ui::KeyDownEvent& event,
                                                                         ui::Window& w, ui::App& a) {
            // Other keys return before the event is stopped and pass on to the elements outside.
            if (event.keystroke.key != "escape") {
                return;
            }
            // Escape stops here even without on_close, so it cannot also act on something around
            // the toast.
            a.stop_propagation();
            if (on_close) {
                (*on_close)(toast ? *toast : std::string(), w, a);
            }
        });
    }
    // Set after the focus check, since the list of shadows depends on it.
    card.shadow(toast_shadows(t, ring, focused));

    ui::AccessibilityProperties node;
    node.role = ui::AccessibilityRole::Status;
    // The title is the name when there is one. A description alone takes over as the name and is
    // not repeated as a description; with neither, the name is an empty text.
    if (record.title) {
        node.name = flat_text(*record.title);
        if (record.description) {
            node.description = flat_text(*record.description);
        }
    } else if (record.description) {
        node.name = flat_text(*record.description);
    } else {
        node.name = std::string();
    }
    card.accessibility(std::move(node));
    return card;
}

}  // namespace vemo_ui::components::feedback
