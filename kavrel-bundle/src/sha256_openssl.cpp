#include "kavrel-bundle/src/sha256.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace kavrel::bundle {

std::expected<void, SystemError> sha256_ready() {
    return {};
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    // EVP_Digest fails only when libcrypto itself is unusable (no SHA-256 provider, no memory);
    // no input can cause that, and there is no sound digest to return instead.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        std::fputs("kavrel: libcrypto could not compute SHA-256\n", stderr);
        std::abort();
    }
    return digest;
}

}  // namespace kavrel::bundle
