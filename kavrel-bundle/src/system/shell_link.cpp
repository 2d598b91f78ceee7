/*
 * Builds Windows shortcut files in memory and reads the icon location back out of them. Encoding
 * splits the target path into a drive and names, then appends the header, the item list, the
 * counted strings and an end marker to one growing buffer; a part too long for its 16-bit size
 * makes the whole result empty. Reading walks the same layout from the front, using the header's
 * flags to tell which sections are present and must be stepped over. Both directions handle
 * numbers as little-endian bytes, whatever the machine's own order.
 */
#include "kavrel-bundle/src/system/shell_link.hpp"

#include <array>
#include <limits>
#include <span>
#include <string>

#include "kavrel-bundle/src/core/utf16.hpp"

namespace kavrel::bundle {

namespace {

// LinkFlags.
constexpr std::uint32_t kHasLinkTargetIdList = 0x01;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
// These bits promise exactly the sections encode_shell_link writes, 0xDD in all. A reader finds
// sections by the flags alone, so adding or dropping a section without its bit would shift
// everything after it.
constexpr std::uint32_t kLinkFlags =
    kHasLinkTargetIdList | kHasName | kHasRelativePath | kHasWorkingDir | kHasIconLocation | kIsUnicode;

// The header fields written by encode_shell_link must add up to this: 4 + 16 + 4 + 4 + 24 + 4 + 4
// + 4 + 2 + 10 = 76.
constexpr std::uint32_t kHeaderSize = 76;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint16_t kFileAttributeDirectory = 0x10;

// {00021401-0000-0000-C000-000000000046}, the shell link class, in its stored byte order.
constexpr std::array<std::uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the Computer folder, in its stored byte order.
constexpr std::array<std::uint8_t, 16> kComputerClsid = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                         0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// Shell item types.
constexpr std::uint8_t kRootFolderItem = 0x1F;
constexpr std::uint8_t kComputerSortIndex = 0x50;
constexpr std::uint8_t kDriveItem = 0x2F;
constexpr std::uint8_t kFolderItem = 0x31;
constexpr std::uint8_t kFileItem = 0x32;
// A drive item holds "C:\" in a 22-byte field after its type.
constexpr std::size_t kDriveNameField = 22;

// The file-system item's extension block that carries the long Unicode name (version 3, the form
// every Windows since XP and Wine read).
constexpr std::uint32_t kFileEntryExtensionSignature = 0xBEEF0004;
constexpr std::uint16_t kFileEntryExtensionVersion = 3;
constexpr std::uint16_t kFileEntryExtensionIdentifier = 0x14;

// Item sizes, the list size and string lengths are all stored in 16 bits, so each is checked
// against this before it is narrowed.
constexpr std::size_t kMaxCounted = std::numeric_limits<std::uint16_t>::max();

// An append-only byte buffer. Wider numbers are built from u8 by shifts, low byte first, so 0x0102
// goes out as 02 01.
class Writer {
  public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        u8(static_cast<std::uint8_t>(value));
        u8(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void raw(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void utf16(std::u16string_view text) {
        for (const char16_t unit : text) {
            u16(static_cast<std::uint16_t>(unit));
        }
    }
    std::size_t size() const { return bytes_.size(); }
    // Hands out the buffer itself, so that encode_shell_link can move it into its result without a
    // copy.
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool is_drive_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The parts are views into the path given to split_path, so that text must outlive this object.
struct SplitPath {
    char16_t drive = u'C';
    std::vector<std::u16string_view> parts;  // folders, then the file
};

// Accepts only a full path on a lettered drive that ends in a file name. "c:\Apps\\Tool.exe" gives
// drive C with the parts "Apps" and "Tool.exe"; "C:\Apps\" and network paths starting with two
// backslashes give none. Parts such as ".." are kept as they stand.
std::optional<SplitPath> split_path(std::u16string_view path) {
    // The shortest valid form is "C:\a", 4 units. The length test comes first so that the indexing
    // after it stays in range.
    if (path.size() < 4 || !is_drive_letter(path[0]) || path[1] != u':' || !is_separator(path[2])) {
        return std::nullopt;
    }
    SplitPath split;
    split.drive = path[0] >= u'a' ? static_cast<char16_t>(path[0] - u'a' + u'A') : path[0];
    std::size_t start = 3;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) {
            ++end;
        }
        // Skips the empty stretch between two separators in a row, which would otherwise become an
        // item without a name.
        if (end > start) {
            split.parts.push_back(path.substr(start, end - start));
        }
        // This may step one past the end after the last part, and the loop condition then stops.
        start = end + 1;
    }
    if (split.parts.empty() || is_separator(path.back())) {
        return std::nullopt;
    }
    return split;
}

// The item's primary (8-bit) name: the name itself where it is printable ASCII, with "_" for every
// other unit. Readers take the real name from the Unicode extension block.
std::string primary_name(std::u16string_view name) {
    std::string ascii;
    ascii.reserve(name.size());
    for (const char16_t c : name) {
        // Works on UTF-16 units, so a character stored as a surrogate pair becomes two underscores
        // and the length always equals that of the name.
        ascii.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '_');
    }
    return ascii;
}

// One file-system item: size, type, a zero byte, file size, DOS date and time, attributes, the
// primary name (NUL-ended, padded to an even length), then the extension block with the long name,
// whose last field is its own offset within the item.
bool write_file_system_item(Writer& out, std::u16string_view name, bool is_file, std::uint32_t file_size,
                            std::uint32_t attributes) {
    const std::string primary = primary_name(name);
    std::size_t primary_size = primary.size() + 1;
    // Counts the NUL and rounds up to an even size: "a.exe" takes 6 bytes, and "ab.exe" takes 8,
    // with a second zero as padding.
    primary_size += primary_size % 2;
    constexpr std::size_t kFixed = 2 + 1 + 1 + 4 + 4 + 2;  // size .. attributes
    const std::size_t extension_offset = kFixed + primary_size;
    // The fixed fields before the long name take 20 bytes, then come the name with its NUL and the
    // 2-byte offset. For "a.exe" the extension starts at 14 + 6 = 20 and takes 20 + 12 + 2 = 34
    // bytes, so the item is 54 bytes long.
    const std::size_t extension_size = 20 + 2 * (name.size() + 1) + 2;
    const std::size_t item_size = extension_offset + extension_size;
    // Checked before the first write, so a refused item leaves nothing behind in the buffer.
    if (item_size > kMaxCounted) {
        return false;
    }
    out.u16(static_cast<std::uint16_t>(item_size));
    out.u8(is_file ? kFileItem : kFolderItem);
    out.u8(0);
    out.u32(is_file ? file_size : 0);
    out.u32(0);  // modification date and time: unknown
    // The item has room for only the low 16 bits of the attributes; the header carries all 32.
    // Folders on the way get the directory attribute and size 0, since the caller describes just
    // the file.
    out.u16(is_file ? static_cast<std::uint16_t>(attributes) : kFileAttributeDirectory);
    for (const char c : primary) {
        out.u8(static_cast<std::uint8_t>(c));
    }
    out.zeros(primary_size - primary.size());

    out.u16(static_cast<std::uint16_t>(extension_size));
    out.u16(kFileEntryExtensionVersion);
    out.u32(kFileEntryExtensionSignature);
    out.u32(0);  // creation date and time
    out.u32(0);  // last access date and time
    out.u16(kFileEntryExtensionIdentifier);
    out.u16(0);  // no localized name
    out.utf16(name);
    out.u16(0);
    // Lets a reader find the extension block from the end of the item, since the primary name
    // before it varies in length.
    out.u16(static_cast<std::uint16_t>(extension_offset));
    return true;
}

bool write_id_list(Writer& out, const SplitPath& split, const ShellLinkTarget& target) {
    // The list is built in a buffer of its own because its total size has to be written in front
    // of it.
    Writer list;
    // The Computer folder.
    list.u16(2 + 1 + 1 + 16);
    list.u8(kRootFolderItem);
    list.u8(kComputerSortIndex);
    list.raw(kComputerClsid);
    // The drive, "C:\".
    list.u16(static_cast<std::uint16_t>(2 + 1 + kDriveNameField));
    list.u8(kDriveItem);
    list.u8(static_cast<std::uint8_t>(split.drive));
    list.u8(':');
    list.u8('\\');
    // The letter, colon and backslash use 3 of the 22 bytes, and zeros fill the rest, making the
    // drive item 25 bytes.
    list.zeros(kDriveNameField - 3);
    for (std::size_t k = 0; k < split.parts.size(); ++k) {
        // Only the last part is the file; the ones before it are written as folders.
        const bool is_file = k + 1 == split.parts.size();
        if (!write_file_system_item(list, split.parts[k], is_file, target.file_size,
                                    target.file_attributes)) {
            return false;
        }
    }
    list.u16(0);  // the terminal item
    if (list.size() > kMaxCounted) {
        return false;
    }
    // The size covers the terminal item but not this field itself. For "C:\a.exe" it is 20 + 25 +
    // 54 + 2 = 101, and shell_link_icon_location skips that many bytes after reading it.
    out.u16(static_cast<std::uint16_t>(list.size()));
    out.raw(list.bytes());
    return true;
}

// The count is in UTF-16 units, not bytes, and no NUL follows: "AB" is stored as 02 00 41 00 42
// 00.
bool write_counted_string(Writer& out, std::u16string_view text) {
    if (text.size() > kMaxCounted) {
        return false;
    }
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.utf16(text);
    return true;
}

}  // namespace

// Gives none when the path has no drive form or a part is too long for its size field; bytes
// written so far are dropped with the local writer.
std::optional<std::vector<std::uint8_t>> encode_shell_link(const ShellLinkTarget& target,
                                                           std::u16string_view description) {
    // This copy must live to the end of the function, because `split` and `file_name` are views
    // into it.
    const std::u16string path = replace_unpaired_surrogates(target.path);
    const auto split = split_path(path);
    if (!split) {
        return std::nullopt;
    }
    const std::u16string_view file_name = split->parts.back();
    std::u16string relative_path = u".\\";
    relative_path += file_name;
    // The target without its last part; a file in the drive's root keeps the root's separator.
    std::u16string working_dir = path.substr(0, path.size() - file_name.size());
    // "C:\Apps\Tool.exe" is first cut to "C:\Apps\" and then loses the last separator, while
    // "C:\Tool.exe" leaves "C:\", 3 units, which stays whole because "C:" alone would mean the
    // drive's current folder.
    if (working_dir.size() > 3) {
        working_dir.pop_back();
    }

    Writer out;
    out.u32(kHeaderSize);
    out.raw(kLinkClsid);
    out.u32(kLinkFlags);
    out.u32(target.file_attributes);
    out.zeros(3 * 8);  // creation, access and write times
    out.u32(target.file_size);
    out.u32(0);  // icon index
    out.u32(kShowNormal);
    out.u16(0);            // hot key
    out.zeros(2 + 4 + 4);  // reserved

    if (!write_id_list(out, *split, target)) {
        return std::nullopt;
    }
    // String data in the format's order: name, relative path, working folder, icon location.
    if (!write_counted_string(out, replace_unpaired_surrogates(description)) ||
        !write_counted_string(out, relative_path) || !write_counted_string(out, working_dir) ||
        !write_counted_string(out, path)) {
        return std::nullopt;
    }
    out.u32(0);  // the terminal block: no extra data
    return std::move(out.bytes());
}

// Looks at the size field and the class only, not at the flags or at what follows the header. The
// length test comes first so that both comparisons stay inside the data.
bool has_shell_link_header(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::uint8_t, 4> kSize = {kHeaderSize & 0xFF, 0, 0, 0};
    return bytes.size() >= kHeaderSize && std::equal(kSize.begin(), kSize.end(), bytes.begin()) &&
           std::equal(kLinkClsid.begin(), kLinkClsid.end(), bytes.begin() + kSize.size());
}

namespace {

constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasArguments = 0x20;

// A cursor over borrowed bytes, which must outlive it. number and skip check the remaining length
// first and leave the position unchanged on failure.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    std::optional<std::uint32_t> number(std::size_t size) {
        if (rest_.size() < size) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        // Runs from the last byte to the first, so 4C 00 00 00 reads as 76. Sizes up to 4 fit the
        // result.
        for (std::size_t i = size; i-- > 0;) {
            value = (value << 8) | rest_[i];
        }
        rest_ = rest_.subspan(size);
        return value;
    }
    bool skip(std::size_t size) {
        if (rest_.size() < size) {
            return false;
        }
        rest_ = rest_.subspan(size);
        return true;
    }
    std::optional<std::u16string> counted_string(bool unicode) {
        const auto count = number(2);
        if (!count) {
            return std::nullopt;
        }
        std::u16string text;
        for (std::uint32_t i = 0; i < *count; ++i) {
            // Without the Unicode flag each character is one byte and is widened to the unit with
            // the same value; no code page is applied. Running out of data midway gives none, not
            // a shortened text.
            const auto unit = number(unicode ? 2 : 1);
            if (!unit) {
                return std::nullopt;
            }
            text += static_cast<char16_t>(*unit);
        }
        return text;
    }

