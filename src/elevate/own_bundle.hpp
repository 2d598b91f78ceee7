#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/sha256.hpp"

// The archive digest of the bundle this process works with, as its trailer states it. Start-up
// records it once, before any other thread runs; an elevated run hands it to the child, which works
// only on a bundle whose trailer states the same digest, so what the administrator runs is what the
// user's process read.
namespace kavrel {

void record_own_bundle_digest(const std::optional<bundle::Sha256Digest>& digest);
std::optional<bundle::Sha256Digest> own_bundle_digest();

// 64 lower-case hexadecimal digits, and back; nothing for any other text.
std::string digest_to_hex(const bundle::Sha256Digest& digest);
std::optional<bundle::Sha256Digest> digest_from_hex(std::string_view text);

}  // namespace kavrel
