// Windows: the folder picker (IFileOpenDialog), the light/dark and animation settings, the corner
// preference of Windows 11, the compositor's timing, the build number, heap compaction, and system
// moves, resizes and the window menu for client-drawn frames.
//
// Libraries beyond kernel32 and user32 (dwmapi, oleaut32, ntdll) are found at run time in the
// system folder only, never by the search path, so a file beside the program can't stand in.

#include <windows.h>

#include <dwmapi.h>
#include <oleauto.h>
#include <shobjidl.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "ui/sdl/sdl_os.hpp"

namespace ui::sdl_os {

namespace {

// Gives null for a null window, a failed query or a window of another SDL video driver; the
// callers here then do nothing or return false.
HWND hwnd_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills the record, so it must be set before
    // the query; the rest stays uninitialised until the query succeeds.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return nullptr;
    }
    return info.info.win.window;
}

// A function of a system library, loaded once from the system folder; null when either is missing.
template <typename F>
F system_function(const wchar_t* library, const char* name) {
    // The module is never freed, so the function pointer taken from it stays valid for the life of
    // the process.
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return nullptr;
    }
    // Through the one function type a cast may pass unwarned.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using DwmGetCompositionTimingInfoFn = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);
using GetErrorInfoFn = HRESULT(WINAPI*)(ULONG, IErrorInfo**);
using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);

// Each pointer is looked up by itself and may be null on its own, so every user tests the one it
// needs before calling it.
struct SystemFunctions {
    DwmSetWindowAttributeFn set_window_attribute =
        system_function<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    DwmGetCompositionTimingInfoFn composition_timing_info =
        system_function<DwmGetCompositionTimingInfoFn>(L"dwmapi.dll", "DwmGetCompositionTimingInfo");
    GetErrorInfoFn get_error_info = system_function<GetErrorInfoFn>(L"oleaut32.dll", "GetErrorInfo");
    RtlGetVersionFn get_version = system_function<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
};

// Loaded on first use, from any thread.
const SystemFunctions& system_functions() {
    // The language runs this initialiser once; a second thread arriving meanwhile waits for it to
    // finish.
    static const SystemFunctions functions;
    return functions;
}

// The compositor's timing record is packed: 292 bytes, the size it checks.
static_assert(sizeof(DWM_TIMING_INFO) == 292);

// Holds one COM reference and gives it back at scope end. Calls that hand out an interface write
// straight into p. Don't copy a filled one: both copies would release the same reference.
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

std::wstring widen(std::string_view text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call has no buffer and just counts UTF-16 units; the second fills exactly that
    // many. As the byte length is passed, no terminator is counted: "é" is two bytes in and one
    // unit out.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// A setting that can't be read leaves its field untouched, and SdlPlatform falls back through
// value_or to light and full motion. SdlPlatform::create runs this on another thread while SDL
// starts.
DesktopPreferences desktop_preferences() {
    DesktopPreferences preferences;
    DWORD light = 1;
    DWORD size = sizeof light;
    // RRF_RT_REG_DWORD makes the call fail on a value of any other type, so light is used only
    // when a real DWORD was read.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) == ERROR_SUCCESS) {
        preferences.appearance = light == 0 ? Appearance::Dark : Appearance::Light;
    }
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) != 0) {
        // The senses are opposite: the system reports animations as on, the field records that
        // they are unwanted.
        preferences.reduced_motion = animations == FALSE;
    }
    return preferences;
}

void set_corner_preference(SDL_Window* window, CornerPreference preference) {
    const HWND hwnd = hwnd_of(window);
    const auto& system = system_functions();
    if (hwnd == nullptr || system.set_window_attribute == nullptr) {
        return;
    }
    // DWMWA_WINDOW_CORNER_PREFERENCE (33). Systems before Windows 11 refuse it, harmlessly; the
    // error information a refusal may leave on the thread is taken and dropped.
    const DWORD value = static_cast<DWORD>(preference);
    // The preference's numeric value goes to the compositor as it is, so the enumerators must keep
    // the numbers the compositor defines.
    if (FAILED(system.set_window_attribute(hwnd, 33, &value, sizeof value)) &&
        system.get_error_info != nullptr) {
        IErrorInfo* info = nullptr;
        // Compared with S_OK rather than tested with SUCCEEDED, because GetErrorInfo answers
        // S_FALSE, also a success code, when there is nothing to take.
        if (system.get_error_info(0, &info) == S_OK && info != nullptr) {
            info->Release();
        }
    }
}

