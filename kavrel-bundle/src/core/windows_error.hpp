#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/system_error.hpp"

// Windows error codes as system errors. The rules are portable (tested on every build); only the
// lookup of the system's message needs Windows.
namespace kavrel::bundle {

// The Windows error codes this engine names.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorBadFileType = 222;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorCancelled = 1223;

// A system message as one line: line breaks inside become spaces, and the line break and spaces
// that end every message of the system's table are dropped.
std::string one_line_message(std::string_view message);

// The system error for a Windows code and the system's message for it:
// "<message> (os error <code>)", of the kind the code maps to.
SystemError windows_error(std::uint32_t code, std::string_view system_message);

// What a failed elevated start reports. ERROR_CANCELLED is the user declining the consent prompt:
// the permission-denied kind with no code ("permission denied"); any other code is itself.
SystemError elevation_error(std::uint32_t code, std::string_view system_message);

#ifdef _WIN32
// The system's message for a code (FormatMessageW), as one line.
std::string windows_message(std::uint32_t code);
// windows_error with the system's own message.
SystemError windows_error(std::uint32_t code);
// windows_error for GetLastError().
SystemError last_windows_error();
#endif

}  // namespace kavrel::bundle
