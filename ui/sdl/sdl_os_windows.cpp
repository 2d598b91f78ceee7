// Windows: the folder picker (IFileOpenDialog), the light/dark and animation settings, the corner
// preference of Windows 11, and system moves, resizes and the window menu for client-drawn frames.

#include <dwmapi.h>
#include <shobjidl.h>
#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "ui/sdl/sdl_os.hpp"

namespace ui::sdl_os {

namespace {

HWND hwnd_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return nullptr;
    }
    return info.info.win.window;
}

std::wstring widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

template <typename T>
struct ComRelease {
    T* p = nullptr;
    ~ComRelease() {
        if (p != nullptr) {
            p->Release();
        }
    }
};

}  // namespace

std::optional<Appearance> system_appearance() {
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return light == 0 ? Appearance::Dark : Appearance::Light;
}

std::optional<bool> system_reduced_motion() {
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) == 0) {
        return std::nullopt;
    }
    return animations == FALSE;
}

void apply_corner_preference(SDL_Window* window) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return;
    }
    // DWMWA_WINDOW_CORNER_PREFERENCE (33) = DWMWCP_ROUND (2); older systems refuse it, harmlessly.
    const DWORD round = 2;
    DwmSetWindowAttribute(hwnd, 33, &round, sizeof round);
}

bool start_system_move(SDL_Window* window) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return false;
    }
    ReleaseCapture();
    PostMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return true;
}

bool start_system_resize(SDL_Window* window, ResizeEdge edge) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return false;
    }
    static constexpr WPARAM kHits[] = {HTTOP,    HTTOPRIGHT,   HTRIGHT, HTBOTTOMRIGHT,
                                       HTBOTTOM, HTBOTTOMLEFT, HTLEFT,  HTTOPLEFT};
    ReleaseCapture();
    PostMessageW(hwnd, WM_NCLBUTTONDOWN, kHits[static_cast<int>(edge)], 0);
    return true;
}

void show_window_menu(SDL_Window* window, int x, int y) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return;
    }
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) {
        return;
    }
    POINT point{x, y};
    ClientToScreen(hwnd, &point);
    const int command =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, hwnd, nullptr);
    if (command != 0) {
        PostMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    }
}

PathPromptAnswer pick_folder(const PathPromptOptions& options) {
    using Paths = std::vector<std::filesystem::path>;
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct Uninitialise {
        bool active;
        ~Uninitialise() {
            if (active) {
                CoUninitialize();
            }
        }
    } uninitialise{SUCCEEDED(initialised)};
    ComRelease<IFileOpenDialog> dialog;
    if (FAILED(
            CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p)))) {
        return std::unexpected(
            PlatformError{PlatformError::Kind::Failed, "the folder chooser could not be created"});
    }
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog.p->GetOptions(&flags);
    flags |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (options.directories && !options.files) {
        flags |= FOS_PICKFOLDERS;
    }
    if (options.multiple) {
        flags |= FOS_ALLOWMULTISELECT;
    }
    dialog.p->SetOptions(flags);
    if (options.prompt) {
        const std::wstring label = widen(*options.prompt);
        dialog.p->SetOkButtonLabel(label.c_str());
    }
    const HRESULT shown = dialog.p->Show(nullptr);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::optional<Paths>();
    }
    if (FAILED(shown)) {
        return std::unexpected(
            PlatformError{PlatformError::Kind::Failed, "the folder chooser could not be shown"});
    }
    ComRelease<IShellItemArray> items;
    if (FAILED(dialog.p->GetResults(&items.p))) {
        return std::optional<Paths>();
    }
    DWORD count = 0;
    items.p->GetCount(&count);
    Paths paths;
    for (DWORD i = 0; i < count; ++i) {
        ComRelease<IShellItem> item;
        if (FAILED(items.p->GetItemAt(i, &item.p))) {
            continue;
        }
        PWSTR path = nullptr;
        if (SUCCEEDED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            paths.emplace_back(path);
            CoTaskMemFree(path);
        }
    }
    return std::optional<Paths>(std::move(paths));
}

}  // namespace ui::sdl_os