// Nothing is checked on Windows; the empty answer lets SdlPlatform::create go on to SDL_Init.
std::optional<std::string> missing_display(std::string_view) {
    return std::nullopt;
}

std::optional<CompositionTiming> composition_timing() {
    const auto& system = system_functions();
    if (system.composition_timing_info == nullptr) {
        return std::nullopt;
    }
    DWM_TIMING_INFO info{};
    // The compositor checks the size field, so it must be set before the call.
    info.cbSize = sizeof info;
    // A null window: the desktop's timing.
    if (FAILED(system.composition_timing_info(nullptr, &info))) {
        return std::nullopt;
    }
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    if (QueryPerformanceCounter(&counter) == 0 || QueryPerformanceFrequency(&frequency) == 0) {
        return std::nullopt;
    }
    // Counter, refresh period and vertical blank are all in performance-counter ticks, and the
    // frequency turns them into time: at 10,000,000 ticks a second, a period of 166,667 is about
    // 16.67 ms.
    return CompositionTiming{static_cast<std::uint64_t>(counter.QuadPart),
                             static_cast<std::uint64_t>(frequency.QuadPart), info.qpcRefreshPeriod,
                             info.qpcVBlank};
}

// RtlGetVersion gives the running system's build even when the program's manifest doesn't declare
// support for it, unlike GetVersionEx.
std::optional<std::uint32_t> os_build_number() {
    const auto& system = system_functions();
    if (system.get_version == nullptr) {
        return std::nullopt;
    }
    RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // This returns an NTSTATUS, where zero is success, the reverse of the BOOL calls elsewhere in
    // these functions.
    if (system.get_version(&version) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(version.dwBuildNumber);
}

// Merges neighbouring free blocks of the process's default heap and may return large ones to the
// system. Heaps created separately are not touched.
void compact_heap() {
    const HANDLE heap = GetProcessHeap();
    if (heap == nullptr) {
        (void)GetLastError();
        return;
    }
    (void)HeapCompact(heap, 0);
}

// Acts as if the title bar had been pressed, so the system runs its own move loop, snapping
// included. True means that a native window was found, not that a move took place.
bool start_system_move(SDL_Window* window) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return false;
    }
    // While a window holds the mouse capture, mouse input keeps going to it; it is let go first so
    // that the system's move loop can take the mouse over.
    ReleaseCapture();
    // Posted rather than sent: the default handling of this message stays in a loop until the
    // button is released, and a send would hold the caller for all that time.
    PostMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return true;
}

bool start_system_resize(SDL_Window* window, ResizeEdge edge) {
    const HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) {
        return false;
    }
    // Indexed by the value of ResizeEdge, clockwise from the top: 0 is the top, 2 the right, 7 the
    // top left. The enumerators must keep this order and stay within 0 to 7.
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
    // FALSE asks for the window's own menu instead of resetting it to the default. The menu
    // belongs to the window, so it is not destroyed here.
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) {
        return;
    }
    POINT point{x, y};
    ClientToScreen(hwnd, &point);
    // Blocks until the menu closes. With TPM_RETURNCMD the chosen command comes back as the result
    // instead of being sent to the window, and 0 means nothing was chosen, so it must be posted
    // below.
    const int command =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, hwnd, nullptr);
    if (command != 0) {
        PostMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    }
}

bool has_standard_error() {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    // A program started without a console may have a null handle, and a handle that no longer
    // refers to anything open reports an unknown type; both count as having no standard error.
    return error != nullptr && error != INVALID_HANDLE_VALUE && ::GetFileType(error) != FILE_TYPE_UNKNOWN;
}

