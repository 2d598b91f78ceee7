#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kavrel-bundle/src/core/shared_bytes.hpp"

// The signature of a Windows program file: its certificate table, which the security entry of the
// optional header's data directory points at. Signing a file appends the table after everything
// in it (our bundle included), aligned to 8 bytes with zeros, and points the entry at it.
namespace kavrel::bundle {

struct CertificateTable {
    std::uint64_t offset = 0;  // in the file, as the entry states it (not checked against the file)
    std::uint64_t size = 0;
    std::size_t entry_offset = 0;  // where the 8-byte entry itself lies in the file
};

// The table a PE file's security entry points at; nothing for a file that is no PE, or whose entry
// is missing or empty (an unsigned program).
std::optional<CertificateTable> certificate_table(ByteView file);

// Signing pads the signed bytes to this alignment before the table.
inline constexpr std::size_t kCertificateTableAlignment = 8;

}  // namespace kavrel::bundle
