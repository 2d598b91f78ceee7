/*
 * Builds the content and footer of one of four layouts, chosen by the launch mode: the install
 * choices, the uninstall confirmation, or one of two notices that offer only Close. ready_screen
 * picks the layout and hands its builder the weak handle. The builders read the Setup as const;
 * what the user does comes back through callbacks that reach the Setup by that handle and call one
 * of its methods. install_kind and elevation_needed work out the wording and the main button's
 * icon from the Setup on each call, so no second copy of that state is kept here.
 */
#include "src/setup/window/ready_screen.hpp"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "src/setup/sentence_case.hpp"
#include "src/setup/window/builders.hpp"
#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/action/button.hpp"
#include "vemo_ui/src/components/forms/checkbox.hpp"
#include "vemo_ui/src/components/forms/radio_group.hpp"

namespace kavrel::setup::view {

namespace {

using bundle::Choice;
using vemo_ui::components::action::Button;
using vemo_ui::components::action::ButtonSize;
using vemo_ui::components::action::ButtonVariant;
using vemo_ui::components::action::ColorRole;
using vemo_ui::components::forms::Checkbox;
using vemo_ui::components::forms::CheckState;
using vemo_ui::components::forms::CheckVariant;
using vemo_ui::components::forms::RadioGroup;
using vemo_ui::components::forms::RadioItem;

constexpr const char* kShieldIcon = "i-lucide-shield";
// The two scope cards share the content's width, with the radio list's 0.5 rem between them.
constexpr float kScopeCardWidth = (kContentWidth - 8) / 2;

// What each install kind says, by InstallKind.
struct KindTexts {
    const char* verb;  // the heading's and the button's word
    const char* icon;
};
// Indexed by the enumerator's number, so the rows must stand in InstallKind's order; swapping two
// would put one kind's verb and icon on another's screen.
constexpr KindTexts kKindTexts[] = {
    {"Install", "i-lucide-download"},
    {"Update", "i-lucide-circle-arrow-up"},
    {"Reinstall", "i-lucide-rotate-cw"},
};
// Checks the table's length only: a new InstallKind needs its row, and this number, changed by
// hand.
static_assert(std::size(kKindTexts) == 3, "one row per InstallKind");

const KindTexts& texts_of(InstallKind kind) {
    return kKindTexts[static_cast<std::size_t>(kind)];
}

CheckState checked_if(bool on) {
    return on ? CheckState::Checked : CheckState::Unchecked;
}

using Clicked = void (Setup::*)(ui::Window&, ui::Context<Setup>&);

// The footer's main button: medium and solid, with its icon before the label.
ui::AnyElement main_button(const char* id, std::string label, std::string icon, ColorRole color,
                           ui::WeakEntity<Setup> handle, Clicked clicked) {
    // Binds the member pointer and the weak handle into one callable that takes the window and the
    // app, which lets this builder serve both install_clicked and uninstall_clicked.
    auto click =
        on_setup(std::move(handle), [clicked](Setup& state, ui::Window& window, ui::Context<Setup>& cx) {
            (state.*clicked)(window, cx);
        });
    Button button(ui::ElementId(id), std::move(label));
    button.icon = std::move(icon);
    button.size = ButtonSize::Medium;
    button.variant = ButtonVariant::Filled;
    return std::move(button).with_color(color).with_on_click(
        [click = std::move(click)](const ui::ClickEvent&, ui::Window& window, ui::App& app) {
            click(window, app);
        });
}

// A checkbox that hands its new state to one of the Setup's handlers.
using Checked = void (Setup::*)(bool, ui::Window&, ui::Context<Setup>&);
// The tick is drawn from `checked`, the Setup's own value, and a change goes to the member
// `changed` through the weak handle. The result of the update is dropped, so a change that can't
// be delivered is passed over.
Checkbox handled_checkbox(const char* id, std::string label, std::string description, bool checked,
                          ui::WeakEntity<Setup> handle, Checked changed) {
    return Checkbox(ui::ElementId(id), std::move(label))
        .set_description(std::move(description))
        .set_value(checked_if(checked))
        .set_on_change([handle = std::move(handle), changed](bool on, ui::Window& window, ui::App& app) {
            (void)handle.update(
                app, [&](Setup& state, ui::Context<Setup>& cx) { (state.*changed)(on, window, cx); });
        });
}

// --- Install mode -------------------------------------------------------------------------------

ui::AnyElement scope_choice(const Setup& setup, ui::WeakEntity<Setup> handle) {
    // Without options the first card is chosen. The group's values are positions in the order the
    // items are added, 0 for "Just for you" and 1 for "Everyone on this PC", and on_scope_changed
    // receives the same number, so reordering the cards means changing both ends.
    const bool per_machine = setup.options && setup.options->per_machine;
    return RadioGroup(ui::ElementId("scope"))
        .set_legend("Install for")
        .add_item(RadioItem{
            .width = kScopeCardWidth, .label = "Just for you", .description = "No administrator needed"})
        .add_item(RadioItem{.width = kScopeCardWidth,
                            .label = "Everyone on this PC",
                            .description = "Windows asks for an administrator"})
        .set_value(std::uint64_t{per_machine ? 1u : 0u})
        .set_vertical(false)
        .set_variant(CheckVariant::Card)
        .set_on_change([handle = std::move(handle)](std::uint64_t index, ui::Window& window, ui::App& app) {
            (void)handle.update(app, [&](Setup& state, ui::Context<Setup>& cx) {
                state.on_scope_changed(static_cast<std::size_t>(index), window, cx);
            });
        });
}

// The visible label is the bare word "Change", so the accessible label says what it changes.
ui::AnyElement change_folder_button(ui::WeakEntity<Setup> handle) {
    auto click = on_setup(std::move(handle), [](Setup& state, ui::Window& window, ui::Context<Setup>& cx) {
        state.choose_folder(window, cx);
    });
    return Button(ui::ElementId("change-folder"), "Change")
        .with_accessible_label("Change the folder")
        .with_size(ButtonSize::Small)
        .with_variant(ButtonVariant::Outlined)
        .with_color(ColorRole::Neutral)
        .with_on_click([click = std::move(click)](const ui::ClickEvent&, ui::Window& window, ui::App& app) {
            click(window, app);
        });
}

// Scope, folder and shortcuts can be chosen only on a fresh install; an update or reinstall shows
// the registered version and the folder as facts instead.
ScreenParts install_choices(const Setup& setup, const LaunchMode::Install& mode,
                            const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    const bundle::Manifest& manifest = mode.bundle->manifest;
    const InstallKind kind = install_kind(setup);
    const bool fresh = kind == InstallKind::Install;
    ScreenParts parts;
    parts.content.push_back(
        heading_block(std::string(texts_of(kind).verb) + " " + manifest.name, manifest.tagline, theme));

    // Ask puts the scope up for choice. Yes and No settle it in the manifest, and a fact row below
    // then states the outcome.
    if (fresh && manifest.all_users == Choice::Ask) {
        parts.content.push_back(scope_choice(setup, handle));
    }

    std::vector<ui::AnyElement> facts;
    if (fresh && manifest.all_users == Choice::Yes) {
        facts.push_back(fact_row("i-lucide-users-round", "For everyone on this PC",
                                 "Windows asks for an administrator", std::nullopt, theme));
    } else if (fresh && manifest.all_users == Choice::No) {
        facts.push_back(fact_row("i-lucide-user-round-check", "Just for you", "No administrator needed",
                                 std::nullopt, theme));
    } else if (!fresh) {
        // install_kind gives Update or Reinstall only when setup.installed is set, so it can be
        // dereferenced here without a check.
        const std::string& registered = setup.installed->version;
        // With "1.2.0" registered and "1.3.0" in the manifest the row reads "1.2.0 → 1.3.0"; with
        // "1.2.0" in both it reads "1.2.0 is already installed".
        std::string fact = kind == InstallKind::Update ? registered + " → " + manifest.version
                                                       : registered + " is already installed";
        facts.push_back(fact_row("i-lucide-refresh-cw", std::move(fact),
                                 "Your library and settings stay as they are", std::nullopt, theme));
    }
    // Stays empty when there are no options, and the row is then built without a path.
    std::optional<std::string> folder;
    if (setup.options) {
        folder = bundle::path_to_utf8(setup.options->folder);
    }
    std::optional<ui::AnyElement> change;
    if (fresh) {
        change = change_folder_button(handle);
    }
    facts.push_back(fact_row("i-lucide-folder", "Installs to", std::move(folder), std::move(change), theme));
    // The folder row is added in every case, so the card has at least one row; a fresh install
    // whose scope is Ask has just that one.
    parts.content.push_back(fact_card(std::move(facts), theme));

    const bool ask_start_menu = manifest.shortcuts.start_menu == Choice::Ask;
    const bool ask_desktop = manifest.shortcuts.desktop == Choice::Ask;
    if (fresh && (ask_start_menu || ask_desktop)) {
        ui::Div row = ui::div().flex().flex_row().gap(ui::rems(1.5f));
        // The cells grow equally, and the zero minimum width lets them shrink below their text's
        // natural width, so two boxes split the row evenly and a single one takes all of it.
        auto cell = [&row](Checkbox box) {
            row.child(ui::div().flex_col().flex_1().min_w(ui::px(0)).child(std::move(box)));
        };
        if (ask_start_menu) {
            cell(handled_checkbox(
                "start-menu", "Add to the Start menu", "Find " + manifest.name + " by searching for it",
                setup.options && setup.options->start_menu, handle, &Setup::on_start_menu_changed));
        }
        if (ask_desktop) {
            cell(handled_checkbox(
                "desktop", "Add a desktop shortcut", "Open " + manifest.name + " from the desktop",
                setup.options && setup.options->desktop, handle, &Setup::on_desktop_changed));
        }
        // `cell` holds the row by reference, so this move must come after the last box is added.
        parts.content.push_back(std::move(row));
    }

    parts.footer.push_back(close_button("Cancel", handle));
    // The verb stays the kind's own, while the icon gives way to the shield when elevation is
    // needed: a fresh install for everyone, run without administrator rights, shows "Install" with
    // the shield in place of the download icon.
    parts.footer.push_back(main_button("install", texts_of(kind).verb,
                                       elevation_needed(setup) ? kShieldIcon : texts_of(kind).icon,
                                       ColorRole::Primary, handle, &Setup::install_clicked));
    return parts;
}

// --- Uninstall mode -----------------------------------------------------------------------------

ScreenParts uninstall_confirmation(const Setup& setup, const LaunchMode::Uninstall& mode,
                                   const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    const std::string& name = mode.bundle->manifest.name;
    ScreenParts parts;
    parts.content.push_back(heading_block(
        "Uninstall " + name + "?",
        name + " and its shortcuts will be removed. You can install it again any time.", theme));
    // A manifest that lists no data gets no checkbox, and the confirmation then has nothing to
    // choose.
    if (!mode.bundle->manifest.data.empty()) {
        Checkbox remove_data =
            handled_checkbox("remove-data", "Also delete my library, settings and downloads",
                             "Keep them to pick up where you left off after reinstalling.", setup.remove_data,
                             handle, &Setup::on_remove_data_changed)
                .set_color(ColorRole::Error);
        // fact_card takes a list of rows, so the lone checkbox goes in as one, with its padding
        // set here.
        std::vector<ui::AnyElement> rows;
        rows.push_back(ui::div().p_x(ui::rems(1)).p_y(ui::rems(0.75f)).child(std::move(remove_data)));
        parts.content.push_back(fact_card(std::move(rows), theme));
    }
    parts.footer.push_back(close_button("Cancel", handle));
    parts.footer.push_back(main_button("uninstall", "Uninstall",
                                       elevation_needed(setup) ? kShieldIcon : "i-lucide-trash-2",
                                       ColorRole::Error, handle, &Setup::uninstall_clicked));
    return parts;
}

// --- Without a usable bundle --------------------------------------------------------------------

ScreenParts unusable_notice(const LaunchMode::Unusable& mode, const ui::WeakEntity<Setup>& handle,
                            const Theme& theme) {
    ScreenParts parts;
    parts.content.push_back(status_icon("i-lucide-file-warning", theme.error()));
    parts.content.push_back(
        heading_block("This setup file can't be used", sentence_case(mode.message), theme));
    parts.footer.push_back(close_button("Close", handle));
    return parts;
}

// The fallback for a mode that ready_screen doesn't match, so it takes nothing from the mode and
// its texts are fixed.
ScreenParts empty_notice(const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    ScreenParts parts;
    parts.content.push_back(status_icon("i-lucide-package-open", theme.primary()));
    parts.content.push_back(heading_block(
        "Kavrel installs apps",
        "On its own it has nothing to install. Apps come with their own copy, named after them.", theme));
    parts.footer.push_back(close_button("Close", handle));
    return parts;
}

}  // namespace

// Install also stands for "not in Install mode" and for "nothing registered", so a caller that
// gets Update or Reinstall can count on both an Install mode and a set setup.installed.
InstallKind install_kind(const Setup& setup) {
    const auto* install = setup.mode.get<LaunchMode::Install>();
    if (install == nullptr || !setup.installed) {
        return InstallKind::Install;
    }
    // The versions are compared for equality only: with "1.2.0" registered, a manifest at "1.2.0"
    // gives Reinstall, while "1.3.0" and "1.1.0" both give Update.
    return setup.installed->version == install->bundle->manifest.version ? InstallKind::Reinstall
                                                                         : InstallKind::Update;
}

// True only when the job is for the whole machine and the process isn't already running as an
// administrator; modes without a job give false.
bool elevation_needed(const Setup& setup) {
    if (setup.mode.get<LaunchMode::Install>() != nullptr) {
        // The scope is the one in the options, so the answer follows the card the user picks, and
        // without options it is false. is_admin is asked last, only for a per-machine install.
        return setup.options && setup.options->per_machine && !setup.system->is_admin();
    }
    if (const auto* uninstall = setup.mode.get<LaunchMode::Uninstall>()) {
        // An uninstall offers no scope choice, so the scope is looked up for the manifest and
        // folder through the system handle, which must therefore be set in this mode.
        return bundle::installed_per_machine(*setup.system, uninstall->bundle->manifest, uninstall->folder) &&
               !setup.system->is_admin();
    }
    return false;
}

ScreenParts ready_screen(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    if (const auto* install = setup.mode.get<LaunchMode::Install>()) {
        return install_choices(setup, *install, handle, theme);
    }
    if (const auto* uninstall = setup.mode.get<LaunchMode::Uninstall>()) {
        return uninstall_confirmation(setup, *uninstall, handle, theme);
    }
    if (const auto* unusable = setup.mode.get<LaunchMode::Unusable>()) {
        return unusable_notice(*unusable, handle, theme);
    }
    return empty_notice(handle, theme);
}

}  // namespace kavrel::setup::view
