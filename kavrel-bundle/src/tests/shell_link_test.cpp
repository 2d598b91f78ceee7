/*
 * Checks the bytes that encode_shell_link writes for a Windows shortcut, and that
 * shell_link_icon_location gets the target back out of them. The first test walks a whole link
 * with a Reader, front to back, so a wrong size anywhere shifts the reads that follow it. Two
 * others build only the expected last bytes and compare them with the link's end, where the icon
 * location and the terminal block stand. The rest feed in unusable paths, cut links and bytes that
 * are no link, and expect nullopt.
 */
#include "kavrel-bundle/src/system/shell_link.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavrel::bundle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian reads from a link's bytes, with bounds checked by the test.
struct Reader {
    const Bytes& bytes;
    // Offset of the next byte to read, counted from the start of the bytes. Tests also set it
    // directly, to skip fields or to go back to an item's start.
    std::size_t at = 0;

    std::uint16_t u16() {
        EXPECT_LE(at + 2, bytes.size());
        const auto value = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return value;
    }
    // The low half is read in a statement of its own because C++ doesn't fix which operand of | is
    // evaluated first; with both calls in one expression the halves could swap.
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // The count is in UTF-16 units, not bytes, and no terminator follows: ".\demo.exe" is the
    // count 10 and then 20 bytes.
    std::u16string counted_string() {
        const std::uint16_t count = u16();
        std::u16string text;
        for (std::uint16_t k = 0; k < count; ++k) {
            text.push_back(static_cast<char16_t>(u16()));
        }
        return text;
    }
    Bytes take(std::size_t count) {
        EXPECT_LE(at + count, bytes.size());
        Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        return out;
    }
};

// Keeps the low byte of each unit, so the result is right only for ASCII text such as the item
// names below.
std::string ascii(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit));
    }
    return out;
}

// The long name of a file-system item, from its extension block (located by the item's last field).
std::u16string long_name(const Bytes& item) {
    // The offset counts from the item's start with its size field included, so the caller has to
    // pass the item with those two bytes still in front.
    const std::size_t offset = item[item.size() - 2] | (item[item.size() - 1] << 8);
    EXPECT_EQ(offset % 2, 0u);
    Reader block{item, offset};
    EXPECT_EQ(block.u16(), item.size() - offset);  // the block runs to the item's end
    EXPECT_EQ(block.u16(), 3);                     // version
    EXPECT_EQ(block.u32(), 0xBEEF0004u);           // signature
    block.at += 12;                                // dates, identifier, localized-name size
    std::u16string name;
    for (char16_t unit = static_cast<char16_t>(block.u16()); unit != 0;
         unit = static_cast<char16_t>(block.u16())) {
        name.push_back(unit);
    }
    // After the name's zero unit only the two-byte offset field is left, so nothing else may stand
    // between them.
    EXPECT_EQ(block.at, item.size() - 2);
    return name;
}

TEST(ShellLink, LinkToAProgram) {
    const auto link =
        encode_shell_link({u"C:\\Apps\\Demo\\bin\\demo.exe", 0x12345, kFileAttributeNormal}, u"A demo app");
    ASSERT_TRUE(link);
    Reader in{*link};

    // The header.
    EXPECT_EQ(in.u32(), 76u);
    EXPECT_EQ(in.take(16), (Bytes{0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x46}));
    // 0xDD is 0x01 + 0x04 + 0x08 + 0x10 + 0x40 + 0x80. The bit 0x02, for link information, is
    // clear, which is why the strings follow the ID list directly.
    EXPECT_EQ(in.u32(), 0xDDu);            // ID list, name, relative path, working folder, icon, Unicode
    EXPECT_EQ(in.u32(), 0x80u);            // FILE_ATTRIBUTE_NORMAL
    EXPECT_EQ(in.take(24), Bytes(24, 0));  // times
    EXPECT_EQ(in.u32(), 0x12345u);         // file size
    EXPECT_EQ(in.u32(), 0u);               // icon index
    EXPECT_EQ(in.u32(), 1u);               // SW_SHOWNORMAL
    EXPECT_EQ(in.take(12), Bytes(12, 0));  // hot key and reserved
    ASSERT_EQ(in.at, 76u);

    // The ID list: Computer, the drive, three folders and the file, then the terminal item.
    const std::size_t list_size = in.u16();
    // The list's size leaves out its own two bytes but includes the terminal item, as the check
    // after the loop shows.
    const std::size_t list_end = in.at + list_size;
    // An item's size counts its own two bytes: a stored 20 leaves the 18 bytes compared here.
    const Bytes computer = in.take(in.u16() - 2);
    EXPECT_EQ(computer, (Bytes{0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08,
                               0x00, 0x2B, 0x30, 0x30, 0x9D}));
    Bytes drive = in.take(in.u16() - 2);
    ASSERT_EQ(drive.size(), 23u);
    EXPECT_EQ(drive[0], 0x2F);
    EXPECT_EQ(std::string(drive.begin() + 1, drive.begin() + 4), "C:\\");
    const std::pair<const char16_t*, std::uint8_t> items[] = {
        {u"Apps", 0x31}, {u"Demo", 0x31}, {u"bin", 0x31}, {u"demo.exe", 0x32}};
    for (const auto& [name, type] : items) {
        const std::size_t start = in.at;
        const std::uint16_t size = in.u16();
        // Goes back over the size so that the item keeps it: the type is then at index 2, and the
        // offset that long_name reads fits.
        in.at = start;
        const Bytes item = in.take(size);
        EXPECT_EQ(item[2], type);
        EXPECT_EQ(long_name(item), name);
        // The 8-bit name right after the fixed fields.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.data() + 14)), ascii(name));
    }
    EXPECT_EQ(in.u16(), 0);  // terminal item
    EXPECT_EQ(in.at, list_end);

    // String data, then the terminal block.
    EXPECT_EQ(in.counted_string(), u"A demo app");
    EXPECT_EQ(in.counted_string(), u".\\demo.exe");
    EXPECT_EQ(in.counted_string(), u"C:\\Apps\\Demo\\bin");
    EXPECT_EQ(in.counted_string(), u"C:\\Apps\\Demo\\bin\\demo.exe");
    EXPECT_EQ(in.u32(), 0u);
    EXPECT_EQ(in.at, link->size());
}

