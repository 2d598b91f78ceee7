#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "kavrel-bundle/src/core/system_error.hpp"

namespace kavrel::bundle {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Whether the system's SHA-256 can be used. Always on the host; on Windows, bcrypt.dll loaded from
// the system folder (never by a search that could find a planted copy) with every function it
// needs, else the system's error. A program asks once before it hashes anything.
[[nodiscard]] std::expected<void, SystemError> sha256_ready();

// SHA-256 of `bytes`. Each platform implements it with its own system library (sha256_*.cpp).
Sha256Digest sha256(std::span<const std::uint8_t> bytes);
// SHA-256 of the parts one after another, as if they were one block.
Sha256Digest sha256_of_parts(std::span<const std::span<const std::uint8_t>> parts);

}  // namespace kavrel::bundle