std::optional<std::filesystem::path> test_script_path() {
    const wchar_t* value = _wgetenv(L"UI_TEST_SCRIPT");
    // A variable set to nothing counts as unset.
    if (value == nullptr || *value == L'\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::size_t limit) {
    // Sharing for reading alone makes the open fail while another program has the file open for
    // writing, and keeps new writers out until it is closed, so the size measured below still
    // holds for the read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected("error " + std::to_string(GetLastError()));
    }
    // Closes the handle on every return below. The error texts are built before this destructor
    // runs, so CloseHandle can't disturb GetLastError.
    struct Close {
        HANDLE file;
        ~Close() { CloseHandle(file); }
    } closer{file};
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes and devices such as the console also open by name; they are turned away before their
    // size is asked for.
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::unexpected(std::string("not a regular file"));
    }
    // The size comes in two 32-bit halves; high 1 and low 0 make 4,294,967,296. It is widened
    // before the shift, which would otherwise lose the high half.
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Tested before the buffer is allocated, so an oversized file costs no memory; a file of
    // exactly the limit is accepted.
    if (size > limit) {
        return std::unexpected(std::string("larger than ") + std::to_string(limit) + " bytes");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    DWORD read = 0;
    if (!text.empty() && ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr) == 0) {
        return std::unexpected("error " + std::to_string(GetLastError()));
    }
    // Trims the text to what was really read; for an empty file the read is skipped and this stays
    // 0.
    text.resize(read);
    return text;
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes) {
    // Written under a name of its own first and moved to its name once whole, so that a reader
    // that waits for the name never sees part of the file; the move never replaces a name.
    const std::filesystem::path writing =
        path.native() + L".writing-" + std::to_wstring(GetCurrentProcessId());
    // CREATE_NEW fails on any existing name, a link included; opening the reparse point itself
    // (not its target) keeps a name made in between from redirecting the write.
    const HANDLE file = CreateFileW(writing.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return std::unexpected(error == ERROR_FILE_EXISTS ? std::string("the file exists")
                                                          : "error " + std::to_string(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool written = GetFileInformationByHandle(file, &info) != 0 &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        DWORD n = 0;
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes writes of 1, 1 and 0.5. Empty data skips the loop and leaves an empty file.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // A write that succeeds but moves nothing counts as a failure; otherwise the loop would
        // never end.
        written = WriteFile(file, bytes.data() + done, chunk, &n, nullptr) != 0 && n > 0;
        done += n;
    }
    if (!written) {
        // Marks the file through its open handle, so it vanishes on close whatever its name then
        // refers to. This needs the DELETE access requested when it was opened.
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    }
    // Closed before the move: the handle was opened without sharing, so the rename would be
    // refused while it is open.
    const bool closed = CloseHandle(file) != 0;
    if (!written || !closed) {
        DeleteFileW(writing.c_str());
        return std::unexpected(std::string("the file could not be written"));
    }
    if (MoveFileExW(writing.c_str(), path.c_str(), 0) == 0) {
        // Taken before DeleteFileW, which may overwrite the thread's last error.
        const DWORD error = GetLastError();
        DeleteFileW(writing.c_str());
        return std::unexpected(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                                   ? std::string("the file exists")
                                   : "error " + std::to_string(error));
    }
    return {};
}

// Blocks until the user answers, so SdlPlatform calls it on a thread of its own. A cancelled
// dialog is a successful answer without a value; an error means that the dialog could not be
// created or shown.
PathPromptAnswer pick_folder(const PathPromptOptions& options) {
    using Paths = std::vector<std::filesystem::path>;
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Declared before the COM pointers so that it is destroyed after them: interfaces must be
    // released before COM shuts down on this thread. S_FALSE, for COM already started here, also
    // needs its matching CoUninitialize, hence SUCCEEDED.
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
    // The dialog's default options are read first and added to, since SetOptions replaces the
    // whole set.
    dialog.p->GetOptions(&flags);
    flags |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    // The dialog picks either folders or files; when both are asked for, it picks files.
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
    // Owned, the chooser is modal: its window takes no input until it is answered.
    const HWND owner = options.owner.kind == NativeWindowHandle::Kind::Win32
                           ? reinterpret_cast<HWND>(options.owner.value)
                           : nullptr;
    const HRESULT shown = dialog.p->Show(owner);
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
        // An item that can't be fetched or has no file system path is left out, so the list may be
        // shorter than the selection.
        if (FAILED(items.p->GetItemAt(i, &item.p))) {
            continue;
        }
        PWSTR path = nullptr;
        // The path string is allocated by the shell and belongs to the caller, so it is copied
        // into the list and then freed.
        if (SUCCEEDED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            paths.emplace_back(path);
            CoTaskMemFree(path);
        }
    }
    return std::optional<Paths>(std::move(paths));
}

}  // namespace ui::sdl_os
