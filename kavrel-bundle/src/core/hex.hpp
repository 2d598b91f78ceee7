#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kavrel::bundle {

// Bytes as lower-case hexadecimal digits, two a byte.
inline std::string to_hex(std::span<const unsigned char> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace kavrel::bundle
