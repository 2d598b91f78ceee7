/*
 * Fetches Windows' own text for a code and passes it to the portable error builder.
 */
#include "kavrel-bundle/src/core/windows_error.hpp"

#include <windows.h>

#include "kavrel-bundle/src/core/utf16.hpp"

namespace kavrel::bundle {

std::string windows_message(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives a pointer to the text.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return "unknown error";
    }
    // The length excludes the terminating null. The text is copied before LocalFree releases the
    // system's buffer.
    const std::u16string text(buffer, buffer + length);
    LocalFree(buffer);
    return one_line_message(utf8_from_utf16(text));
}

SystemError windows_error(std::uint32_t code) {
    return windows_error(code, windows_message(code));
}

SystemError last_windows_error() {
    // Call this directly after the failed call, since another API call may replace the thread's
    // last error. The code is read before the message lookup starts.
    return windows_error(GetLastError());
}

}  // namespace kavrel::bundle
