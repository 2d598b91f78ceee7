#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/shared_bytes.hpp"
#include "kavrel-bundle/src/system/sha256.hpp"

// The digest of the bundle file this process works with. Start-up records it once, before any
// other thread runs; an elevated run hands it to the child, which works only when the file it read
// itself has the same digest, so what the administrator runs and installs is what the user's
// process read, program bytes and bundle alike.
namespace kavrel {

// The digest of a whole bundle file: SHA-256 over the length and bytes of the program part, then
// the length and bytes of everything from the trailer on (the trailer, and a signed file's
// certificate table). The archive between them enters through its SHA-256 in the trailer, which
// reading the bundle checks; hashing it again would double start-up's largest cost.
bundle::Sha256Digest bundle_file_digest(bundle::ByteView program, bundle::ByteView from_trailer);
// The same for a file as it was read; nothing when it carries no bundle or a damaged trailer.
std::optional<bundle::Sha256Digest> bundle_file_digest(bundle::ByteView file);

// Records the two parts of the file read; the digest is made when it is first asked for (most
// runs never start an elevated child), from these bytes, never from the file again.
void record_own_bundle(bundle::SharedBytes program, bundle::SharedBytes from_trailer);
void record_own_bundle_digest(const std::optional<bundle::Sha256Digest>& digest);
std::optional<bundle::Sha256Digest> own_bundle_digest();

// 64 lower-case hexadecimal digits, and back; nothing for any other text.
std::string digest_to_hex(const bundle::Sha256Digest& digest);
std::optional<bundle::Sha256Digest> digest_from_hex(std::string_view text);

}  // namespace kavrel
