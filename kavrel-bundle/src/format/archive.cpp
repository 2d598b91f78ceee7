#include "kavrel-bundle/src/format/archive.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/app_paths.hpp"
#include "kavrel-bundle/src/format/pe_signature.hpp"
#include "kavrel-bundle/src/format/zstd_frame.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/sha256.hpp"

namespace kavrel::bundle {

static_assert(kMaxWindowBytes == std::uint64_t{1} << kZstdWindowLogMax);

namespace {

// Trailer layout, offsets from its first byte.
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kLengthOffset = 16;
constexpr std::size_t kDigestOffset = 24;
static_assert(kDigestOffset + std::tuple_size_v<Sha256Digest> == kTrailerSize);

constexpr std::string_view kManifestName = "kavrel.toml";
constexpr std::string_view kIconName = "brand/icon.png";
constexpr std::string_view kHeroPngName = "brand/hero.png";
constexpr std::string_view kHeroJpegName = "brand/hero.jpg";
constexpr std::string_view kAppPrefix = "app/";

// An app file made from a path of its own: the path and the bytes' owner, kept alive together.
struct OwnedAppFile {
    std::string path;
    SharedBytes bytes;
};

std::unexpected<InstallError> damaged(std::string_view reason) {
    return std::unexpected(InstallError::damaged(reason));
}

std::uint64_t read_le(ByteView bytes, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void store_le(std::span<std::uint8_t> out, std::uint64_t value) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void append_le(Bytes& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::string_view as_text(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads the archive front to back. Every check compares a wanted length with the bytes left, so
// no offset is ever added to a length that came from the file.
class EntryReader {
  public:
    explicit EntryReader(ByteView archive) : rest_(archive) {}

    bool at_end() const { return rest_.empty(); }

    // Takes `size` bytes, or nothing when fewer are left.
    std::optional<ByteView> take(std::uint64_t size) {
        if (size > rest_.size()) {
            return std::nullopt;
        }
        const ByteView taken = rest_.first(static_cast<std::size_t>(size));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }

  private:
    ByteView rest_;
};

// Puts one entry where its name says. `archive` owns the bytes that `data` lies in.
std::expected<void, InstallError> route_entry(Bundle& bundle, bool& have_manifest, const SharedBytes& archive,
                                              std::string_view name, ByteView data) {
    const auto view = [&] {
        return archive.subview(static_cast<std::size_t>(data.data() - archive.data()), data.size());
    };
    if (name == kIconName) {
        bundle.icon = view();
        return {};
    }
    if (name == kHeroPngName || name == kHeroJpegName) {
        bundle.hero = view();
        bundle.hero_is_jpeg = name == kHeroJpegName;
        return {};
    }
    if (name == kManifestName) {
        const std::string_view text = as_text(data);
        if (!is_valid_utf8(text)) {
            return damaged("the manifest isn't text");
        }
        auto manifest = parse_manifest(text);
        if (!manifest) {
            return std::unexpected(std::move(manifest.error()));
        }
        bundle.manifest = std::move(*manifest);
        have_manifest = true;
        return {};
    }
    // "app/" alone leaves an empty path, which the path rule refuses.
    if (name.starts_with(kAppPrefix)) {
        const std::string_view path = name.substr(kAppPrefix.size());
        if (safe_relative_path(path)) {
            // The name's bytes lie in the archive too: the entry is two views into it.
            bundle.files.emplace_back(archive.owner(), path, data);
            return {};
        }
    }
    return damaged("an entry's path leaves the install folder");
}

// How many entries the archive's length fields walk through (at most one over the limit), so the
// records are allocated once; parse_entries checks everything.
std::size_t count_entries(ByteView archive) {
    EntryReader reader(archive);
    std::size_t count = 0;
    while (!reader.at_end() && count <= kMaxEntries) {
        const auto name_length = reader.take(4);
        if (!name_length || !reader.take(read_le(*name_length, 4))) {
            break;
        }
        const auto data_length = reader.take(8);
        if (!data_length || !reader.take(read_le(*data_length, 8))) {
            break;
        }
        ++count;
    }
    return count;
}

std::expected<Bundle, InstallError> parse_entries(const SharedBytes& archive) {
    Bundle bundle;
    bundle.files.reserve(count_entries(archive));
    bool have_manifest = false;
    std::size_t count = 0;
    EntryReader reader(archive);
    while (!reader.at_end()) {
        if (++count > kMaxEntries) {
            return damaged("the bundle has too many entries");
        }
        const auto name_length = reader.take(4);
        if (!name_length) {
            return damaged("an entry is cut off");
        }
        const std::uint64_t name_size = read_le(*name_length, 4);
        if (name_size > kMaxEntryNameBytes) {
            return damaged("an entry's name is too long");
        }
        const auto name_bytes = reader.take(name_size);
        if (!name_bytes) {
            return damaged("an entry is cut off");
        }
        const std::string_view name = as_text(*name_bytes);
        if (!is_valid_utf8(name)) {
            return damaged("an entry's name isn't text");
        }
        const auto data_length = reader.take(8);
        if (!data_length) {
            return damaged("an entry is cut off");
        }
        const auto data = reader.take(read_le(*data_length, 8));
        if (!data) {
            return damaged("an entry is cut off");
        }
        if (auto routed = route_entry(bundle, have_manifest, archive, name, *data); !routed) {
            return std::unexpected(std::move(routed.error()));
        }
    }
    if (!have_manifest) {
        return damaged("the bundle has no manifest");
    }
    // Made by another tool, a bundle could hold what the packer refuses: on Windows, two such
    // entries would install as one file while the list names both.
    std::vector<std::string_view> paths;
    paths.reserve(bundle.files.size());
    for (const AppFile& file : bundle.files) {
        paths.push_back(file.path);
    }
    if (const auto conflict = find_app_path_conflict(paths)) {
        return damaged(conflict->kind == AppPathConflict::Kind::Reserved
                           ? "an entry takes a name the installer keeps for itself"
                           : "two entries name the same file on Windows");
    }
    return bundle;
}

}  // namespace

AppFile::AppFile(std::string own_path, SharedBytes bytes) {
    auto owned = std::make_shared<const OwnedAppFile>(OwnedAppFile{std::move(own_path), std::move(bytes)});
    path = owned->path;
    data = SharedBytes(owned, owned->bytes.view());
}

namespace {

struct LocatedArchive {
    TrailerInfo info;
    ByteView stored;  // the archive as stored
    ByteView digest;  // the trailer's SHA-256 of it
};

bool has_magic_at(ByteView file, std::size_t offset) {
    return offset <= file.size() && file.size() - offset >= kTrailerMagic.size() &&
           std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), file.begin() + offset);
}

// Where the trailer ends: the file's end, or, in a signed program whose certificate table ends the
// file, where the signed bytes end in front of the table (after at most 7 zeros of alignment). A
// table that the file doesn't hold whole is a file cut short.
std::expected<std::size_t, InstallError> bundle_end(ByteView file) {
    const auto table = certificate_table(file);
    if (!table) {
        return file.size();
    }
    if (table->offset > file.size() || table->size > file.size() - table->offset) {
        return damaged("the signature is cut off");
    }
    if (table->offset + table->size < file.size()) {
        return file.size();  // bytes after the table: a bundle appended to a signed program
    }
    const auto table_offset = static_cast<std::size_t>(table->offset);
    for (std::size_t padding = 0; padding < kCertificateTableAlignment && padding <= table_offset;
         ++padding) {
        if (padding > 0 && file[table_offset - padding] != 0) {
            break;
        }
        const std::size_t end = table_offset - padding;
        if (end >= kTrailerSize && has_magic_at(file, end - kTrailerSize)) {
            return end;
        }
    }
    return table_offset;
}

// The trailer's fields, checked against the file's size but not yet against the checksum.
std::expected<std::optional<LocatedArchive>, InstallError> locate_archive(ByteView whole_file) {
    const auto end = bundle_end(whole_file);
    if (!end) {
        return std::unexpected(std::move(end.error()));
    }
    const ByteView file = whole_file.first(*end);
    if (file.size() < kTrailerSize) {
        return std::nullopt;
    }
    const std::uint64_t trailer_offset = file.size() - kTrailerSize;
    const ByteView trailer = file.subspan(static_cast<std::size_t>(trailer_offset));
    if (!std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin())) {
        return std::nullopt;
    }
    const std::uint64_t archive_length = read_le(trailer.subspan(kLengthOffset), 8);
    if (archive_length > trailer_offset) {
        return damaged("the bundle is larger than the file");
    }
    const std::uint64_t start = trailer_offset - archive_length;
    return LocatedArchive{
        TrailerInfo{start, trailer_offset, read_le(trailer.subspan(kFlagsOffset), 8)},
        file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(archive_length)),
        trailer.subspan(kDigestOffset),
    };
}

bool matches_digest(const LocatedArchive& archive) {
    const Sha256Digest digest = sha256(archive.stored);
    return std::equal(digest.begin(), digest.end(), archive.digest.begin());
}

constexpr std::string_view kChecksumFails = "the bundle doesn't match its checksum";

// Below this much stored archive the checksum is done before decoding: it takes well under a
// millisecond, less than starting a thread, and such a bundle then gets no decoder at all when it fails.
constexpr std::size_t kChecksumBesideDecoder = 1u << 20;

// The checksum on a second thread beside the decoder: the wait is the longer of the two rather
// than both. A failing checksum stops the decoder at its next block, so a hostile bundle costs no
// more decoding than the checksum takes, and nothing decoded is used before both have succeeded.
class ChecksumBeside {
  public:
    explicit ChecksumBeside(const LocatedArchive& archive) {
        try {
            thread_ = std::thread([this, &archive] {
                matches_ = matches_digest(archive);
                if (!matches_) {
                    fails_.store(true, std::memory_order_relaxed);
                }
            });
        } catch (const std::system_error&) {
            matches_ = matches_digest(archive);  // no thread to be had: before decoding, then
            fails_.store(!matches_, std::memory_order_relaxed);
        }
    }
    ~ChecksumBeside() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    ChecksumBeside(const ChecksumBeside&) = delete;
    ChecksumBeside& operator=(const ChecksumBeside&) = delete;

