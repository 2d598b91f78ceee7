#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kavrel::bundle {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of `bytes`. Each platform implements it with its own system library (sha256_*.cpp).
Sha256Digest sha256(std::span<const std::uint8_t> bytes);

}  // namespace kavrel::bundle
