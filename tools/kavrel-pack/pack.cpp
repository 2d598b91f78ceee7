/*
 * Builds an installer by joining the program's bytes, an archive of entries and a trailer, and
 * reads such a file back as a text listing. Packing gathers and checks its inputs first, then
 * fills the archive in memory, compresses it if a level is set, makes the trailer over the result
 * and writes the three parts in one go. Listing lets the bundle reader check the file before it
 * takes the trailer's fields and entry sizes. Failures travel up as one line of text in
 * std::expected, and functions share no mutable state.
 */
#include "tools/kavrel-pack/pack.hpp"

#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/core/windows_names.hpp"
#include "kavrel-bundle/src/format/app_paths.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"
#include "kavrel-bundle/src/format/zstd_frame.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"

namespace kavrel::pack {

namespace fs = std::filesystem;
using bundle::Bytes;

namespace {

std::string shown(const fs::path& path) {
    return bundle::path_to_utf8(path);
}

// The whole file, read once into a block of its size.
std::expected<bundle::SharedBytes, std::string> read_file(const fs::path& path) {
    auto bytes = bundle::fsops::read_file(path);
    if (!bytes) {
        return std::unexpected(fmt::format("{} can't be read", shown(path)));
    }
    return std::move(*bytes);
}

// What the maker reads when the folder holds names Windows can't hold as they are.
std::string conflict_message(const bundle::AppPathConflict& conflict) {
    using Kind = bundle::AppPathConflict::Kind;
    // No default case, so a compiler that warns about unhandled enumerators points here when a
    // kind is added. The empty string at the end is reached only by a kind without a case.
    switch (conflict.kind) {
        case Kind::Reserved:
            return fmt::format(
                "{} can't be installed: {} and the folder {} are the installer's own in the "
                "install folder; rename it or move it into a folder",
                conflict.path, bundle::kReservedUninstallerName, bundle::kReservedListFolderName);
        case Kind::SameName:
            return fmt::format(
                "{} and {} are one name on Windows, which ignores letter case; rename one of them",
                conflict.path, conflict.other);
        case Kind::FileAndFolder:
            return fmt::format(
                "{} and {} can't both be installed: on Windows, which ignores letter case, a file "
                "and a folder can't share a name; rename one of them",
                conflict.path, conflict.other);
    }
    return {};
}

// Keeps the name in the archive apart from the path on disk: checks, sorting and entry names use
// the first, reading uses the second.
struct AppEntry {
    std::string relative;  // "/"-separated, as stored after "app/"
    fs::path source;
};

// Walks the folder and returns its files sorted by relative path, or the first reason one can't be
// packed. Names are checked for Windows on whatever system packs, since that is where they get
// installed.
std::expected<std::vector<AppEntry>, std::string> collect_app_files(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return std::unexpected(fmt::format("{} is not a folder", shown(folder)));
    }
    std::vector<AppEntry> entries;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    // An error from the constructor, the status call or the increment ends the loop with ec set,
    // and the check after the loop reports it. Without that check a folder read halfway would pass
    // as complete.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Looks at the link itself, not its target, so a symbolic link to a file or a folder is
        // refused below as not regular instead of being packed as what it points to.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            break;
        }
        if (fs::is_directory(status)) {
            // Folders get no entry of their own; they exist in the bundle only through the paths
            // of their files, so an empty folder leaves no trace.
            continue;
        }
        // For the folder "dist", "dist/bin/a.dll" becomes "bin/a.dll", with "/" on every system.
        // The UTF-8 bytes are then copied unchanged from char8_t into a plain string.
        const std::u8string generic = it->path().lexically_relative(folder).generic_u8string();
        const std::string relative(generic.begin(), generic.end());
        if (!fs::is_regular_file(status)) {
            return std::unexpected(
                fmt::format("{} is not a regular file; only regular files can be packed", shown(it->path())));
        }
        // Only a name on this system holds one (a Windows path never does): Windows would take it
        // for a folder.
        if (relative.find('\\') != std::string::npos) {
            return std::unexpected(
                fmt::format("{} can't be installed: Windows can't hold a \\ in a name; rename it", relative));
        }
        if (!bundle::safe_relative_path(relative)) {
            return std::unexpected(fmt::format(
                "{} can't be installed: its path is not allowed below the install folder", relative));
        }
        entries.push_back({relative, it->path()});
    }
    if (ec) {
        return std::unexpected(fmt::format("{} can't be read: {}", shown(folder), ec.message()));
    }
    // Archive order is the order of the names, so the same folder always makes the same bundle.
    std::ranges::sort(entries, {}, &AppEntry::relative);
    // These views point into the strings of entries, so entries must not be sorted or changed
    // between here and the conflict check.
    std::vector<std::string_view> paths;
    paths.reserve(entries.size());
    for (const AppEntry& entry : entries) {
        paths.push_back(entry.relative);
    }
    if (const auto conflict = bundle::find_app_path_conflict(paths)) {
        return std::unexpected(conflict_message(*conflict));
    }
    return entries;
}