    // Set once the checksum is known to fail: the decoder's stop.
    const std::atomic<bool>* failing() const { return &fails_; }

    // Waits for the checksum.
    bool matches() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return matches_;
    }

  private:
    std::atomic<bool> fails_{false};
    bool matches_ = false;  // written by the thread, read after joining it
    std::thread thread_;
};

std::expected<DecodedBuffer, InstallError> decode_archive(const LocatedArchive& archive,
                                                          std::uint64_t max_decoded) {
    const bool small = archive.stored.size() < kChecksumBesideDecoder;
    if (small && !matches_digest(archive)) {
        return damaged(kChecksumFails);
    }
    std::optional<ChecksumBeside> checksum;
    if (!small) {
        checksum.emplace(archive);
    }
    auto decoded = decode_zstd_frame(archive.stored, max_decoded, checksum ? checksum->failing() : nullptr);
    // A checksum that fails is the reason, whatever the decoder made of the frame.
    if (checksum && !checksum->matches()) {
        return damaged(kChecksumFails);
    }
    if (!decoded) {
        return damaged(decoded.error() == ZstdFrameError::TooLarge ? "the bundle is too large"
                                                                   : "the bundle can't be decompressed");
    }
    return std::move(*decoded);
}

}  // namespace

std::expected<std::optional<TrailerInfo>, InstallError> find_trailer(ByteView file) {
    const auto located = locate_archive(file);
    if (!located) {
        return std::unexpected(located.error());
    }
    if (!*located) {
        return std::nullopt;
    }
    if (!matches_digest(**located)) {
        return damaged(kChecksumFails);
    }
    return (*located)->info;
}

