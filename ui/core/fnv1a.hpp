#pragma once

// FNV-1a over bytes: a fast, stable hash for cache buckets and short names, never for identity
// (callers compare the whole key as well).

#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

inline constexpr std::uint64_t kFnv1a64Offset = 0xcbf29ce484222325ull;

// `hash` continues an earlier hash, so a key of several parts hashes part by part.
constexpr std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes, std::uint64_t hash = kFnv1a64Offset) {
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return hash;
}

constexpr std::uint64_t fnv1a_64(std::string_view text, std::uint64_t hash = kFnv1a64Offset) {
    for (const char c : text) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    }
    return hash;
}

constexpr std::uint32_t fnv1a_32(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace ui
