/*
 * Checks how uninstall entries are turned into registry values and read back, using plain byte
 * vectors instead of a real registry. The first tests cover single values: their encoding, their
 * decoding by type, and the errors for a wrong type or length. The later ones go through a whole
 * entry: demo_entry() supplies it, written_values() turns it into a map, and reader() serves that
 * map to read_entry_values. Tests that need damaged data change the map in between.
 */
#include "kavrel-bundle/src/system/registry_values.hpp"

#include <gtest/gtest.h>

#include <map>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/core/windows_error.hpp"

namespace kavrel::bundle {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kind(RegistryKind k) {
    return static_cast<std::uint32_t>(k);
}

// UTF-16 little-endian bytes of a text, without a NUL.
Bytes utf16le(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        // The low byte goes first, so U+00E9 becomes E9 00.
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST(RegistryValues, TextAndNumberEncodings) {
    // The stored text includes its terminating NUL: four characters take ten bytes, and an empty
    // text still takes two.
    EXPECT_EQ(registry_text(u"D\u00e9mo"),
              (RegistryData{kind(RegistryKind::Sz), {'D', 0, 0xE9, 0, 'm', 0, 'o', 0, 0, 0}}));
    EXPECT_EQ(registry_text(u""), (RegistryData{kind(RegistryKind::Sz), {0, 0}}));
    EXPECT_EQ(registry_number(0x12345678),
              (RegistryData{kind(RegistryKind::Dword), {0x78, 0x56, 0x34, 0x12}}));
}

void expect_text(const char* what, const RegistryData& data,
                 const std::expected<std::string, std::uint32_t>& text) {
    EXPECT_EQ(registry_data_text(data), text) << what;
}

void expect_number(const char* what, const RegistryData& data,
                   const std::expected<std::uint32_t, std::uint32_t>& number) {
    EXPECT_EQ(registry_data_number(data), number) << what;
}

TEST(RegistryValues, ReadingText) {
    // Two characters make four bytes; the fifth is half a unit and has to be dropped rather than
    // read past.
    Bytes odd = utf16le(u"ab");
    odd.push_back('c');
    Bytes lone = utf16le(u"a");
    // The bytes 00 D8 form the unit D800, which is invalid without a low surrogate after it and
    // reads as U+FFFD, EF BF BD in UTF-8.
    lone.push_back(0x00);
    lone.push_back(0xD8);  // an unpaired high surrogate
    expect_text("REG_SZ with its NUL", registry_text(u"C:\\Apps"), "C:\\Apps");
    expect_text("REG_SZ without a NUL", {kind(RegistryKind::Sz), utf16le(u"x")}, "x");
    // The explicit length keeps the NULs; without it the string would end after "x".
    expect_text("several NULs at the end", {kind(RegistryKind::Sz), utf16le(std::u16string(u"x\0\0", 3))},
                "x");
    expect_text("REG_EXPAND_SZ is not expanded",
                {kind(RegistryKind::ExpandSz), utf16le(u"%ProgramFiles%\\Demo")}, "%ProgramFiles%\\Demo");
    // The NUL between the two strings becomes a line feed, while those at the end are dropped, so
    // no line feed trails the text.
    expect_text("REG_MULTI_SZ joins with LF",
                {kind(RegistryKind::MultiSz), utf16le(std::u16string(u"a\0b\0\0", 5))}, "a\nb");
    expect_text("an odd last byte is ignored", {kind(RegistryKind::Sz), odd}, "ab");
    expect_text("invalid UTF-16 becomes U+FFFD", {kind(RegistryKind::Sz), lone}, "a\xef\xbf\xbd");
    expect_text("empty data", {kind(RegistryKind::Sz), {}}, "");
    expect_text("REG_DWORD is no text", registry_number(1), std::unexpected(kErrorBadFileType));
    expect_text("REG_BINARY is no text", {kind(RegistryKind::Binary), {'a', 0}},
                std::unexpected(kErrorBadFileType));
}

TEST(RegistryValues, ReadingNumbers) {
    expect_number("REG_DWORD", {kind(RegistryKind::Dword), {0x78, 0x56, 0x34, 0x12}}, 0x12345678);
    expect_number("REG_DWORD_BIG_ENDIAN", {kind(RegistryKind::DwordBigEndian), {0x12, 0x34, 0x56, 0x78}},
                  0x12345678);
    // A wrong length and a wrong type give different errors: a DWORD that isn't four bytes is
    // invalid data, while a QWORD is refused for its type even with its proper eight bytes.
    expect_number("three bytes", {kind(RegistryKind::Dword), {1, 2, 3}}, std::unexpected(kErrorInvalidData));
    expect_number("eight bytes", {kind(RegistryKind::Dword), Bytes(8, 0)},
                  std::unexpected(kErrorInvalidData));
    expect_number("REG_QWORD", {kind(RegistryKind::Qword), Bytes(8, 0)}, std::unexpected(kErrorBadFileType));
    expect_number("text", registry_text(u"12"), std::unexpected(kErrorBadFileType));
}

TEST(RegistryValues, EstimatedSizeIsClampedTo32Bits) {
    EXPECT_EQ(estimated_size_value(0), 0u);
    EXPECT_EQ(estimated_size_value(12'345), 12'345u);
    EXPECT_EQ(estimated_size_value(4'294'967'294), 4'294'967'294u);
    EXPECT_EQ(estimated_size_value(4'294'967'295), 4'294'967'295u);
    // Plain truncation to 32 bits would give 705,032,704 here, a believable but wrong size.
    EXPECT_EQ(estimated_size_value(5'000'000'000), 4'294'967'295u);
}

UninstallEntry demo_entry() {
    UninstallEntry entry;
    entry.id = "demo";
    entry.name = "Demo";
    entry.version = "1.2.0";
    entry.install_location = path_from_utf16(u"C:\\Apps\\Demo");
    entry.exe = path_from_utf16(u"C:\\Apps\\Demo\\demo.exe");
    entry.uninstaller = path_from_utf16(u"C:\\Apps\\Demo\\Uninstall.exe");
    // Too large for 32 bits, so it is written clamped and can't read back equal. A test that
    // compares a whole entry has to set a smaller size first.
    entry.estimated_size_kib = 5'000'000'000;
    return entry;
}

// Keeps the order of the values, which the map built from the same list would lose.
std::vector<std::u16string> names(const std::vector<NamedRegistryData>& values) {
    std::vector<std::u16string> out;
    for (const auto& value : values) {
        out.push_back(value.name);
    }
    return out;
}

TEST(RegistryValues, AnEntryWritesItsValuesInOrder) {
    UninstallEntry entry = demo_entry();
    entry.publisher = "Vendor";
    entry.homepage = "https://example.org/";
    const auto values = uninstall_entry_values(entry);
    EXPECT_EQ(names(values), (std::vector<std::u16string>{
                                 u"DisplayName", u"DisplayVersion", u"DisplayIcon", u"InstallLocation",
                                 u"UninstallString", u"QuietUninstallString", u"EstimatedSize", u"NoModify",
                                 u"NoRepair", u"Publisher", u"URLInfoAbout", u"KavrelExe"}));
    const std::map<std::u16string, RegistryData> by_name = [&] {
        std::map<std::u16string, RegistryData> map;
        for (const auto& value : values) {
            map[value.name] = value.data;
        }
        return map;
    }();
    EXPECT_EQ(by_name.at(u"DisplayName"), registry_text(u"Demo"));
    EXPECT_EQ(by_name.at(u"DisplayVersion"), registry_text(u"1.2.0"));
    EXPECT_EQ(by_name.at(u"DisplayIcon"), registry_text(u"C:\\Apps\\Demo\\demo.exe"));
    EXPECT_EQ(by_name.at(u"InstallLocation"), registry_text(u"C:\\Apps\\Demo"));
    // The path is wrapped in quotes so that one containing spaces still counts as a single program
    // name. The quiet form adds its option after the closing quote.
    EXPECT_EQ(by_name.at(u"UninstallString"), registry_text(u"\"C:\\Apps\\Demo\\Uninstall.exe\""));
    EXPECT_EQ(by_name.at(u"QuietUninstallString"),
              registry_text(u"\"C:\\Apps\\Demo\\Uninstall.exe\" --quiet"));
    EXPECT_EQ(by_name.at(u"EstimatedSize"), registry_number(4'294'967'295));
    EXPECT_EQ(by_name.at(u"NoModify"), registry_number(1));
    EXPECT_EQ(by_name.at(u"NoRepair"), registry_number(1));
    EXPECT_EQ(by_name.at(u"Publisher"), registry_text(u"Vendor"));
    EXPECT_EQ(by_name.at(u"URLInfoAbout"), registry_text(u"https://example.org/"));
    // The program's path is stored twice. Reading back requires the KavrelExe value, as a later
    // test shows.
    EXPECT_EQ(by_name.at(u"KavrelExe"), by_name.at(u"DisplayIcon"));

    // Without a publisher and a homepage those two values are not written at all.
    EXPECT_EQ(uninstall_entry_values(demo_entry()).size(), 10u);
}

// A key's values as RegQueryValueExW would give them.
RegistryValueReader reader(std::map<std::u16string, RegistryData, std::less<>> values) {
    return
        [values = std::move(values)](std::u16string_view name) -> std::expected<RegistryData, std::uint32_t> {
            // The transparent std::less<> lets the map be searched by a string view without
            // building a string for each lookup.
            const auto found = values.find(name);
            if (found == values.end()) {
                // A missing value is reported as an error code, which keeps it apart from a value
                // that exists with empty data.
                return std::unexpected(kErrorFileNotFound);
            }
            return found->second;
        };
}

std::map<std::u16string, RegistryData, std::less<>> written_values(const UninstallEntry& entry) {
    std::map<std::u16string, RegistryData, std::less<>> map;
    for (auto& value : uninstall_entry_values(entry)) {
        map[value.name] = value.data;
    }
    return map;
}

TEST(RegistryValues, AWrittenEntryReadsBack) {
    UninstallEntry entry = demo_entry();
    // Small enough to be stored without clamping, so the comparison below can hold.
    entry.estimated_size_kib = 1234;
    entry.publisher = "Vendor";
    const auto read = read_entry_values("demo", Scope::PerMachine, reader(written_values(entry)));
    ASSERT_TRUE(read);
    UninstallEntry expected = entry;
    // The scope isn't among the written values; it comes from the argument given to the read.
    expected.per_machine = true;
    EXPECT_EQ(*read, expected);
}

TEST(RegistryValues, ReadingRules) {
    auto values = written_values(demo_entry());
    // The uninstaller is the location joined with "Uninstall.exe", whatever "UninstallString" says.
    values[u"UninstallString"] = registry_text(u"\"D:\\elsewhere.exe\"");
    // The trailing backslash must not be doubled when the uninstaller's path is joined.
    values[u"InstallLocation"] = registry_text(u"C:\\Apps\\Demo\\");
    // A missing version and a size of the wrong type don't spoil the entry: they read as an empty
    // text and as 0.
    values.erase(u"DisplayVersion");
    values[u"EstimatedSize"] = registry_text(u"12");
    const auto read = read_entry_values("demo", Scope::PerUser, reader(values));
    ASSERT_TRUE(read);
    EXPECT_EQ(utf16_path_text(read->uninstaller), u"C:\\Apps\\Demo\\Uninstall.exe");
    EXPECT_EQ(read->version, "");
    EXPECT_EQ(read->estimated_size_kib, 0u);
    EXPECT_EQ(read->publisher, std::nullopt);
    EXPECT_EQ(read->homepage, std::nullopt);
    EXPECT_FALSE(read->per_machine);

    // A location stored as REG_EXPAND_SZ reads back unexpanded.
    values[u"InstallLocation"] = {kind(RegistryKind::ExpandSz),
                                  utf16le(std::u16string(u"%LOCALAPPDATA%\\Demo\0", 20))};
    // The stored data is 19 characters and a NUL; the NUL is dropped and the variable's name stays
    // as it was.
    EXPECT_EQ(utf16_path_text(read_entry_values("demo", Scope::PerUser, reader(values))->install_location),
              u"%LOCALAPPDATA%\\Demo");
}

TEST(RegistryValues, AnEntryWithoutARequiredTextIsNone) {
    // Each of these values must be both present and a text. The map is built afresh for the two
    // halves, so each one changes a single value.
    for (const char16_t* required : {u"InstallLocation", u"DisplayName", u"KavrelExe"}) {
        SCOPED_TRACE(utf8_from_utf16(required));
        auto missing = written_values(demo_entry());
        missing.erase(required);
        EXPECT_EQ(read_entry_values("demo", Scope::PerUser, reader(missing)), std::nullopt);
        auto number = written_values(demo_entry());
        number[required] = registry_number(7);
        EXPECT_EQ(read_entry_values("demo", Scope::PerUser, reader(number)), std::nullopt);
    }
}

// In the registry a backslash separates key levels and an empty name stands for the parent key
// itself, so deleting by such a name would reach beyond one entry's key.
TEST(RegistryValues, OnlyAnIdOfItsOwnNamesAKeyToDelete) {
    EXPECT_TRUE(is_own_key_name("demo"));
    EXPECT_TRUE(is_own_key_name("a-1"));
    EXPECT_FALSE(is_own_key_name(""));
    EXPECT_FALSE(is_own_key_name("\\"));
    EXPECT_FALSE(is_own_key_name("demo\\sub"));
}

}  // namespace
}  // namespace kavrel::bundle