std::optional<TrailerInfo> trailer_fields(ByteView file) {
    const auto located = locate_archive(file);
    if (!located || !*located) {
        return std::nullopt;
    }
    return (*located)->info;
}

std::expected<std::optional<Bundle>, InstallError> read_bundle(const SharedBytes& file,
                                                               std::uint64_t max_decoded,
                                                               StoredArchive stored) {
    const auto located = locate_archive(file);
    if (!located) {
        return std::unexpected(located.error());
    }
    if (!*located) {
        return std::nullopt;
    }
    const LocatedArchive& archive = **located;

    // The checksum over the stored bytes holds, and a compressed archive is wholly decoded, before
    // any entry is read: a valid checksum over a malformed frame yields nothing either.
    std::expected<Bundle, InstallError> bundle;
    if ((archive.info.flags & kFlagCompressed) == 0) {
        if (!matches_digest(archive)) {
            return damaged(kChecksumFails);
        }
        bundle =
            parse_entries(file.subview(static_cast<std::size_t>(archive.info.start), archive.stored.size()));
    } else {
        auto decoded = decode_archive(archive, max_decoded);
        if (!decoded) {
            return std::unexpected(std::move(decoded.error()));
        }
        if (stored == StoredArchive::Discard) {
            fsops::discard_pages(archive.stored);  // before the entries' records are made
        }
        // The entries keep the decoded block alive, and nothing else does.
        const DecodedBuffer block = std::move(*decoded);
        bundle = parse_entries(SharedBytes(block.owner(), block.bytes()));
    }
    if (!bundle) {
        return std::unexpected(std::move(bundle.error()));
    }
    return std::move(*bundle);
}

