#include "kavrel-bundle/src/format/pe_signature.hpp"

namespace kavrel::bundle {

namespace {

// The PE format's fixed places (Microsoft's PE/COFF specification).
constexpr std::size_t kNewHeaderPointer = 0x3C;  // e_lfanew in the MS-DOS header
constexpr std::size_t kFileHeaderSize = 20;      // after the 4-byte "PE\0\0"
constexpr std::size_t kOptionalSizeField = 16;   // SizeOfOptionalHeader, in the file header
constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::size_t kSecurityEntry = 4;  // IMAGE_DIRECTORY_ENTRY_SECURITY
constexpr std::size_t kEntrySize = 8;

// A little-endian value of `size` bytes at `offset`; nothing when the file is shorter.
std::optional<std::uint32_t> read_at(ByteView file, std::size_t offset, std::size_t size) {
    if (offset > file.size() || file.size() - offset < size) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | file[offset + i];
    }
    return value;
}

}  // namespace

std::optional<CertificateTable> certificate_table(ByteView file) {
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') {
        return std::nullopt;
    }
    const auto pe = read_at(file, kNewHeaderPointer, 4);
    if (!pe || read_at(file, *pe, 4) != 0x00004550u) {  // "PE\0\0"
        return std::nullopt;
    }
    const std::size_t file_header = static_cast<std::size_t>(*pe) + 4;
    const auto optional_size = read_at(file, file_header + kOptionalSizeField, 2);
    const std::size_t optional = file_header + kFileHeaderSize;
    const auto magic = read_at(file, optional, 2);
    if (!optional_size || !magic || (*magic != kPe32 && *magic != kPe32Plus)) {
        return std::nullopt;
    }
    // NumberOfRvaAndSizes, and the data directory right after it.
    const std::size_t count_offset = optional + (*magic == kPe32 ? 92 : 108);
    const auto count = read_at(file, count_offset, 4);
    const std::size_t entry = count_offset + 4 + kSecurityEntry * kEntrySize;
    if (!count || *count <= kSecurityEntry || entry + kEntrySize > optional + *optional_size) {
        return std::nullopt;
    }
    const auto offset = read_at(file, entry, 4);
    const auto size = read_at(file, entry + 4, 4);
    if (!offset || !size || (*offset == 0 && *size == 0)) {
        return std::nullopt;
    }
    return CertificateTable{*offset, *size, entry};
}

}  // namespace kavrel::bundle
