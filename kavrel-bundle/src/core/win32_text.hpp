#pragma once

// Windows only: texts as the wide-character API takes them. wchar_t is a UTF-16 code unit there,
// so these are copies between the two string types plus the portable conversions of utf16.hpp.

#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/utf16.hpp"

namespace kavrel::bundle {

inline std::u16string u16_from_wide(std::wstring_view text) {
    return {text.begin(), text.end()};
}

inline std::wstring wide_from_u16(std::u16string_view text) {
    return {text.begin(), text.end()};
}

inline std::wstring wide_from_utf8(std::string_view text) {
    return wide_from_u16(utf16_from_utf8(text));
}

inline std::string utf8_from_wide(std::wstring_view text) {
    return utf8_from_utf16(u16_from_wide(text));
}

}  // namespace kavrel::bundle
