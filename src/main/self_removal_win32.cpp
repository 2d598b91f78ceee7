#include "src/main/self_removal.hpp"

#include <windows.h>

#include <string>

#include "src/main/platform.hpp"

namespace kavrel {

namespace {

// A folder a Windows call writes into a buffer; empty when it fails or doesn't fit.
template <class Fill>
std::wstring system_path(Fill fill) {
    std::wstring folder(MAX_PATH, L'\0');
    const UINT length = fill(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) {
        return {};
    }
    folder.resize(length);
    return folder;
}

}  // namespace

void remove_self_later(const std::filesystem::path& file) {
    const std::wstring system = system_path(::GetSystemDirectoryW);
    if (system.empty()) {
        return;
    }
    std::optional<ElevatedRemoval> elevated;
    if (process_is_elevated()) {
        // The machine's Windows folder, never a variable of the user's environment.
        const std::wstring windows = system_path(::GetSystemWindowsDirectoryW);
        if (windows.size() < 3) {
            return;
        }
        elevated = ElevatedRemoval{elevated_removal_environment(windows)};
    }
    (void)start_detached(powershell_removal_process(system, file, elevated));
}

}  // namespace kavrel
