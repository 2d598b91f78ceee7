#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/install_error.hpp"
#include "kavrel-bundle/src/core/shared_bytes.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"

namespace kavrel::bundle {

inline constexpr std::size_t kTrailerSize = 56;
inline constexpr std::uint32_t kMaxEntryNameBytes = 1024;
inline constexpr std::size_t kMaxEntries = 20'000;
// A compressed archive may decode to at most 4 GiB.
inline constexpr std::uint64_t kMaxDecodedBytes = 4ull << 30;
// A frame's window (or single-segment content size) may be at most 128 MiB.
inline constexpr std::uint64_t kMaxWindowBytes = 128ull << 20;
// Trailer flag bit 0: the archive is one Zstandard frame.
inline constexpr std::uint64_t kFlagCompressed = 1;
// The first 8 bytes of the trailer: "KAVREL", 0x00, 0x01.
inline constexpr std::array<std::uint8_t, 8> kTrailerMagic = {'K', 'A', 'V', 'R', 'E', 'L', 0x00, 0x01};

// One app file: its path after "app/" exactly as stored, and its bytes. Both are views that `data`'s
// owner keeps alive: read from a bundle, the buffer the archive lies in (no copy of the name or the
// bytes per entry, which matters at 20,000 entries); made from a path of its own, a block that holds
// it. Copying one copies the views.
struct AppFile {
    // Takes the path over into a block of its own that also keeps `bytes` alive.
    AppFile(std::string own_path, SharedBytes bytes);
    AppFile(const char* own_path, SharedBytes bytes) : AppFile(std::string(own_path), std::move(bytes)) {}
    // Views that `owner` keeps alive, both of them.
    AppFile(std::shared_ptr<const void> owner, std::string_view path_in_owner, ByteView bytes)
        : path(path_in_owner), data(std::move(owner), bytes) {}

    std::string_view path;
    SharedBytes data;
    bool operator==(const AppFile&) const = default;
};

// What a program file carries after its own code.
struct Bundle {
    Manifest manifest;
    std::vector<AppFile> files;
    std::optional<SharedBytes> icon;
    std::optional<SharedBytes> hero;
    bool hero_is_jpeg = false;
    bool operator==(const Bundle&) const = default;
};

// Where the archive lies in a program file; `start` is where the program bytes end.
struct TrailerInfo {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t flags = 0;
};

// Nothing when the file carries no bundle; an error when the trailer or checksum is wrong.
[[nodiscard]] std::expected<std::optional<TrailerInfo>, InstallError> find_trailer(ByteView file);

// The trailer's fields alone, for a file that read_bundle has read (and so checked) already: spares
// a second pass of the checksum. Nothing when the file carries no bundle or its trailer is wrong.
std::optional<TrailerInfo> trailer_fields(ByteView file);

// What becomes of a compressed archive's stored bytes once it is decoded.
enum class StoredArchive : std::uint8_t {
    Keep,
    // Their pages go back to the system: for a caller that afterwards reads only the program bytes
    // and the trailer of the file, and so holds the file and the decoded archive at once only
    // while decoding.
    Discard,
};

// Reads the whole bundle of a program file. `max_decoded` bounds a compressed archive's output
// (tests lower it to keep fixtures small). The entries are views into the file's bytes (a stored
// archive) or into the one decoded buffer (a compressed one), which they keep alive.
[[nodiscard]] std::expected<std::optional<Bundle>, InstallError> read_bundle(
    const SharedBytes& file, std::uint64_t max_decoded = kMaxDecodedBytes,
    StoredArchive stored = StoredArchive::Keep);

// The bundle's archive stored uncompressed, and the trailer that follows it.
struct StoredBundle {
    Bytes archive;
    std::array<std::uint8_t, kTrailerSize> trailer{};
};
StoredBundle store_bundle(const Bundle& bundle);

// The program bytes, the bundle's archive stored uncompressed, and the trailer.
Bytes write_bundle(ByteView program, const Bundle& bundle);

// Appends one archive entry: name length (u32 LE), name, data length (u64 LE), data.
void write_entry(Bytes& archive, std::string_view name, ByteView data);

// The 56 bytes that follow `archive` (as stored) in a program file: magic, flags, length, SHA-256.
std::array<std::uint8_t, kTrailerSize> make_trailer(ByteView archive, std::uint64_t flags);

// The bundle of "Uninstall.exe": the same manifest and brand images, no app files.
Bundle uninstaller_bundle(const Bundle& bundle);

}  // namespace kavrel::bundle
