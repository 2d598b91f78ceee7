#pragma once

// Byte helpers of the archive and frame tests: a frame made by libzstd, and bytes joined.

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kavrel::bundle::testing {

// One Zstandard frame of `data`, at the library's default level.
inline std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
    const std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace kavrel::bundle::testing