void write_entry(Bytes& archive, std::string_view name, ByteView data) {
    if (name.size() > std::numeric_limits<std::uint32_t>::max()) {
        std::fputs("kavrel: write_entry was given a name longer than 4 GiB\n", stderr);
        std::abort();
    }
    append_le(archive, name.size(), 4);
    archive.insert(archive.end(), name.begin(), name.end());
    append_le(archive, data.size(), 8);
    archive.insert(archive.end(), data.begin(), data.end());
}

std::array<std::uint8_t, kTrailerSize> make_trailer(ByteView archive, std::uint64_t flags) {
    std::array<std::uint8_t, kTrailerSize> trailer{};
    const std::span<std::uint8_t> out(trailer);
    std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), out.begin());
    store_le(out.subspan(kFlagsOffset, 8), flags);
    store_le(out.subspan(kLengthOffset, 8), archive.size());
    const Sha256Digest digest = sha256(archive);
    std::copy(digest.begin(), digest.end(), out.begin() + kDigestOffset);
    return trailer;
}

StoredBundle store_bundle(const Bundle& bundle) {
    const std::string manifest = write_manifest_toml(bundle.manifest);
    const std::string_view hero_name = bundle.hero_is_jpeg ? kHeroJpegName : kHeroPngName;

    // Sized exactly, so writing never grows the buffer.
    constexpr std::size_t kEntryOverhead = 4 + 8;
    std::size_t archive_size = kEntryOverhead + kManifestName.size() + manifest.size();
    if (bundle.icon) {
        archive_size += kEntryOverhead + kIconName.size() + bundle.icon->size();
    }
    if (bundle.hero) {
        archive_size += kEntryOverhead + hero_name.size() + bundle.hero->size();
    }
    for (const AppFile& file : bundle.files) {
        archive_size += kEntryOverhead + kAppPrefix.size() + file.path.size() + file.data.size();
    }

    StoredBundle stored;
    Bytes& archive = stored.archive;
    archive.reserve(archive_size);
    write_entry(archive, kManifestName, as_bytes(manifest));
    if (bundle.icon) {
        write_entry(archive, kIconName, *bundle.icon);
    }
    if (bundle.hero) {
        write_entry(archive, hero_name, *bundle.hero);
    }
    std::string name;
    for (const AppFile& file : bundle.files) {
        name.assign(kAppPrefix);
        name += file.path;
        write_entry(archive, name, file.data);
    }
    stored.trailer = make_trailer(archive, 0);
    return stored;
}

Bytes write_bundle(ByteView program, const Bundle& bundle) {
    const StoredBundle stored = store_bundle(bundle);
    Bytes out;
    out.reserve(program.size() + stored.archive.size() + stored.trailer.size());
    out.insert(out.end(), program.begin(), program.end());
    out.insert(out.end(), stored.archive.begin(), stored.archive.end());
    out.insert(out.end(), stored.trailer.begin(), stored.trailer.end());
    return out;
}

Bundle uninstaller_bundle(const Bundle& bundle) {
    Bundle out;
    out.manifest = bundle.manifest;
    out.icon = bundle.icon;
    out.hero = bundle.hero;
    out.hero_is_jpeg = bundle.hero_is_jpeg;
    return out;
}

}  // namespace kavrel::bundle
