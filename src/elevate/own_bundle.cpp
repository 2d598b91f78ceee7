#include "src/elevate/own_bundle.hpp"

#include <mutex>

#include "kavrel-bundle/src/hex.hpp"

namespace kavrel {

namespace {

struct Recorded {
    std::mutex mutex;
    std::optional<bundle::Sha256Digest> digest;
};

Recorded& recorded() {
    static Recorded value;
    return value;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

void record_own_bundle_digest(const std::optional<bundle::Sha256Digest>& digest) {
    Recorded& value = recorded();
    const std::lock_guard lock(value.mutex);
    value.digest = digest;
}

std::optional<bundle::Sha256Digest> own_bundle_digest() {
    Recorded& value = recorded();
    const std::lock_guard lock(value.mutex);
    return value.digest;
}

std::string digest_to_hex(const bundle::Sha256Digest& digest) {
    return bundle::to_hex(digest);
}

std::optional<bundle::Sha256Digest> digest_from_hex(std::string_view text) {
    bundle::Sha256Digest digest{};
    if (text.size() != digest.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace kavrel
