/*
 * Keeps one process-wide digest of the running bundle and converts digests to and from hex. A
 * caller records either the bytes or a finished digest; bytes are hashed only when the digest is
 * first asked for, then released. Both recorders and the reader take the same mutex, and the
 * latest recording replaces the earlier one.
 */
#include "src/elevate/own_bundle.hpp"

#include <array>
#include <mutex>
#include <utility>

#include "kavrel-bundle/src/core/hex.hpp"
#include "kavrel-bundle/src/format/archive.hpp"

namespace kavrel {

namespace {

struct Recorded {
    std::mutex mutex;
    std::optional<bundle::Sha256Digest> digest;
    // What the digest is made of, until it is.
    std::optional<std::pair<bundle::SharedBytes, bundle::SharedBytes>> parts;
};

// Little-endian at a fixed eight bytes, whatever the width of size_t: a length of 258 gives 02 01
// followed by six zeros.
std::array<std::uint8_t, 8> length_of(bundle::ByteView bytes) {
    std::array<std::uint8_t, 8> length{};
    for (std::size_t i = 0; i < length.size(); ++i) {
        length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(bytes.size()) >> (8 * i));
    }
    return length;
}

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

// Each part is preceded by its length, so moving the boundary changes the hash input: "ab" + "c"
// has lengths 2 and 1, "a" + "bc" has 1 and 2.
bundle::Sha256Digest bundle_file_digest(bundle::ByteView program, bundle::ByteView from_trailer) {
    const auto program_length = length_of(program);
    const auto rest_length = length_of(from_trailer);
    const bundle::ByteView parts[] = {program_length, program, rest_length, from_trailer};
    return bundle::sha256_of_parts(parts);
}

std::optional<bundle::Sha256Digest> bundle_file_digest(bundle::ByteView file) {
    const auto trailer = bundle::trailer_fields(file);
    if (!trailer) {
        return std::nullopt;
    }
    // The bytes from the trailer's start up to its end stay out of the digest.
    return bundle_file_digest(file.first(static_cast<std::size_t>(trailer->start)),
                              file.subspan(static_cast<std::size_t>(trailer->end)));
}

void record_own_bundle(bundle::SharedBytes program, bundle::SharedBytes from_trailer) {
    Recorded& value = recorded();
    const std::lock_guard lock(value.mutex);
    value.digest.reset();
    value.parts.emplace(std::move(program), std::move(from_trailer));
}

void record_own_bundle_digest(const std::optional<bundle::Sha256Digest>& digest) {
    Recorded& value = recorded();
    const std::lock_guard lock(value.mutex);
    // Parts left behind would make the next own_bundle_digest() overwrite the digest given here.
    value.parts.reset();
    value.digest = digest;
}

std::optional<bundle::Sha256Digest> own_bundle_digest() {
    Recorded& value = recorded();
    const std::lock_guard lock(value.mutex);
    if (value.parts) {
        // Hashing runs under the lock, so concurrent callers wait and then get the stored result.
        value.digest = bundle_file_digest(value.parts->first, value.parts->second);
        value.parts.reset();
    }
    return value.digest;
}

std::string digest_to_hex(const bundle::Sha256Digest& digest) {
    return bundle::to_hex(digest);
}

std::optional<bundle::Sha256Digest> digest_from_hex(std::string_view text) {
    bundle::Sha256Digest digest{};
    // An exact length keeps both indexes below in range.
    if (text.size() != digest.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "3f" gives 3 << 4 | 15 = 63.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace kavrel
