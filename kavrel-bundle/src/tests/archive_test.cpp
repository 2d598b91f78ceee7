/*
 * Checks the reader and writer of bundles, where a file is program bytes, then an archive of named
 * entries, then a 56-byte trailer with flags, archive length and checksum. Small helpers build
 * such files, and because the trailer is computed from whatever archive it is given, a malformed
 * archive still passes the checksum and reaches the check under test; tests of the checksum itself
 * change a byte afterwards. Results come in two layers: an error, or a success that is empty when
 * the file carries no bundle. Refusals are compared by their exact reason, which also fixes the
 * order of the reader's checks.
 */
#include "kavrel-bundle/src/format/archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/tests/byte_fixture.hpp"
#include "kavrel-bundle/src/tests/pe_fixture.hpp"
#include "kavrel-bundle/src/tests/small_stack.hpp"

namespace kavrel::bundle {
namespace {

using testing::compressed;
using testing::concat;

// Parses without error, so a test that uses it fails for its own reason and not for the
// manifest's. The id is what tests look at to see which manifest was read.
constexpr std::string_view kManifest =
    "id = \"example\"\n"
    "name = \"Example\"\n"
    "version = \"1.0\"\n"
    "exe = \"example.exe\"\n";

// Differs from kManifest in its id, so an archive holding both shows which one the reader kept.
constexpr std::string_view kOtherManifest =
    "id = \"other\"\n"
    "name = \"Other\"\n"
    "version = \"2.0\"\n"
    "exe = \"bin/other.exe\"\n";

// Copies the characters one to one with no terminator, so the size is exactly the text's length.
Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One archive entry as the reader should see it.
struct Entry {
    // The full name as stored, with its "app/" or "brand/" prefix; the reader takes "app/" off
    // when it fills the bundle's files.
    std::string name;
    Bytes data;
};

// Keeps the given order and any repeated names, and takes names the reader must refuse, so tests
// can build archives the packer wouldn't make.
Bytes archive_of(const std::vector<Entry>& entries) {
    Bytes archive;
    for (const Entry& entry : entries) {
        write_entry(archive, entry.name, entry.data);
    }
    return archive;
}

// Program bytes, the archive as stored, and a trailer that matches it.
Bytes file_of(const Bytes& archive, std::uint64_t flags = 0, std::string_view program = "MZ program bytes") {
    Bytes file = bytes_of(program);
    file.insert(file.end(), archive.begin(), archive.end());
    // The checksum is taken over the archive as passed in. Damage made before this call is
    // therefore covered by a matching checksum; damage made to the returned file is not.
    const auto trailer = make_trailer(archive, flags);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

// Low byte first, as entry name lengths are stored: 1025 (0x0401) becomes 01 04 00 00.
Bytes le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The eight-byte counterpart, for an entry's data length and the trailer's archive length.
Bytes le64(std::uint64_t value) {
    Bytes out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return out;
}

// The smallest archive the reader accepts here; tests join further entries to it with concat.
Bytes manifest_entry() {
    return archive_of({{"kavrel.toml", bytes_of(kManifest)}});
}

// A file whose trailer claims `archive_length` bytes in front of it.
Bytes file_claiming(std::size_t bytes_in_front, std::uint64_t archive_length) {
    Bytes file(bytes_in_front, 0x41);
    // Made for an empty archive, then its length field is overwritten. That field starts 40 bytes
    // from the end of the file: 8 bytes of length and 32 behind it. The checksum no longer
    // matters, because the claimed length is refused first.
    const auto trailer = make_trailer({}, 0);
    file.insert(file.end(), trailer.begin(), trailer.end());
    const Bytes length = le64(archive_length);
    std::copy(length.begin(), length.end(), file.end() - 40);
    return file;
}

InstallError damaged(std::string_view reason) {
    return InstallError::damaged(reason);
}

// One row of a table of bundles that are refused as damaged.
struct RefusedBundle {
    const char* what;
    Bytes file;
    std::string_view reason;
    // Rows that test the decoded-size limit set a smaller one; the rest run with the reader's
    // normal limit.
    std::uint64_t max_decoded = kMaxDecodedBytes;
};

// A file without a trailer is an ordinary program, not a failure: both calls succeed and hand back
// an empty optional.
TEST(BundleTrailer, FilesWithoutTheMagicCarryNoBundle) {
    Bytes short_file = file_of(manifest_entry(), 0, "");
    // The last 55 bytes of a good file, one short of a whole trailer.
    const Bytes almost = Bytes(short_file.end() - 55, short_file.end());
    Bytes wrong_magic = file_of(manifest_entry());
    // The trailer starts 56 bytes from the end, so this is the eighth byte of the magic. A
    // different value there makes the file count as having no bundle at all.
    wrong_magic[wrong_magic.size() - 56 + 7] = 0x02;  // "KAVREL" 0x00 0x02

    for (const Bytes& file : {Bytes{}, almost, wrong_magic}) {
        const auto trailer = find_trailer(file);
        // The outer value says the search didn't fail, the inner one whether it found a trailer.
        ASSERT_TRUE(trailer.has_value());
        EXPECT_FALSE(trailer->has_value());
        const auto bundle = read_bundle(file);
        ASSERT_TRUE(bundle.has_value());
        EXPECT_FALSE(bundle->has_value());
    }
}

TEST(BundleTrailer, LocatesTheArchive) {
    const Bytes archive = manifest_entry();
    // "program" is 7 bytes, which gives the offset 7 below. The flags have bits 0, 1 and 63 set to
    // show that the whole 64-bit field is handed back unchanged, even though this archive isn't
    // compressed.
    const Bytes file = file_of(archive, 0x8000'0000'0000'0003, "program");
    const auto trailer = find_trailer(file);
    ASSERT_TRUE(trailer.has_value() && trailer->has_value());
    EXPECT_EQ((*trailer)->start, 7u);
    EXPECT_EQ((*trailer)->end, 7u + archive.size());
    EXPECT_EQ((*trailer)->flags, 0x8000'0000'0000'0003u);

    // The archive may fill everything in front of the trailer.
    const auto whole = find_trailer(file_of(archive, 0, ""));
    // With no program bytes the archive starts at offset 0, the edge of the check that its length
    // fits in front of the trailer.
    ASSERT_TRUE(whole.has_value() && whole->has_value());
    EXPECT_EQ((*whole)->start, 0u);
    EXPECT_EQ((*whole)->end, archive.size());
}

// Signing a packed installer appends its certificate table after the trailer, with up to 7 zeros
// of alignment in between: the trailer is found in front of the table, whatever the padding.
TEST(SignedBundle, TheTrailerIsFoundInFrontOfTheCertificateTable) {
    const Bytes archive = manifest_entry();
    const auto trailer_bytes = make_trailer(archive, 0);
    const Bytes trailer(trailer_bytes.begin(), trailer_bytes.end());
    // Code of 0 to 7 bytes is there to vary the packed size, and with it the padding needed to
    // reach the next multiple of 8.
    for (std::size_t extra = 0; extra < 8; ++extra) {
        const Bytes program = testing::pe_program(std::string(extra, 'c'));
        const Bytes packed = concat({program, archive, trailer});
        const Bytes signed_file = testing::signed_copy(packed);
        // Shows the bytes added by signing, padding and table together, when a case fails.
        SCOPED_TRACE(signed_file.size() - packed.size());
        const auto found = find_trailer(signed_file);
        ASSERT_TRUE(found.has_value()) << found.error().message();
        ASSERT_TRUE(found->has_value());
        // The offsets are those of the unsigned file, since the table and its padding come after
        // the trailer.
        EXPECT_EQ((*found)->start, program.size());
        EXPECT_EQ((*found)->end, program.size() + archive.size());
        const auto read = read_bundle(signed_file);
        ASSERT_TRUE(read.has_value() && read->has_value());
        EXPECT_EQ((*read)->manifest.id, "example");
        // The same file before signing is read as ever.
        const auto unsigned_trailer = find_trailer(packed);
        ASSERT_TRUE(unsigned_trailer.has_value() && unsigned_trailer->has_value());
        EXPECT_EQ((*unsigned_trailer)->start, program.size());
    }
}

TEST(SignedBundle, OnlyATableThatEndsTheFileIsSteppedOver) {
    const Bytes archive = manifest_entry();
    const auto trailer_bytes = make_trailer(archive, 0);
    const Bytes trailer(trailer_bytes.begin(), trailer_bytes.end());
    const Bytes packed = concat({testing::pe_program("code"), archive, trailer});
    const Bytes signed_file = testing::signed_copy(packed);

    // A bundle appended to a signed program: the table lies in the program bytes.
    const Bytes signed_program = testing::signed_copy(testing::pe_program("code"));
    // Here the table is followed by more bytes, so the trailer is looked for at the end of the
    // file. The archive then starts behind the whole signed program, table included.
    const auto appended = find_trailer(concat({signed_program, archive, trailer}));
    ASSERT_TRUE(appended.has_value() && appended->has_value());
    EXPECT_EQ((*appended)->start, signed_program.size());

    // A signed program without a bundle carries none.
    const auto plain = read_bundle(signed_program);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->has_value());

    // A file that is no PE is read from its end, where it has no trailer.
    Bytes not_pe = signed_file;
    // Breaks the leading "MZ", so the header that would point to the table isn't read. The last
    // bytes of the file are then signature bytes without the magic.
    not_pe[0] = 'X';
    EXPECT_FALSE(find_trailer(not_pe).value().has_value());

    // A changed archive byte of a signed file is the checksum's failure, so the trailer was found.
    Bytes flipped = signed_file;
    // The fourth archive byte, the high byte of the first name length. Parsed, it would make the
    // name far too long; the checksum reason shows that the checksum is tested before entries are
    // read.
    flipped[testing::pe_program("code").size() + 3] ^= 1;
    EXPECT_EQ(read_bundle(flipped).error(), damaged("the bundle doesn't match its checksum"));
}

TEST(SignedBundle, ACutCertificateTableIsDamaged) {
    const Bytes archive = manifest_entry();
    const auto trailer = make_trailer(archive, 0);
    const Bytes packed =
        concat({testing::pe_program("code"), archive, Bytes(trailer.begin(), trailer.end())});
    const Bytes signed_file = testing::signed_copy(packed);
    // The table starts at the packed size rounded up to a multiple of 8: 1001 gives 1008, and 1000
    // stays 1000.
    const std::size_t table = (packed.size() + 7) / 8 * 8;
    // The cuts leave the table one byte short, four bytes long, empty, and gone together with its
    // padding. The header still announces a table in each case, so none of them may pass as an
    // unsigned file.
    for (const std::size_t cut : {signed_file.size() - 1, table + 4, table, packed.size()}) {
        SCOPED_TRACE(cut);
        const Bytes file(signed_file.begin(), signed_file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(find_trailer(file).error(), damaged("the signature is cut off"));
        EXPECT_EQ(read_bundle(file).error(), damaged("the signature is cut off"));
    }
}

TEST(BundleReader, DamagedBundlesGiveTheirReason) {
    const Bytes app_only = archive_of({{"app/a.txt", bytes_of("a")}});
    Bytes flipped = file_of(manifest_entry());
    // The third byte from the end of the archive, the last letter of "example.exe". Flipping 0x20
    // turns "e" into "E", which is still a valid manifest, so nothing but the checksum can notice
    // it.
    flipped[flipped.size() - 56 - 3] ^= 0x20;
    // One more byte than the limit of 1999 that its row sets.
    const Bytes zeros(2000, 0);

    // Rows follow the reader's order: length, checksum, decompression, then the entries. Where a
    // row breaks two rules, its reason shows which is tested first: a name length of 1025 with
    // nothing behind it is too long, not cut off, and a name that isn't UTF-8 is reported before
    // its missing data length.
    const RefusedBundle cases[] = {
        {"archive one byte longer than what precedes the trailer", file_claiming(10, 11),
         "the bundle is larger than the file"},
        {"archive length near 2^64", file_claiming(10, std::numeric_limits<std::uint64_t>::max()),
         "the bundle is larger than the file"},
        {"one archive byte changed", flipped, "the bundle doesn't match its checksum"},
        {"compressed flag on bytes that are no frame", file_of(manifest_entry(), 1),
         "the bundle can't be decompressed"},
        {"frame that decodes past the limit", file_of(compressed(zeros), 1), "the bundle is too large", 1999},
        {"empty archive", file_of({}), "the bundle has no manifest"},
        {"app files but no manifest", file_of(app_only), "the bundle has no manifest"},
        {"three bytes where a name length belongs", file_of(concat({app_only, {0x01, 0x00, 0x00}})),
         "an entry is cut off"},
        {"name length larger than what is left", file_of(concat({le32(12), bytes_of("kavrel.tom")})),
         "an entry is cut off"},
        {"name length of 1025", file_of(concat({le32(1025), Bytes(1025, 'a'), le64(0)})),
         "an entry's name is too long"},
        {"name length of 1025 with nothing after it", file_of(le32(1025)), "an entry's name is too long"},
        {"name length near 2^32", file_of(le32(0xFFFF'FFFF)), "an entry's name is too long"},
        {"name that is not UTF-8", file_of(concat({le32(2), {0xC3, 0x28}, le64(0)})),
         "an entry's name isn't text"},
        {"name that is not UTF-8, data cut off", file_of(concat({le32(1), {0xFF}})),
         "an entry's name isn't text"},
        {"seven bytes where the data length belongs",
         file_of(concat({le32(3), bytes_of("app"), {1, 0, 0, 0, 0, 0, 0}})), "an entry is cut off"},
        {"data length one more than what is left",
         file_of(concat({le32(5), bytes_of("app/x"), le64(3), bytes_of("ab")})), "an entry is cut off"},
        {"data length near 2^64",
         file_of(concat({le32(5), bytes_of("app/x"), le64(std::numeric_limits<std::uint64_t>::max() - 4),
                         bytes_of("ab")})),
         "an entry is cut off"},
        {"manifest that is not UTF-8", file_of(archive_of({{"kavrel.toml", {'i', 'd', 0xC0, 0x80}}})),
         "the manifest isn't text"},
        // Made by another tool: what the packer refuses, as Windows would install it.
        {"two names equal but for letter case",
         file_of(concat(
             {manifest_entry(), archive_of({{"app/A.txt", bytes_of("1")}, {"app/a.txt", bytes_of("2")}})})),
         "two entries name the same file on Windows"},
        {"one name twice, once with a backslash",
         file_of(concat(
             {manifest_entry(), archive_of({{"app/a/b", bytes_of("1")}, {"app/a\\B", bytes_of("2")}})})),
         "two entries name the same file on Windows"},
        {"a file and a folder of one name",
         file_of(concat(
             {manifest_entry(), archive_of({{"app/Data", bytes_of("1")}, {"app/data/x", bytes_of("2")}})})),
         "two entries name the same file on Windows"},
        {"the uninstaller's name",
         file_of(concat({manifest_entry(), archive_of({{"app/UNINSTALL.exe", {}}})})),
         "an entry takes a name the installer keeps for itself"},
        {"a file in the list's folder",
         file_of(concat({manifest_entry(), archive_of({{"app/.kavrel/files", {}}})})),
         "an entry takes a name the installer keeps for itself"},
        {"name length of 1024 passes the length check",
         file_of(archive_of({{"app/" + std::string(1020, 'a'), {}}})),
         "an entry's path leaves the install folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bundle = read_bundle(c.file, c.max_decoded);
        ASSERT_FALSE(bundle.has_value());
        EXPECT_EQ(bundle.error(), damaged(c.reason));
        // The reason is wrapped in a sentence for the user, so both the bare reason and the full
        // text are fixed here.
        EXPECT_EQ(bundle.error().message(),
                  "the setup file is damaged: " + std::string(c.reason) + ". Download it again.");
    }
}

// A frame of repeated-byte blocks holding `size` zero bytes, with its content size declared or not:
// about 4 bytes per 128 KiB, so a small frame can claim or hold gigabytes.
Bytes repeated_byte_frame(std::uint64_t size, std::optional<std::uint64_t> declared) {
    // 128 KiB, the largest block Zstandard allows, so the frame needs as few blocks as possible.
    constexpr std::uint32_t kBlock = 1u << 17;
    // The magic number that opens a Zstandard frame.
    Bytes frame = {0x28, 0xB5, 0x2F, 0xFD};
    frame.push_back(declared ? 0xC0 : 0x00);  // 8-byte content size or none; not single-segment
    frame.push_back(0x38);                    // a window of 128 KiB
    if (declared) {
        const Bytes field = le64(*declared);
        // Written as given, whether or not it agrees with the size; the tests use this to make
        // frames that lie about their content.
        frame.insert(frame.end(), field.begin(), field.end());
    }
    std::uint64_t left = size;
    // Runs at least once, because a frame needs a block marked as last even when it holds nothing.
    do {
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBlock));
        left -= length;
        // Bit 0 marks the last block, bits 1 and 2 hold the type (1 for a repeated byte) and the
        // rest the length. For 1000 bytes that is 8000 + 2 + 1 = 8003, stored as 43 1F 00,
        // followed by the byte to repeat.
        const std::uint32_t header = (length << 3) | (1u << 1) | (left == 0 ? 1u : 0u);
        frame.insert(frame.end(), {static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8),
                                   static_cast<std::uint8_t>(header >> 16), 0x00});
    } while (left > 0);
    return frame;
}

// These frames are small on disk, about 128 KiB for 4 GiB of zeros, so the size of the file says
// nothing about the memory its content would take.
TEST(BundleReader, HostileFramesAreRefusedWithoutTheirOutput) {
    constexpr std::uint64_t kOverLimit = kMaxDecodedBytes + 1;
    Bytes wrong_checksum = file_of(repeated_byte_frame(kOverLimit, std::nullopt), kFlagCompressed);
    // The last byte of the file belongs to the checksum. The frame is over the limit as well, so
    // the reason shows which check comes first.
    wrong_checksum[wrong_checksum.size() - 1] ^= 0x01;
    const struct {
        const char* what;
        Bytes file;
        std::string_view reason;
    } cases[] = {
        // Refused from the header, before any output exists.
        {"declares one byte over 4 GiB",
         file_of(repeated_byte_frame(kOverLimit, kOverLimit), kFlagCompressed), "the bundle is too large"},
        {"declares more than its blocks could hold",
         file_of(repeated_byte_frame(1000, std::uint64_t{1} << 30), kFlagCompressed),
         "the bundle can't be decompressed"},
        {"declares less than it holds", file_of(repeated_byte_frame(1000, 999), kFlagCompressed),
         "the bundle can't be decompressed"},
        // Counted through without keeping its output.
        {"holds one byte over 4 GiB and declares nothing",
         file_of(repeated_byte_frame(kOverLimit, std::nullopt), kFlagCompressed), "the bundle is too large"},
        // A small archive is refused by the checksum before the decoder starts.
        {"wrong checksum", wrong_checksum, "the bundle doesn't match its checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::expected<std::optional<Bundle>, InstallError>> read;
        // Runs the read on a stack of the size named by the constant, so deep or large stack use
        // fails here. The lambda stores its result in the optional outside because it has to
        // outlive that call.
        testing::run_on_stack(testing::kWindowsMainStack, [&] { read = read_bundle(c.file); });
        ASSERT_FALSE(read->has_value());
        EXPECT_EQ(read->error(), damaged(c.reason));
    }
}

TEST(BundleReader, ALargeArchiveIsCheckedBesideTheDecoder) {
    // Over a mebibyte stored, the checksum runs on a thread of its own while the frame is decoded;
    // its failure is the reason whatever the decoder made of the frame, and only both succeeding
    // yields entries.
    Bytes noise(3u << 19);
    // A fixed seed gives the same bytes on every run. The bytes look random, so they hardly
    // compress, and the 1.5 MiB of noise keeps the frame above the mebibyte this test needs.
    std::uint32_t seed = 16;
    for (auto& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    const Bytes archive = concat({manifest_entry(), archive_of({{"app/noise.bin", noise}})});
    const Bytes frame = compressed(archive);
    // Without this the test could pass on the path for small archives and prove nothing about the
    // second thread.
    ASSERT_GT(frame.size(), 1u << 20);
    const Bytes damaged_frame(frame.begin(), frame.end() - 1);  // cut off
    Bytes wrong_checksum = file_of(frame, kFlagCompressed);
    wrong_checksum[wrong_checksum.size() - 1] ^= 0x01;
    Bytes both_wrong = file_of(damaged_frame, kFlagCompressed);
    // The trailer was made for the cut frame and matched it; after the flip both the frame and the
    // checksum are wrong.
    both_wrong[both_wrong.size() - 1] ^= 0x01;

    const auto read = read_bundle(file_of(frame, kFlagCompressed));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    ASSERT_TRUE(read->has_value());
    // The manifest isn't counted among the files, so the noise is file 0.
    EXPECT_EQ((*read)->files.at(0).data, noise);

    // Discarding the stored archive once decoded leaves the entries, the program bytes in front of
    // it and the trailer behind it whole.
    const std::string program(5000, 'p');
    const Bytes original = file_of(frame, kFlagCompressed, program);
    // Takes a copy, so the original stays intact for the comparison after the archive in this one
    // has been discarded.
    const SharedBytes file{Bytes(original)};
    const auto discarding = read_bundle(file, kMaxDecodedBytes, StoredArchive::Discard);
    ASSERT_TRUE(discarding.has_value() && discarding->has_value());
    EXPECT_EQ((*discarding)->files.at(0).data, noise);
    // Compares just the two ends. What the discarded archive's own bytes hold afterwards is left
    // open.
    EXPECT_TRUE(std::equal(program.begin(), program.end(), file.begin()));
    EXPECT_TRUE(std::equal(original.end() - kTrailerSize, original.end(), file.end() - kTrailerSize));

    // A limit of 1000 makes the decoder fail on a good frame. Paired with a wrong checksum it must
    // still give the checksum's reason, so the outcome doesn't depend on which thread finishes
    // first.
    const RefusedBundle cases[] = {
        {"wrong checksum", wrong_checksum, "the bundle doesn't match its checksum"},
        {"wrong checksum over a damaged frame", both_wrong, "the bundle doesn't match its checksum"},
        {"wrong checksum over a frame past the limit", wrong_checksum,
         "the bundle doesn't match its checksum", 1000},
        {"right checksum over a damaged frame", file_of(damaged_frame, kFlagCompressed),
         "the bundle can't be decompressed"},
        {"right checksum over a frame past the limit", file_of(frame, kFlagCompressed),
         "the bundle is too large", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refused = read_bundle(c.file, c.max_decoded);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), damaged(c.reason));
    }
}

TEST(BundleReader, AManifestNestedTooDeeplyIsRefusedOnAOneMebibyteStack) {
    std::string deep;
    // Builds one dotted key of 20,000 parts, "k.k.k" and so on, where each part is one more level
    // of nesting. The first part has no dot in front, or the key wouldn't be valid.
    for (int i = 0; i < 20'000; ++i) {
        deep += i == 0 ? "k" : ".k";
    }
    const std::string manifest = std::string(kManifest) + deep + " = 1\n";
    const Bytes archive = archive_of({{"kavrel.toml", bytes_of(manifest)}});
    // Both the plain and the compressed path have to reach the depth check without running out of
    // stack. The error is the manifest's own kind, not a damaged bundle.
    for (const Bytes& file : {file_of(archive), file_of(compressed(archive), kFlagCompressed)}) {
        std::optional<std::expected<std::optional<Bundle>, InstallError>> read;
        testing::run_on_stack(testing::kWindowsMainStack, [&] { read = read_bundle(file); });
        ASSERT_FALSE(read->has_value());
        EXPECT_EQ(read->error(), InstallError::manifest("the manifest is nested more than 64 levels deep"));
    }
}

// Entry names are matched exactly, case and separator included: "App/x" and "app\x" lack the
// "app/" prefix, though a backslash further inside a path is accepted. None of these archives has
// a manifest, so the name is refused before the missing manifest is noticed.
TEST(BundleReader, RefusesNamesOutsideTheKnownEntries) {
    for (const std::string name :
         {"", "app/", "App/x", "APP/x", "brand/logo.png", "brand/Icon.png", "brand\\icon.png", "app\\x",
          "app/../x", "app/a/./b", "app//x", "app/x.", "app/C:\\x", "app/\\\\server\\x", "app/con",
          "kavrel.toml ", "Kavrel.toml", "apps/x"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        const auto bundle = read_bundle(file_of(archive_of({{name, bytes_of("x")}})));
        ASSERT_FALSE(bundle.has_value());
        EXPECT_EQ(bundle.error(), damaged("an entry's path leaves the install folder"));
    }
}

TEST(BundleReader, CountsAtMost20000Entries) {
    std::vector<Entry> entries = {{"kavrel.toml", bytes_of(kManifest)}};
    // Starts at 1 because the manifest is an entry too; the archive holds exactly kMaxEntries.
    for (std::size_t i = 1; i < kMaxEntries; ++i) {
        entries.push_back({"app/" + std::to_string(i), {}});
    }
    const Bytes archive = archive_of(entries);

    const auto full = read_bundle(file_of(archive));
    ASSERT_TRUE(full.has_value()) << full.error().message();
    ASSERT_TRUE(full->has_value());
    EXPECT_EQ((*full)->files.size(), kMaxEntries - 1);

    const Bytes well_formed_extra = archive_of({{"app/extra", {}}});
    const Bytes broken_extra = {0x01, 0x00};
    // The broken entry is two bytes where a name length needs four. Getting the same reason for it
    // shows that the count is tested before the next entry is read; otherwise it would be cut off.
    for (const Bytes& extra : {well_formed_extra, broken_extra}) {
        const auto bundle = read_bundle(file_of(concat({archive, extra})));
        ASSERT_FALSE(bundle.has_value());
        EXPECT_EQ(bundle.error(), damaged("the bundle has too many entries"));
    }
}

TEST(BundleReader, FlagBitZeroAloneDecidesCompression) {
    const Bytes archive = archive_of({{"app/a.txt", bytes_of("a")}});
    // No manifest in either archive, so reaching the end of the entries proves how they were read.
    EXPECT_EQ(read_bundle(file_of(archive, 2)).error(), damaged("the bundle has no manifest"));
    // Flags 3 has bit 0 set, so the plain archive goes to the decoder; flags 2 above has it clear
    // and is read as stored.
    EXPECT_EQ(read_bundle(file_of(archive, 3)).error(), damaged("the bundle can't be decompressed"));
    EXPECT_EQ(read_bundle(file_of(compressed(archive), 3)).error(), damaged("the bundle has no manifest"));
    // Read as stored, the frame's first four bytes 28 B5 2F FD are taken for a name length of
    // 0xFD2FB528, far over 1024.
    EXPECT_EQ(read_bundle(file_of(compressed(archive), 2)).error(), damaged("an entry's name is too long"));
}

TEST(BundleReader, DecodedSizeLimitIsInclusive) {
    const Bytes archive = concat({manifest_entry(), archive_of({{"app/zeros", Bytes(5000, 0)}})});
    const Bytes file = file_of(compressed(archive), kFlagCompressed);
    // The limit counts the whole decoded archive, with names, lengths and manifest, not just the
    // 5000 bytes of file data.
    const auto exact = read_bundle(file, archive.size());
    ASSERT_TRUE(exact.has_value()) << exact.error().message();
    ASSERT_TRUE(exact->has_value());
    EXPECT_EQ((*exact)->files.at(0).data, Bytes(5000, 0));
    EXPECT_EQ(read_bundle(file, archive.size() - 1).error(), damaged("the bundle is too large"));
}

// Repeated manifests and images replace the earlier one, while repeated app files are kept in
// archive order, both copies of "x.dll" included. Names lose "app/" but keep their backslashes.
TEST(BundleReader, ReadsEveryKindOfEntry) {
    const Bytes archive = archive_of({
        {"kavrel.toml", bytes_of(kOtherManifest)},
        {"brand/icon.png", bytes_of("first icon")},
        {"app/x.dll", bytes_of("one")},
        {"brand/hero.png", bytes_of("png hero")},
        {"brand/icon.png", bytes_of("icon")},
        {"app/a\\b.dll", bytes_of("backslash")},
        {"brand/hero.jpg", bytes_of("jpeg hero")},
        {"app/x.dll", bytes_of("two")},
        {"kavrel.toml", bytes_of(kManifest)},
        {"app/empty", {}},
    });
    for (const Bytes& file : {file_of(archive), file_of(compressed(archive), kFlagCompressed)}) {
        const auto bundle = read_bundle(file);
        ASSERT_TRUE(bundle.has_value()) << bundle.error().message();
        ASSERT_TRUE(bundle->has_value());
        const Bundle& b = **bundle;
        EXPECT_EQ(b.manifest.id, "example");  // the later manifest wins
        EXPECT_EQ(b.icon, bytes_of("icon"));
        EXPECT_EQ(b.hero, bytes_of("jpeg hero"));
        EXPECT_TRUE(b.hero_is_jpeg);
        const std::vector<AppFile> files = {
            {"x.dll", bytes_of("one")},
            {"a\\b.dll", bytes_of("backslash")},
            {"x.dll", bytes_of("two")},
            {"empty", {}},
        };
        EXPECT_EQ(b.files, files);
    }

    // The same two hero names in the other order. The PNG now wins, which shows that the later
    // entry counts and not a preference for JPEG, and that the flag is set back.
    const auto png =
        read_bundle(file_of(concat({manifest_entry(), archive_of({{"brand/hero.jpg", bytes_of("j")},
                                                                  {"brand/hero.png", bytes_of("p")}})})));
    ASSERT_TRUE(png.has_value() && png->has_value());
    EXPECT_EQ((*png)->hero, bytes_of("p"));
    EXPECT_FALSE((*png)->hero_is_jpeg);
}

TEST(BundleReader, EitherManifestFailingFailsTheRead) {
    // Has an id but no name, version or exe. Although the last manifest is the one kept, a good
    // one after it doesn't make up for the failure.
    const Bytes bad = archive_of({{"kavrel.toml", bytes_of("id = \"example\"\n")}});
    for (const Bytes& archive : {concat({bad, manifest_entry()}), concat({manifest_entry(), bad})}) {
        const auto bundle = read_bundle(file_of(archive));
        ASSERT_FALSE(bundle.has_value());
        EXPECT_TRUE(bundle.error().is<InstallError::Manifest>()) << bundle.error().message();
    }
}

TEST(BundleReader, ChecksumCoversTheArchiveAndNotTheProgram) {
    const Bytes archive = concat({manifest_entry(), archive_of({{"app/a.txt", bytes_of("hello")}})});
    const Bytes file = file_of(archive, 0, "program bytes");
    // The length of "program bytes", where the archive starts. The two loops meet at this offset,
    // so together they change each byte in front of the trailer once.
    const std::size_t program_size = 13;
    for (std::size_t i = 0; i < program_size; ++i) {
        Bytes changed = file;
        changed[i] ^= 0x01;
        const auto bundle = read_bundle(changed);
        ASSERT_TRUE(bundle.has_value() && bundle->has_value()) << "program byte " << i;
    }
    // Covers lengths, names and data alike: one changed bit anywhere in the archive gives the
    // checksum's reason, before a parser can report something else.
    for (std::size_t i = program_size; i < program_size + archive.size(); ++i) {
        Bytes changed = file;
        changed[i] ^= 0x01;
        ASSERT_EQ(read_bundle(changed).error(), damaged("the bundle doesn't match its checksum"))
            << "archive byte " << i;
    }
}

TEST(BundleReader, ALargeBundleGivesEveryFileItsOwnBytes) {
    // Enough bytes that the files are copied out on several threads; sizes differ, so the runs
    // of files the threads take end at uneven places, and each file's bytes say which file it is.
    const auto manifest = parse_manifest(kManifest);
    ASSERT_TRUE(manifest.has_value());
    Bundle bundle;
    bundle.manifest = *manifest;
    for (std::size_t i = 0; i < 150; ++i) {
        // For example, file 8 is 1 * 201,728 + 8 = 201,736 bytes, and file 7 just 7. The fill
        // value is the index, distinct for all 150 files because it stays below 256.
        Bytes data((i % 7) * (197 << 10) + i, static_cast<std::uint8_t>(i));
        // File 0 has no bytes, and front() on an empty vector is undefined.
        if (!data.empty()) {
            data.front() = static_cast<std::uint8_t>(i >> 8);
        }
        bundle.files.push_back({"f" + std::to_string(i), std::move(data)});
    }
    const auto read = read_bundle(write_bundle(bytes_of("MZ"), bundle));
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_TRUE((*read)->files == bundle.files);  // not EXPECT_EQ: a mismatch would print 90 MiB
}

// Fixes the stored format itself. A round trip alone wouldn't notice a change made to the writer
// and the reader together.
TEST(BundleWriter, WritesEntriesByteForByte) {
    Bytes archive;
    write_entry(archive, "app/a", bytes_of("xyz"));
    const Bytes expected = {
        0x05, 0x00, 0x00, 0x00,                          // name length
        'a',  'p',  'p',  '/',  'a',                     // name
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // data length
        'x',  'y',  'z',                                 // data
    };
    // Guards the table above against a lost or extra byte, before the writer gets the blame.
    ASSERT_EQ(expected.size(), 4u + 5u + 8u + 3u);
    EXPECT_EQ(archive, expected);
}

TEST(BundleWriter, WriteThenReadGivesTheBundleBack) {
    const auto manifest = parse_manifest(kManifest);
    ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
    Bundle bundle;
    bundle.manifest = *manifest;
    // Quotation marks in a value have to be escaped when the manifest is written as text and come
    // back unchanged.
    bundle.manifest.tagline = "Says \"hi\"";
    bundle.manifest.data = {"roaming/Example"};
    // Starts with a byte that isn't valid UTF-8, as the hero below does: image data must pass
    // through as raw bytes.
    bundle.icon = bytes_of("\x89PNG icon");
    bundle.hero = bytes_of("\xFF\xD8 jpeg");
    bundle.hero_is_jpeg = true;
    // Covers a repeated name, a backslash and an empty file, none of which may be merged,
    // rewritten or dropped.
    bundle.files = {{"example.exe", bytes_of("exe")}, {"lib\\x.dll", {}}, {"example.exe", bytes_of("again")}};

    const Bytes program = bytes_of("MZ the installer");
    const Bytes file = write_bundle(program, bundle);
    ASSERT_TRUE(std::equal(program.begin(), program.end(), file.begin()));

    const auto trailer = find_trailer(file);
    ASSERT_TRUE(trailer.has_value() && trailer->has_value());
    EXPECT_EQ((*trailer)->start, program.size());
    // Together with the start this shows that nothing lies between program, archive and trailer.
    EXPECT_EQ((*trailer)->end, file.size() - kTrailerSize);
    // Bit 0 is clear, so the writer stored the archive uncompressed.
    EXPECT_EQ((*trailer)->flags, 0u);

    const auto read = read_bundle(file);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, bundle);

    // The uninstaller's bundle keeps the manifest and the images and drops the app's files. It is
    // written and read once more below, because a bundle without app files must still be accepted.
    const Bundle uninstaller = uninstaller_bundle(bundle);
    EXPECT_TRUE(uninstaller.files.empty());
    Bundle expected = bundle;
    expected.files.clear();
    EXPECT_EQ(uninstaller, expected);
    const auto reread = read_bundle(write_bundle(program, uninstaller));
    ASSERT_TRUE(reread.has_value() && reread->has_value());
    EXPECT_EQ(**reread, expected);
}

}  // namespace
}  // namespace kavrel::bundle