TEST(ShellLink, FileInTheDriveRootWorksInTheRoot) {
    const auto link = encode_shell_link({u"d:\\tool.exe", 7, kFileAttributeNormal}, u"Tool");
    ASSERT_TRUE(link);
    // The units 10, 3 and 11 are the counts of the strings after them. The literal is split
    // because a hexadecimal escape takes every hexadecimal digit that follows, and would swallow
    // the "d" of the drive. The working folder keeps its backslash here, unlike "C:\Apps\Demo\bin"
    // above.
    const std::u16string tail =
        u"\x000a.\\tool.exe\x0003"
        u"d:\\\x000b"
        u"d:\\tool.exe";
    Bytes expected;
    for (const char16_t unit : tail) {
        expected.push_back(static_cast<std::uint8_t>(unit));
        expected.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    expected.insert(expected.end(), 4, 0);
    ASSERT_GE(link->size(), expected.size());
    EXPECT_EQ(Bytes(link->end() - static_cast<std::ptrdiff_t>(expected.size()), link->end()), expected);
}

TEST(ShellLink, TextsBeyondAsciiAndUnpairedSurrogates) {
    const std::u16string target =
        std::u16string(u"C:\\Apps\\D\u00e9mo \u65e5\u672c\\a") + char16_t(0xD800) + u".exe";
    const auto link = encode_shell_link({target, 1, kFileAttributeNormal}, u"\u00c9diteur");
    ASSERT_TRUE(link);
    const std::u16string cleaned = u"C:\\Apps\\D\u00e9mo \u65e5\u672c\\a\uFFFD.exe";
    Bytes icon;
    // The path has 22 units, so the count fits the low byte and the high byte is 0.
    icon.push_back(static_cast<std::uint8_t>(cleaned.size()));
    icon.push_back(0);
    for (const char16_t unit : cleaned) {
        icon.push_back(static_cast<std::uint8_t>(unit));
        icon.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    icon.insert(icon.end(), 4, 0);
    EXPECT_EQ(Bytes(link->end() - static_cast<std::ptrdiff_t>(icon.size()), link->end()), icon);
}

TEST(ShellLink, PathsThatAreNoDrivePathsAreRefused) {
    for (const char16_t* path : {u"", u"demo.exe", u"\\\\server\\share\\demo.exe", u"C:demo.exe", u"C:\\",
                                 u"C:\\Apps\\", u"1:\\demo.exe"}) {
        EXPECT_EQ(encode_shell_link({path, 0, kFileAttributeNormal}, u"x"), std::nullopt);
    }
    // 40,000 units take 80,000 bytes, more than the 65,535 that an item's 16-bit size can state.
    const std::u16string long_name(40'000, u'a');
    EXPECT_EQ(encode_shell_link({u"C:\\" + long_name, 0, kFileAttributeNormal}, u"x"), std::nullopt);
}

// What a link names as its target is read back from its icon location; anything else is no link.
TEST(ShellLink, TheIconLocationReadsBack) {
    for (const std::u16string_view path :
         {u"C:\\Apps\\Demo\\demo.exe", u"Z:\\home\\u\\Ünï\\app.exe", u"D:\\x.exe"}) {
        const auto link = encode_shell_link({path, 7, kFileAttributeNormal}, u"A description");
        ASSERT_TRUE(link);
        EXPECT_EQ(shell_link_icon_location(*link), std::u16string(path));
        // Cut anywhere, it reads as nothing rather than past its end.
        for (std::size_t size = 0; size < link->size(); size += 7) {
            const auto cut = std::span<const std::uint8_t>(*link).first(size);
            const auto read = shell_link_icon_location(cut);
            // The last four bytes are the terminal block. A cut inside it leaves the icon location
            // whole, so either answer is accepted there.
            EXPECT_TRUE(!read || size >= link->size() - 4) << size;
        }
    }
    const std::vector<std::uint8_t> placeholder = {'s', 'h', 'o', 'r', 't', 'c', 'u', 't'};
    EXPECT_EQ(shell_link_icon_location(placeholder), std::nullopt);
    auto other_class = *encode_shell_link({u"C:\\a.exe", 0, kFileAttributeNormal}, u"x");
    // Byte 4 is the first of the class identifier, right after the four-byte header size. One
    // flipped bit there is enough for a refusal.
    other_class[4] ^= 1;
    EXPECT_EQ(shell_link_icon_location(other_class), std::nullopt);
}

}  // namespace
}  // namespace kavrel::bundle
