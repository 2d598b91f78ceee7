#include "kavrel-bundle/src/sha256.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kavrel::bundle {

namespace {

[[noreturn]] void fail(const char* step, NTSTATUS status) {
    std::fprintf(stderr, "kavrel: CNG could not compute SHA-256 (%s, status 0x%08lx)\n", step,
                 static_cast<unsigned long>(status));
    std::abort();
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    // The CNG calls fail only when the system's SHA-256 provider is unusable; no input can cause
    // that, and there is no sound digest to return instead.
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptOpenAlgorithmProvider", status);
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptCreateHash", status);
    }
    // BCryptHashData takes a 32-bit length, so a large input goes in pieces.
    constexpr std::size_t kChunk = std::numeric_limits<ULONG>::max() & ~std::size_t{0xFFFF};
    std::span<const std::uint8_t> rest = bytes;
    while (!rest.empty()) {
        const std::size_t size = std::min(rest.size(), kChunk);
        // BCryptHashData does not write its input; the prototype just lacks the const.
        status = BCryptHashData(hash, const_cast<PUCHAR>(rest.data()), static_cast<ULONG>(size), 0);
        if (!BCRYPT_SUCCESS(status)) {
            fail("BCryptHashData", status);
        }
        rest = rest.subspan(size);
    }
    Sha256Digest digest{};
    status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) {
        fail("BCryptFinishHash", status);
    }
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return digest;
}

}  // namespace kavrel::bundle