// Returns the archive as one Zstandard frame. The input must be complete, because it is compressed
// in a single call.
std::expected<Bytes, std::string> compress(const Bytes& archive, int level) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (cctx == nullptr) {
        return std::unexpected(std::string("the compressor can't start"));
    }
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    // Adds a checksum of the uncompressed content to the end of the frame, which a decoder can
    // check after unpacking.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    // One worker a core. The output is still one frame, and as the whole input is given at once it
    // declares its content size. A library built without threads refuses this and works alone.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers,
                           static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    // ZSTD_compressBound gives the worst case for this input size, so the single call can't run
    // out of room even if the data doesn't shrink. The resize at the end cuts the buffer to what
    // was written.
    Bytes out(ZSTD_compressBound(archive.size()));
    const std::size_t written = ZSTD_compress2(cctx, out.data(), out.size(), archive.data(), archive.size());
    // Freed before the result is examined, so the error return doesn't leak the context. The error
    // name comes from the returned code and doesn't need it.
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(written)) {
        return std::unexpected(
            fmt::format("the archive can't be compressed: {}", ZSTD_getErrorName(written)));
    }
    out.resize(written);
    return out;
}

// Writes the parts in order to a temporary file, then renames it over the target. The parts are
// views, so the caller's buffers must live until this returns.
std::expected<void, std::string> write_atomically(const fs::path& target,
                                                  std::initializer_list<bundle::ByteView> parts) {
    // The suffix is added to the full target path, which keeps the temporary file in the target's
    // folder: "out/setup.exe" is written as "out/setup.exe.kavrel-pack-tmp". A rename across file
    // systems would fail.
    fs::path temporary = target;
    temporary += ".kavrel-pack-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return std::unexpected(fmt::format("{} can't be written", shown(target)));
        }
        for (const bundle::ByteView part : parts) {
            out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
        }
        // Closed by hand so that the last flush happens before the stream is tested; a full disk
        // may show only then. The file also has to be closed before Windows lets it be renamed.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return std::unexpected(fmt::format("{} can't be written", shown(target)));
        }
    }
    std::error_code ec;
    // A new file has no execute bits on POSIX systems, and the output is a program. This sets mode
    // 0755 before the rename, so the target doesn't appear under its name without them.
    fs::permissions(temporary,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::unexpected(fmt::format("{} can't be written: {}", shown(target), ec.message()));
    }
    return {};
}

}  // namespace

namespace {

// The setup window's palettes (its theme's built-in table); a test holds the two lists together.
constexpr std::string_view kAccentPalettes[] = {
    "red",  "orange", "amber",   "yellow", "lime",   "green",   "emerald", "teal",  "cyan",
    "sky",  "blue",   "indigo",  "violet", "purple", "fuchsia", "pink",    "rose",  "slate",
    "gray", "zinc",   "neutral", "stone",  "taupe",  "mauve",   "mist",    "olive",
};

// Compares the word exactly, letter case included, so "Red" draws the warning although "red" is a
// palette. Returns nothing when the word is known.
std::optional<std::string> accent_warning(const fs::path& manifest, std::string_view accent) {
    if (std::ranges::find(kAccentPalettes, accent) != std::end(kAccentPalettes)) {
        return std::nullopt;
    }
    std::string names;
    for (const std::string_view name : kAccentPalettes) {
        names += names.empty() ? "" : ", ";
        names += name;
    }
    return fmt::format(
        "{}: accent \"{}\" names no palette, so the window keeps its default theme (a green "
        "primary colour and 0.25 rem corners); the palettes are {}",
        shown(manifest), accent, names);
}

}  // namespace

// The span views a constant array with static storage, so callers may keep it for the whole run.
std::span<const std::string_view> accent_palette_names() {
    return kAccentPalettes;
}

