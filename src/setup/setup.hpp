#pragma once

// kavrel::setup::Setup: the setup window's entity and the whole state its screens are drawn from.
//
// Sections:
//   fields     what the screens show and what a job takes along when it starts
//   jobs       starting an install or uninstall and applying its progress and outcome (setup_jobs.cpp)
//   handlers   what the window's controls do (setup_actions.cpp)
//
// One per process, created by the window-opening step, owned by the UI framework's App and touched
// only on the UI thread, so it has no lock. A running job reaches it only through a weak handle and
// never reads it; the bundle, the program bytes and the system interface are shared with the jobs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/engine/install_options.hpp"
#include "kavrel-bundle/src/system/system_interface.hpp"
#include "src/elevate/run_elevated.hpp"
#include "src/main/launch_mode.hpp"
#include "src/setup/jobs.hpp"
#include "src/setup/progress.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"

namespace kavrel::setup {

// The screen the view draws.
enum class Screen : std::uint8_t {
    Ready = 0,  // the installer's choices, the uninstaller's confirmation, or the pages without a job
    Working = 1,
    Done = 2,
    Failed = 3,
};

// The product's own name, where no bundle names an app.
inline constexpr std::string_view kProductName = "Kavrel";

struct Setup {
    // The initial state for the mode: in Install mode the options start from the registered
    // installation or the manifest (or, without any programs folder, the manifest's name as a
    // relative folder, which an install then refuses), and the registered installation is read;
    // every other mode has neither.
    Setup(LaunchMode launch_mode, std::shared_ptr<const bundle::SystemInterface> system_interface);

    // --- Fields --------------------------------------------------------------------------------
    std::string error;                                   // the last failure as a sentence (Failed only)
    std::optional<bundle::InstallOptions> options;       // the install choices; Install mode only
    std::optional<bundle::UninstallEntry> installed;     // found when the window opened; never changes
    std::optional<std::filesystem::path> installed_exe;  // the app's program after a successful install
    LaunchMode mode;                                     // never changes
    std::optional<ui::Task<void>> task;                  // the last job's pump; dropping it cancels it
    std::shared_ptr<const bundle::SystemInterface> system;
    // The app's icon inside the window: a copy of the bundle's "brand/icon.png" bytes, named by
    // their hash, made by the window-opening step and shared with every image element that shows
    // it. None without a bundle icon; bytes that don't decode stay (the element shows its failure).
    std::optional<vemo_ui::components::image::EncodedImage> icon;
    std::array<std::uint8_t, 4> frame_style{1, 0, 0, 0};  // handed to the window frame; never changes
    float progress = 0.0f;                                // as received, never clamped
    bool remove_data = false;                             // the uninstall also deletes the app's data
    bool folder_picked = false;                           // the user chose the folder with the picker
    bool choosing_folder = false;                         // the folder picker is open
    Screen screen = Screen::Ready;
    std::uint8_t step = kNoStep;  // the current `bundle::Step`, or kNoStep
    // Where an elevated job finds the program to run as administrator: this program's own file.
    ProgramLookup own_program = own_program_path;

    // The name the folder rule uses: the app's, or the product's without a bundle.
    std::string_view app_name() const;

    // --- View (the setup window's library, src/setup/window) ------------------------------------
    // The whole window, drawn from these fields on every frame; it changes nothing.
    ui::AnyElement render(ui::Window& window, ui::Context<Setup>& cx);

    // --- Jobs (UI thread, inside an update of the Setup) -----------------------------------------
    // Start an install (Install mode, with options) or an uninstall (Uninstall mode): Working, step
    // 0, progress 0; the runner on the background executor, through the elevated child when an
    // administrator is needed; the pump applies every message, then the outcome. A start in another
    // mode, or while a job is working (two jobs must never work on one folder), does nothing.
    void start_install(ui::Context<Setup>& cx);
    void start_uninstall(ui::Context<Setup>& cx);
    // One message: the fraction and the step (kNoStep clears it).
    void on_progress(Progress message, ui::Context<Setup>& cx);
    // The outcome: Done with progress 1 (and the program path), or Failed with the error sentence.
    void on_install_finished(InstallOutcome outcome, ui::Context<Setup>& cx);
    void on_uninstall_finished(UninstallOutcome outcome, ui::Context<Setup>& cx);

    // --- Handlers of the window's controls (UI thread, inside an update of the Setup) ------------
    void install_clicked(ui::Window& window, ui::Context<Setup>& cx);    // "install"
    void uninstall_clicked(ui::Window& window, ui::Context<Setup>& cx);  // "uninstall"
    void start_setup(ui::Window& window, ui::Context<Setup>& cx);        // "retry": the mode's job again
    // "change-folder": the platform's folder picker, owned by the window; the answer is applied when
    // it arrives. Ignored while a picker is open or off the Ready screen.
    void choose_folder(ui::Window& window, ui::Context<Setup>& cx);
    // A folder the picker gave, already named after the app: the options' folder from now on. Dropped
    // once the screen has left Ready.
    void on_folder_picked(std::filesystem::path folder, ui::Context<Setup>& cx);
    // "scope": 1 for everyone on the PC, any other value for the current user alone.
    void on_scope_changed(std::size_t value, ui::Window& window, ui::Context<Setup>& cx);
    void on_start_menu_changed(bool checked, ui::Window& window, ui::Context<Setup>& cx);   // "start-menu"
    void on_desktop_changed(bool checked, ui::Window& window, ui::Context<Setup>& cx);      // "desktop"
    void on_remove_data_changed(bool checked, ui::Window& window, ui::Context<Setup>& cx);  // "remove-data"
    // "close": closes the window. A job that is working goes on to its end (see running_jobs.hpp).
    void close_window(ui::Window& window, ui::Context<Setup>& cx);
    // "open": starts the installed app (a failure is not reported) and closes the window.
    void open_installed_app(const std::filesystem::path& program, ui::Window& window, ui::Context<Setup>& cx);
};

// The folder a picked path stands for: the path itself when its last part is the app's name (byte
// for byte, letter case included; trailing separators don't count), else the path with the app's
// name appended. A lone drive ("C:") is taken as its root, so the name joins as "C:\Name".
std::filesystem::path chosen_folder(const std::filesystem::path& picked, std::string_view app_name);

}  // namespace kavrel::setup
