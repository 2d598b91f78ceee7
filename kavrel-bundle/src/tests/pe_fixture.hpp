#pragma once

// A minimal Windows program file (PE32+ headers, no sections) and its signing as a signing tool
// does it: the file padded with zeros to 8 bytes, a certificate table appended, the security entry
// of the data directory pointed at it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavrel::bundle::testing {

inline constexpr std::size_t kPeHeader = 0x40;                  // "PE\0\0"
inline constexpr std::size_t kPeOptional = kPeHeader + 4 + 20;  // the optional header
inline constexpr std::size_t kPeSecurityEntry = kPeOptional + 112 + 4 * 8;

inline void put_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The headers, then `body` as the program's code.
inline std::vector<std::uint8_t> pe_program(std::string_view body) {
    std::vector<std::uint8_t> bytes(kPeOptional + 240, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put_le(bytes, 0x3C, kPeHeader, 4);
    put_le(bytes, kPeHeader, 0x00004550, 4);    // "PE\0\0"
    put_le(bytes, kPeHeader + 4, 0x8664, 2);    // x64
    put_le(bytes, kPeHeader + 4 + 16, 240, 2);  // SizeOfOptionalHeader
    put_le(bytes, kPeOptional, 0x20B, 2);       // PE32+
    put_le(bytes, kPeOptional + 108, 16, 4);    // NumberOfRvaAndSizes
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The file signed: zeros up to a multiple of 8, then a certificate table of `payload` bytes after
// its 8-byte header, its length rounded up to 8 as well.
inline std::vector<std::uint8_t> signed_copy(std::vector<std::uint8_t> file, std::size_t payload = 1200) {
    while (file.size() % 8 != 0) {
        file.push_back(0);
    }
    const std::size_t offset = file.size();
    const std::size_t size = (8 + payload + 7) / 8 * 8;
    file.resize(offset + size, 0x5A);
    put_le(file, offset, size, 4);        // dwLength
    put_le(file, offset + 4, 0x0200, 2);  // WIN_CERT_REVISION_2_0
    put_le(file, offset + 6, 0x0002, 2);  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
    put_le(file, kPeSecurityEntry, offset, 4);
    put_le(file, kPeSecurityEntry + 4, size, 4);
    return file;
}

}  // namespace kavrel::bundle::testing
