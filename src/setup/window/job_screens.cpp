/*
 * Builds the screens for a job that is running, has finished or has failed, each as a list of
 * content elements and a list of footer buttons. What they show is read from the Setup at the
 * moment of the call: the launch mode separates installing from uninstalling, while the progress
 * and the step byte drive the bar, its labels and the list of steps. Building changes nothing in
 * the Setup. The footer buttons hold a weak handle and reach the Setup only when clicked, to close
 * the window, open the app or start the job again.
 */
#include "src/setup/window/job_screens.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "src/setup/animation.hpp"
#include "src/setup/progress.hpp"
#include "src/setup/window/builders.hpp"
#include "ui/animation/animation.hpp"
#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/feedback/alert.hpp"
#include "vemo_ui/src/components/feedback/progress.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"

namespace kavrel::setup::view {

namespace {

using vemo_ui::components::action::Button;
using vemo_ui::components::action::ButtonSize;
using vemo_ui::components::action::ButtonVariant;
using vemo_ui::components::action::ColorRole;
using vemo_ui::components::feedback::Alert;
using vemo_ui::components::feedback::AlertVariant;
using vemo_ui::components::feedback::Progress;
using vemo_ui::components::feedback::ProgressMax;
using vemo_ui::components::icon::Icon;

// The position is the step's byte: `step_label` looks a name up by it and `step_list` makes one
// row per entry in this order. A new or moved step has to change here as well.
constexpr std::array<const char*, 4> kStepNames = {"Getting ready", "Copying files", "Adding shortcuts",
                                                   "Finishing up"};

// A footer button: medium, solid, primary, with its icon before or after the label.
Button footer_button(const char* id, std::string label, ui::WeakEntity<Setup> handle,
                     std::function<void(Setup&, ui::Window&, ui::Context<Setup>&)> clicked) {
    // The handle is weak, so a button doesn't keep the Setup alive, and a click after the Setup is
    // gone does nothing.
    auto click = on_setup(std::move(handle), std::move(clicked));
    return std::move(Button(ui::ElementId(id), std::move(label))
                         .with_size(ButtonSize::Medium)
                         .with_variant(ButtonVariant::Filled)
                         .with_color(ColorRole::Primary)
                         .with_on_click([click = std::move(click)](const ui::ClickEvent&, ui::Window& window,
                                                                   ui::App& app) { click(window, app); }));
}

// --- Working --------------------------------------------------------------------------------------

// Any registered installation makes the install an update, whatever its version.
std::string working_title(const Setup& setup) {
    // The mode is tested before `installed`, so that an uninstall is never called an update. For
    // an app named Notes with a registered installation, the installer shows "Updating Notes…".
    const char* verb = setup.mode.get<LaunchMode::Uninstall>() != nullptr ? "Uninstalling"
                       : setup.installed                                  ? "Updating"
                                                                          : "Installing";
    return fmt::format("{} {}\u2026", verb, setup.app_name());
}

ui::AnyElement progress_block(const Setup& setup, const Theme& theme) {
    // The value is rounded once and used for both the bar and its label, so the two can't
    // disagree: 0.456 gives 46 in both. The stored progress isn't clamped, and it isn't clamped
    // here either.
    const float percentage = shown_percentage(setup.progress);
    Progress bar(ui::ElementId("progress"));
    bar.max = ProgressMax::number(100);
    bar.value = percentage;
    ui::Div under = ui::div()
                        .flex()
                        .flex_row()
                        .justify_between()
                        .child(static_text(step_label(setup.step), kTextXs, theme.text_soft()))
                        .child(static_text(percentage_label(percentage), kTextXs, theme.text_soft()));
    return ui::div().flex().flex_col().gap(ui::rems(0.5f)).child(std::move(bar)).child(std::move(under));
}

// One row of the install's steps. Each row has its own id, so the pulse of the current one starts
// afresh in each row and no two rows share an icon's state.
ui::AnyElement step_row(std::size_t index, std::size_t current, const Theme& theme) {
    // These defaults are the look of a step still to come; the branches below replace them. With
    // `current` at 2, rows 0 and 1 have a check, row 2 pulses and row 3 stays faint.
    const char* icon = "i-lucide-circle";
    ui::Hsla icon_color = theme.text_faint();
    ui::Hsla label_color = theme.text_faint();
    if (index < current) {
        icon = "i-lucide-circle-check";
        icon_color = theme.success();
        label_color = theme.text_medium();
    } else if (index == current) {
        icon = "i-lucide-loader-circle";
        icon_color = theme.primary();
        label_color = theme.text_strong();
    }
    ui::AnyElement shown_icon = Icon(icon).size(16).color(icon_color);
    // Only the current row is animated. The icon is wrapped in a box because the pulse works on a
    // style, and the box's opacity fades the icon inside it.
    if (index == current) {
        ui::Animation pulse;
        pulse.duration = kPulsePeriod;
        pulse.repeat = true;
        // With reduced motion it stands at its full brightness rather than dimmed.
        pulse.resting_progress = 0.5f;
        shown_icon = ui::with_animation(ui::div().flex().flex_shrink_0().child(std::move(shown_icon)),
                                        ui::ElementId("working"), std::move(pulse),
                                        [](ui::StyleRefinement& style, float t) { pulse_opacity(style, t); });
    }
    return ui::div()
        .id(ui::ElementId::named_integer("step", static_cast<std::int64_t>(index)))
        .flex()
        .flex_row()
        .items_center()
        .gap(ui::rems(0.75f))
        .p_x(ui::rems(1))
        .p_y(ui::rems(0.625f))
        .child(std::move(shown_icon))
        .child(static_text(kStepNames[index], kTextSm, label_color));
}

ui::AnyElement step_list(const Setup& setup, const Theme& theme) {
    // A byte beyond the known steps, such as `kNoStep`, falls back to 0. The list then marks its
    // first row as current instead of showing all four as done.
    const std::size_t current = setup.step < kStepNames.size() ? setup.step : 0;
    std::vector<ui::AnyElement> rows;
    for (std::size_t i = 0; i < kStepNames.size(); ++i) {
        rows.push_back(step_row(i, current, theme));
    }
    return fact_card(std::move(rows), theme);
}

// --- Done -----------------------------------------------------------------------------------------

ScreenParts install_done(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    const std::string name = shown_name(setup);
    ScreenParts parts;
    parts.content.push_back(status_icon("i-lucide-check", theme.success()));
    // `installed` chooses the wording here just as in `working_title`, so a job that was shown as
    // an update also ends as one.
    parts.content.push_back(
        heading_block(name + " is ready",
                      setup.installed ? "Updated and ready to go." : "Installed and ready to go.", theme));
    std::vector<ui::AnyElement> rows;
    // Each shortcut row needs both the options and the choice, so the screen promises only
    // shortcuts that were asked for. The row about updates is always added, which means the card
    // is never empty.
    if (setup.options && setup.options->start_menu) {
        rows.push_back(fact_row("i-lucide-layout-grid", "In the Start menu",
                                "Search for " + name + " any time", std::nullopt, theme));
    }
    if (setup.options && setup.options->desktop) {
        rows.push_back(fact_row("i-lucide-monitor", "On the desktop", "A shortcut is waiting there",
                                std::nullopt, theme));
    }
    rows.push_back(fact_row("i-lucide-sparkles", "Keeps itself up to date",
                            "New versions arrive quietly, with no setup", std::nullopt, theme));
    parts.content.push_back(fact_card(std::move(rows), theme));

    parts.footer.push_back(close_button("Close", handle));
    // The handler keeps its own copy of the path. Without one (a finished install always gives
    // one), the button starts nothing and closes all the same.
    std::filesystem::path program = setup.installed_exe.value_or(std::filesystem::path());
    // The path is moved into the handler, so the click doesn't depend on `installed_exe` or on
    // this call's local variables.
    parts.footer.push_back(footer_button("open", "Open " + name, handle,
                                         [program = std::move(program)](Setup& state, ui::Window& window,
                                                                        ui::Context<Setup>& cx) {
                                             if (program.empty()) {
                                                 state.close_window(window, cx);
                                             } else {
                                                 state.open_installed_app(program, window, cx);
                                             }
                                         })
                               .with_trailing_icon("i-lucide-arrow-right"));
    return parts;
}

ScreenParts uninstall_done(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    ScreenParts parts;
    parts.content.push_back(status_icon("i-lucide-check", theme.success()));
    // The sentence follows the choice in `remove_data`. Nothing on the disk is looked at here.
    parts.content.push_back(heading_block(shown_name(setup) + " has been removed",
                                          setup.remove_data
                                              ? "Its library, settings and downloads are gone too."
                                              : "Your library and settings are kept, for next time.",
                                          theme));
    parts.footer.push_back(close_button("Close", handle));
    return parts;
}

}  // namespace

float shown_percentage(float progress) {
    // Halves are rounded away from zero, so 0.125 gives 13. A progress of -0.004 becomes -0.4 and
    // then -0, which `percentage_label` has to deal with.
    return std::round(progress * 100.0f);
}

std::string percentage_label(float percentage) {
    // A progress just below zero rounds to -0, which reads as 0.
    return fmt::format("{:.0f}%", percentage + 0.0f);
}

const char* step_label(std::uint8_t step) {
    // A known byte is used as the index into the names, so 1 gives "Copying files". An uninstall
    // reports no step, and its `kNoStep` leads to the text at the end.
    if (const auto known = step_of(step)) {
        return kStepNames[step_byte(*known)];
    }
    return "Removing files";
}

ScreenParts working_screen(const Setup& setup, const Theme& theme) {
    ScreenParts parts;
    parts.content.push_back(heading_block(working_title(setup), "This only takes a moment.", theme));
    parts.content.push_back(progress_block(setup, theme));
    // The four names describe an install only. An uninstall has no steps to tick off, so it shows
    // just the bar and its labels.
    if (setup.mode.get<LaunchMode::Install>() != nullptr) {
        parts.content.push_back(step_list(setup, theme));
    }
    return parts;
}

ScreenParts done_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    // Every mode other than an uninstall gets the install's screen, so a new mode would end up
    // there unless it is handled here.
    if (setup.mode.get<LaunchMode::Uninstall>() != nullptr) {
        return uninstall_done(setup, handle, theme);
    }
    return install_done(setup, handle, theme);
}

ScreenParts failed_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    ScreenParts parts;
    parts.content.push_back(status_icon("i-lucide-triangle-alert", theme.error()));
    // The heading has no text under it because the reason follows in the alert below.
    parts.content.push_back(heading_block("Something went wrong", std::nullopt, theme));
    // The Setup keeps an old error through a retry and even after a success, so the text may only
    // be shown on this screen, where it belongs to the latest failure.
    Alert failure(ui::ElementId("failure"), setup.error);
    failure.icon = "i-lucide-circle-alert";
    parts.content.push_back(std::move(failure).set_color(ColorRole::Error).set_variant(AlertVariant::Subtle));

    parts.footer.push_back(close_button("Close", handle));
    // The retry runs `start_setup` again with the state as it stands. It needs no choice between
    // installing and uninstalling here, since the launch mode settles that.
    parts.footer.push_back(footer_button("retry", "Try again", handle,
                                         [](Setup& state, ui::Window& window, ui::Context<Setup>& cx) {
                                             state.start_setup(window, cx);
                                         })
                               .with_icon("i-lucide-rotate-cw"));
    return parts;
}

}  // namespace kavrel::setup::view
