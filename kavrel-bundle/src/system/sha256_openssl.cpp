#include "kavrel-bundle/src/system/sha256.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace kavrel::bundle {

std::expected<void, SystemError> sha256_ready() {
    return {};
}

namespace {

// libcrypto fails only when it is itself unusable (no SHA-256 provider, no memory); no input can
// cause that, and there is no sound digest to return instead.
[[noreturn]] void fail() {
    std::fputs("kavrel: libcrypto could not compute SHA-256\n", stderr);
    std::abort();
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        fail();
    }
    return digest;
}

Sha256Digest sha256_of_parts(std::span<const std::span<const std::uint8_t>> parts) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        fail();
    }
    for (const auto part : parts) {
        if (EVP_DigestUpdate(context, part.data(), part.size()) != 1) {
            fail();
        }
    }
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &size) != 1 || size != digest.size()) {
        fail();
    }
    EVP_MD_CTX_free(context);
    return digest;
}

}  // namespace kavrel::bundle
