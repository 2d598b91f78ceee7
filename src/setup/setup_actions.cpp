// What the window's controls do: the start buttons, the folder picker, the choices, closing and
// opening the installed app. Every handler runs on the UI thread inside an update of the Setup.

#include <utility>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/process/launch_app.hpp"
#include "src/setup/setup.hpp"

namespace kavrel::setup {

namespace {

bool is_separator(std::filesystem::path::value_type c) {
    return c == '/' || c == std::filesystem::path::preferred_separator;
}

// Waits for the picker's answer and applies its first path. A cancelled or failed picker, an empty
// answer, or a Setup that is gone by then changes nothing; any answer lets the next press open
// the picker again.
ui::Task<void> await_folder_choice(ui::OneshotReceiver<ui::PathPromptAnswer> pending,
                                   ui::WeakEntity<Setup> setup, ui::App& app, std::string app_name) {
    auto answer = co_await pending;
    std::optional<std::filesystem::path> folder;
    if (answer && *answer && answer->value() && !answer->value()->empty()) {
        folder = chosen_folder(answer->value()->front(), app_name);
    }
    (void)setup.update(app, [&](Setup& state, ui::Context<Setup>& cx) {
        state.choosing_folder = false;
        if (folder) {
            state.on_folder_picked(std::move(*folder), cx);
        }
    });
}

}  // namespace

std::filesystem::path chosen_folder(const std::filesystem::path& picked, std::string_view app_name) {
    auto text = picked.native();
    const std::size_t root = picked.root_path().native().size();
    while (text.size() > root && is_separator(text.back())) {
        text.pop_back();
    }
    std::filesystem::path folder(std::move(text));
    if (folder.has_root_name() && !folder.has_root_directory() && folder.relative_path().empty()) {
        // "C:" alone is the current folder of drive C ("C:Name" would be relative to it); a picked
        // drive means its root.
        auto root_text = folder.native();
        root_text.push_back(std::filesystem::path::preferred_separator);
        folder = std::filesystem::path(std::move(root_text));
    }
    if (bundle::path_to_utf8(folder.filename()) == app_name) {
        return folder;
    }
    return folder / bundle::path_from_utf8(app_name);
}

void Setup::install_clicked(ui::Window&, ui::Context<Setup>& cx) {
    start_install(cx);
}

void Setup::uninstall_clicked(ui::Window&, ui::Context<Setup>& cx) {
    start_uninstall(cx);
}

void Setup::start_setup(ui::Window&, ui::Context<Setup>& cx) {
    if (mode.get<LaunchMode::Uninstall>() != nullptr) {
        start_uninstall(cx);
    } else {
        start_install(cx);
    }
}

void Setup::choose_folder(ui::Window& window, ui::Context<Setup>& cx) {
    // One picker at a time, and only while the choices are shown.
    if (choosing_folder || screen != Screen::Ready) {
        return;
    }
    ui::App& app = cx.app();
    const ui::PathPromptOptions request{.files = false,
                                        .directories = true,
                                        .multiple = false,
                                        .prompt = std::string("Install here"),
                                        .owner = window.native_handle()};
    choosing_folder = true;
    auto pending = app.prompt_for_paths(request);
    // Nothing holds the task: the answer is applied when it comes.
    app.spawn(await_folder_choice(std::move(pending), cx.weak_entity(), app, std::string(app_name())))
        .detach();
}

void Setup::on_folder_picked(std::filesystem::path folder, ui::Context<Setup>& cx) {
    // An answer that comes once a job has started must not change the folder it works on, nor the one
    // "Try again" would use.
    if (screen != Screen::Ready) {
        return;
    }
    if (options) {
        options->folder = std::move(folder);
        folder_picked = true;
    }
    cx.notify();
}

void Setup::on_scope_changed(std::size_t value, ui::Window&, ui::Context<Setup>& cx) {
    if (mode.get<LaunchMode::Install>() == nullptr) {
        return;
    }
    const bool per_machine = value == 1;
    if (options) {
        options->per_machine = per_machine;
        // A folder the user picked stays; the default one follows the scope where there is one.
        if (!folder_picked) {
            if (auto folder =
                    bundle::default_install_folder(*system, app_name(), bundle::scope_of(per_machine))) {
                options->folder = std::move(*folder);
            }
        }
    }
    cx.notify();
}

void Setup::on_start_menu_changed(bool checked, ui::Window&, ui::Context<Setup>& cx) {
    if (options) {
        options->start_menu = checked;
    }
    cx.notify();
}

void Setup::on_desktop_changed(bool checked, ui::Window&, ui::Context<Setup>& cx) {
    if (options) {
        options->desktop = checked;
    }
    cx.notify();
}

void Setup::on_remove_data_changed(bool checked, ui::Window&, ui::Context<Setup>& cx) {
    remove_data = checked;
    cx.notify();
}

void Setup::close_window(ui::Window& window, ui::Context<Setup>&) {
    window.close();
}

void Setup::open_installed_app(const std::filesystem::path& program, ui::Window& window,
                               ui::Context<Setup>&) {
    launch_app(program);
    window.close();
}

}  // namespace kavrel::setup