  private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace

// An empty result means either a malformed link or one without an icon location; the caller can't
// tell them apart.
std::optional<std::u16string> shell_link_icon_location(std::span<const std::uint8_t> link) {
    Reader in(link);
    const auto header_size = in.number(4);
    // An empty header_size also compares as unequal, so input shorter than 4 bytes is refused here
    // too.
    if (header_size != kHeaderSize || link.size() < kHeaderSize ||
        !std::equal(kLinkClsid.begin(), kLinkClsid.end(), link.begin() + 4)) {
        return std::nullopt;
    }
    (void)in.skip(16);
    const auto flags = in.number(4);
    // Size, class and flags make up the first 24 bytes, so 52 more reach the end of the 76-byte
    // header.
    if (!flags || !in.skip(kHeaderSize - 24)) {
        return std::nullopt;
    }
    if (*flags & kHasLinkTargetIdList) {
        const auto size = in.number(2);
        if (!size || !in.skip(*size)) {
            return std::nullopt;
        }
    }
    if (*flags & kHasLinkInfo) {
        const auto size = in.number(4);
        // Unlike the item list's size, this one counts its own 4 bytes. A value below 4 must be
        // refused first, or the subtraction would wrap to a huge number.
        if (!size || *size < 4 || !in.skip(*size - 4)) {
            return std::nullopt;
        }
    }
    const bool unicode = (*flags & kIsUnicode) != 0;
    // The strings have no index, so each one present before the icon location must be read to get
    // past it, in this stored order. Arguments are included because other writers' links may have
    // them, though encode_shell_link writes none.
    for (const std::uint32_t before : {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments}) {
        if ((*flags & before) && !in.counted_string(unicode)) {
            return std::nullopt;
        }
    }
    if (!(*flags & kHasIconLocation)) {
        return std::nullopt;
    }
    return in.counted_string(unicode);
}

}  // namespace kavrel::bundle