// Runs the checks on the manifest, the app folder and the entry count before it reads the images
// and files into the archive, so a mistake there shows up before the slow compression.
std::expected<Packed, std::string> pack(const PackOptions& options) {
    auto manifest_bytes = read_file(options.manifest);
    if (!manifest_bytes) {
        return std::unexpected(manifest_bytes.error());
    }
    const std::string manifest_text(manifest_bytes->begin(), manifest_bytes->end());
    // Tested before parsing, so a manifest saved in another encoding gets advice on how to save it
    // and not a parser's message.
    if (!bundle::is_valid_utf8(manifest_text)) {
        return std::unexpected(fmt::format(
            "{}: the manifest is invalid: it isn't UTF-8 text; save it as UTF-8", shown(options.manifest)));
    }
    const auto manifest = bundle::parse_manifest(manifest_text);
    if (!manifest) {
        return std::unexpected(fmt::format("{}: {}", shown(options.manifest), manifest.error().message()));
    }

    auto program = read_file(options.program);
    if (!program) {
        return std::unexpected(program.error());
    }
    auto app_files = collect_app_files(options.app_folder);
    if (!app_files) {
        return std::unexpected(app_files.error());
    }
    // The installer refuses a bundle without its program, so the maker hears of it first.
    // Compared as Windows compares names, whatever system packs.
    const auto program_key = bundle::windows_path_key(manifest->exe);
    if (std::ranges::none_of(*app_files, [&](const AppEntry& entry) {
            return bundle::windows_path_key(entry.relative) == program_key;
        })) {
        return std::unexpected(fmt::format("{}: the app's program {} is not in {}", shown(options.manifest),
                                           manifest->exe, shown(options.app_folder)));
    }

    // The reader refuses a bundle of more entries than it allows, so the maker hears of it here
    // rather than from every user's setup window.
    const std::size_t entry_count = 1 + app_files->size() + (options.icon ? 1 : 0) + (options.hero ? 1 : 0);
    if (entry_count > bundle::kMaxEntries) {
        return std::unexpected(fmt::format(
            "{} holds {} files; a bundle holds at most {} entries, the manifest and brand images included",
            shown(options.app_folder), app_files->size(), bundle::kMaxEntries));
    }

    std::optional<bundle::SharedBytes> icon;
    if (options.icon) {
        auto bytes = read_file(*options.icon);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        icon = std::move(*bytes);
    }
    std::optional<bundle::SharedBytes> hero;
    bool hero_is_jpeg = false;
    if (options.hero) {
        std::string extension = shown(options.hero->extension());
        // Lowers ASCII letters only and without the locale, so ".JPG" counts as ".jpg". The type
        // is taken from the extension alone, and it picks the entry's name in the archive.
        std::ranges::transform(extension, extension.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        if (extension == ".jpg" || extension == ".jpeg") {
            hero_is_jpeg = true;
        } else if (extension != ".png") {
            return std::unexpected(
                fmt::format("{}: the hero image must be a .png or a .jpg", shown(*options.hero)));
        }
        auto bytes = read_file(*options.hero);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        hero = std::move(*bytes);
    }

    // The maker's manifest text travels as written; the reader validates it again at start-up. The
    // archive gets room for the files as they are now; one that grows meanwhile only costs a copy.
    Bytes archive;
    std::uint64_t expected_size =
        manifest_bytes->size() + (icon ? icon->size() : 0) + (hero ? hero->size() : 0);
    for (const AppEntry& entry : *app_files) {
        std::error_code ignored;
        // An entry adds 12 bytes to its name and data, a 4-byte and an 8-byte length, and 16
        // covers them: "a.txt" with 100 bytes counts 100 + 5 + 16 = 121 for the 117 it takes. A
        // file whose size can't be had isn't refused here; reading it below reports the failure.
        expected_size += fs::file_size(entry.source, ignored) + entry.relative.size() + 16;
    }
    archive.reserve(static_cast<std::size_t>(expected_size + 64));
    bundle::write_entry(archive, "kavrel.toml", *manifest_bytes);
    if (icon) {
        bundle::write_entry(archive, "brand/icon.png", *icon);
    }
    if (hero) {
        bundle::write_entry(archive, hero_is_jpeg ? "brand/hero.jpg" : "brand/hero.png", *hero);
    }
    for (const AppEntry& entry : *app_files) {
        // One file's bytes are held at a time beside the archive, and a file that vanished since
        // the folder was walked ends the pack here, before any output exists.
        auto bytes = read_file(entry.source);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        bundle::write_entry(archive, "app/" + entry.relative, *bytes);
    }

    std::uint64_t flags = 0;
    if (options.level) {
        auto compressed = compress(archive, *options.level);
        if (!compressed) {
            return std::unexpected(compressed.error());
        }
        // From here archive holds the compressed bytes. The trailer must be made after this step,
        // so that it describes what is written to the file, and the flag must match, since it
        // decides whether a reader decompresses.
        archive = std::move(*compressed);
        flags = bundle::kFlagCompressed;
    }

    const auto trailer = bundle::make_trailer(archive, flags);
    if (auto written = write_atomically(options.output, {program->view(), archive, trailer}); !written) {
        return std::unexpected(std::move(written.error()));
    }
    Packed packed;
    // Looked at only after the write succeeded: an unknown accent doesn't stop a pack, and a
    // failed pack returns its error alone.
    if (auto warning = accent_warning(options.manifest, manifest->accent)) {
        packed.warnings.push_back(std::move(*warning));
    }
    return packed;
}

namespace {

// The size of the archive's "kavrel.toml" entry, which the reader parses rather than keeps. The
// archive was read (and so checked) already: this walks its length fields alone.
std::optional<std::uint64_t> manifest_entry_size(bundle::ByteView file, const bundle::TrailerInfo& trailer) {
    // The archive lies between the trailer's start and end offsets. Subspan doesn't check its
    // bounds, so the trailer must come from a file the reader has accepted.
    bundle::ByteView archive = file.subspan(static_cast<std::size_t>(trailer.start),
                                            static_cast<std::size_t>(trailer.end - trailer.start));
    // Declared outside the block because archive becomes a view into it; inside, the buffer would
    // be gone before the walk begins.
    bundle::DecodedBuffer decoded;
    if (trailer.flags & bundle::kFlagCompressed) {
        auto frame = bundle::decode_zstd_frame(archive, bundle::kMaxDecodedBytes);
        if (!frame) {
            return std::nullopt;
        }
        decoded = std::move(*frame);
        archive = decoded.bytes();
    }
    // Takes a little-endian number off the front of archive and moves the view past it. It goes
    // from the last byte to the first: 0B 00 00 00 gives 11, the length of "kavrel.toml". Too few
    // bytes left gives nothing and leaves the view alone.
    const auto number = [&](std::size_t size) -> std::optional<std::uint64_t> {
        if (archive.size() < size) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = size; i-- > 0;) {
            value = (value << 8) | archive[i];
        }
        archive = archive.subspan(size);
        return value;
    };
    // Each round takes one entry: name length (4 bytes), name, data length (8 bytes), data. Both
    // lengths are compared with what is left before they are used, as a subspan past the end is
    // undefined.
    while (!archive.empty()) {
        const auto name_size = number(4);
        if (!name_size || *name_size > archive.size()) {
            return std::nullopt;
        }
        const std::string_view name(reinterpret_cast<const char*>(archive.data()), *name_size);
        archive = archive.subspan(*name_size);
        const auto data_size = number(8);
        if (!data_size || *data_size > archive.size()) {
            return std::nullopt;
        }
        if (name == "kavrel.toml") {
            return *data_size;
        }
        archive = archive.subspan(*data_size);
    }
    return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> list(const fs::path& file) {
    auto bytes = read_file(file);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    // The reader checks the trailer and the checksum; the fields are then taken as they stand.
    auto parsed = bundle::read_bundle(*bytes);
    if (!parsed) {
        return std::unexpected(fmt::format("{}: {}", shown(file), parsed.error().message()));
    }
    const auto trailer = bundle::trailer_fields(bytes->view());
    // A file can be read without error and still hold no bundle, such as an installer program
    // nothing was appended to. Both results must be tested before they are dereferenced below.
    if (!trailer || !*parsed) {
        return std::unexpected(fmt::format("{} carries no bundle", shown(file)));
    }
    const bundle::Bundle& b = **parsed;
    const bundle::Manifest& m = b.manifest;
    std::string out;
    out += fmt::format("app: {} {} ({})\n", m.name, m.version, m.id);
    out += fmt::format("exe: {}\n", m.exe);
    // The archive follows the program directly, so the offset where it starts is also the
    // program's size.
    out += fmt::format("program bytes: {}\n", trailer->start);
    // This is the size in the file, after any compression; the entry lines below give the sizes of
    // the unpacked data, so they can add up to more.
    out += fmt::format("archive: {} bytes, {}\n", trailer->end - trailer->start,
                       (trailer->flags & bundle::kFlagCompressed) ? "compressed" : "stored");
    // If the walk finds no manifest entry, its line is left out and the rest of the listing still
    // appears.
    if (const auto size = manifest_entry_size(bytes->view(), *trailer)) {
        out += fmt::format("kavrel.toml {}\n", *size);
    }
    if (b.icon) {
        out += fmt::format("brand/icon.png {}\n", b.icon->size());
    }
    if (b.hero) {
        out += fmt::format("{} {}\n", b.hero_is_jpeg ? "brand/hero.jpg" : "brand/hero.png", b.hero->size());
    }
    for (const bundle::AppFile& f : b.files) {
        out += fmt::format("app/{} {}\n", f.path, f.data.size());
    }
    out += fmt::format("{} app file{}\n", b.files.size(), b.files.size() == 1 ? "" : "s");
    return out;
}

}  // namespace kavrel::pack
