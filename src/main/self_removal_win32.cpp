#include "src/main/self_removal.hpp"

#include <windows.h>

#include <string>

namespace kavrel {

void remove_self_later(const std::filesystem::path& file) {
    std::wstring folder(MAX_PATH, L'\0');
    const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) {
        return;
    }
    folder.resize(length);
    (void)start_detached(powershell_removal_process(folder, file));
}

}  // namespace kavrel
