// WindowsSystem's Uninstall registry entry against the real registry (under Wine in CI).

#include <windows.h>

#include <gtest/gtest.h>

#include "kavrel-bundle/src/core/utf16.hpp"
#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Per-user entries live in the user's own hive and per-machine entries in the machine's.
HKEY root_key(Scope scope) {
    return is_per_machine(scope) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}
// A 32-bit process would otherwise be redirected to the 32-bit copy of the machine's Software key.
// The user's side needs no flag, as it has no separate copy for this key.
REGSAM view(Scope scope) {
    return is_per_machine(scope) ? KEY_WOW64_64KEY : 0;
}

// The id is appended as it stands: a backslash in it would name a deeper key.
std::wstring key_name(const std::string& id) {
    return std::wstring(kUninstall) + L"\\" + wide_from_utf8(id);
}

// A value as the registry holds it: kind and raw bytes; nothing when it is missing.
std::optional<RegistryData> raw_value(const std::string& id, Scope scope, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_key(scope), key_name(id).c_str(), 0, KEY_READ | view(scope), &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Opened for reading only, in the same view the entry is written to; from here on the handle
    // must be closed on each path.
    RegistryData data;
    DWORD kind = 0;
    DWORD size = 0;
    // The first call has no buffer and only asks for the size in bytes; the second fills a buffer
    // of that size. If the value grew in between, the second call fails and the result is nothing.
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &kind, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        data.bytes.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &kind, data.bytes.data(), &size);
    }
    // Closed before the status is looked at, so a missing value doesn't leak the key.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.kind = kind;
    return data;
}

// Opens the key but doesn't create it, so the entry must have been written first. A failed ASSERT
// here leaves only this helper, not the calling test.
void set_raw_value(const std::string& id, Scope scope, const wchar_t* name, const RegistryData& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(root_key(scope), key_name(id).c_str(), 0, KEY_WRITE | view(scope), &key),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(key, name, 0, data.kind, data.bytes.data(), static_cast<DWORD>(data.bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Expects the value to be there: deleting a missing one fails the test, so a misspelt name can't
// pass unnoticed.
void delete_raw_value(const std::string& id, Scope scope, const wchar_t* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(root_key(scope), key_name(id).c_str(), 0, KEY_WRITE | view(scope), &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, name), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Any failure to open counts as absent, including a refused one.
bool key_exists(const std::string& id, Scope scope) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_key(scope), key_name(id).c_str(), 0, KEY_READ | view(scope), &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Gives each test a WindowsSystem and an id of its own, so tests don't meet each other's keys or a
// real program's entry. The entries are real registry keys and outlive the process unless they are
// removed.
class WindowsRegistryTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ended the test early. Both scopes are tried whatever the test
    // wrote, since deleting a missing entry succeeds, and the result is dropped because there is
    // nothing left to do with it.
    ~WindowsRegistryTest() override {
        for (const Scope scope : {Scope::PerUser, Scope::PerMachine}) {
            (void)system.delete_uninstall_entry(id, scope);
        }
    }

    // A full entry except for the optional values some tests expect to be absent. The name is
    // UTF-8 bytes while the paths are wide text, so the same accented letter goes through both
    // conversions.
    UninstallEntry entry(Scope scope) const {
        UninstallEntry e;
        e.id = id;
        e.name = "D\xc3\xa9mo";
        e.version = "2.1.0";
        e.install_location = fs::path(L"C:\\Apps\\D\u00e9mo");
        e.exe = fs::path(L"C:\\Apps\\D\u00e9mo\\demo.exe");
        e.uninstaller = fs::path(L"C:\\Apps\\D\u00e9mo\\Uninstall.exe");
        e.publisher = "Maker";
        e.estimated_size_kib = 321;
        e.per_machine = is_per_machine(scope);
        return e;
    }

    const WindowsSystem system;
    const std::string id = testing::unique_name("kavrel-test-app");
};

TEST_F(WindowsRegistryTest, WritesReadsAndDeletesInEachScope) {
    for (const Scope scope : {Scope::PerUser, Scope::PerMachine}) {
        SCOPED_TRACE(is_per_machine(scope) ? "for everyone" : "for the user");
        ASSERT_TRUE(system.write_uninstall_entry(entry(scope)));
        // Reading takes no scope and looks at the user's entry first. The machine pass therefore
        // works only because the user pass deleted its entry at the end.
        EXPECT_EQ(system.read_uninstall_entry(id), entry(scope));

        // Typed values where Windows' list looks for them (the machine's in the 64-bit view).
        EXPECT_EQ(raw_value(id, scope, L"DisplayName"), registry_text(u"D\u00e9mo"));
        EXPECT_EQ(raw_value(id, scope, L"UninstallString"),
                  registry_text(u"\"C:\\Apps\\D\u00e9mo\\Uninstall.exe\""));
        EXPECT_EQ(raw_value(id, scope, L"QuietUninstallString"),
                  registry_text(u"\"C:\\Apps\\D\u00e9mo\\Uninstall.exe\" --quiet"));
        EXPECT_EQ(raw_value(id, scope, L"EstimatedSize"), registry_number(321));
        EXPECT_EQ(raw_value(id, scope, L"NoModify"), registry_number(1));
        // The values above were read from this key, so nothing here means the value is missing,
        // not the key.
        EXPECT_EQ(raw_value(id, scope, L"URLInfoAbout"), std::nullopt);

        ASSERT_TRUE(system.delete_uninstall_entry(id, scope));
        EXPECT_FALSE(key_exists(id, scope));
        EXPECT_EQ(system.read_uninstall_entry(id), std::nullopt);
        // A missing entry deletes as success.
        EXPECT_TRUE(system.delete_uninstall_entry(id, scope));
    }
}

TEST_F(WindowsRegistryTest, TheUsersEntryComesFirst) {
    // The machine's entry is written first, so the user's can't win merely by being the older one.
    ASSERT_TRUE(system.write_uninstall_entry(entry(Scope::PerMachine)));
    ASSERT_TRUE(system.write_uninstall_entry(entry(Scope::PerUser)));
    EXPECT_EQ(system.read_uninstall_entry(id)->per_machine, false);

    // A user entry without "KavrelExe" is passed over for the complete machine entry.
    delete_raw_value(id, Scope::PerUser, L"KavrelExe");
    // The same call now gives the other scope's entry, although the user's key still exists.
    const auto read = system.read_uninstall_entry(id);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->per_machine);
}

TEST_F(WindowsRegistryTest, ReadingRules) {
    ASSERT_TRUE(system.write_uninstall_entry(entry(Scope::PerUser)));
    // Each change spoils one value of a valid entry; reading must still succeed and fall back for
    // that value alone.
    delete_raw_value(id, Scope::PerUser, L"DisplayVersion");
    // Text where a number belongs is read as 0, not as an error.
    set_raw_value(id, Scope::PerUser, L"EstimatedSize", registry_text(u"lots"));
    const std::u16string unexpanded = u"%LOCALAPPDATA%\\Programs\\Demo";
    RegistryData expandable = registry_text(unexpanded);
    expandable.kind = static_cast<std::uint32_t>(RegistryKind::ExpandSz);
    // The variable must come back as written, not replaced by the user's folder.
    set_raw_value(id, Scope::PerUser, L"InstallLocation", expandable);
    // Larger than the first read's buffer.
    set_raw_value(id, Scope::PerUser, L"Publisher", registry_text(std::u16string(3000, u'p')));

    const auto read = system.read_uninstall_entry(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, "");
    EXPECT_EQ(read->estimated_size_kib, 0u);
    EXPECT_EQ(utf16_path_text(read->install_location), unexpanded);
    // UninstallString still holds the path under C:\Apps, so this shows that the uninstaller is
    // built from InstallLocation plus the file name.
    EXPECT_EQ(utf16_path_text(read->uninstaller), unexpanded + u"\\Uninstall.exe");
    EXPECT_EQ(read->publisher, std::string(3000, 'p'));
}

TEST_F(WindowsRegistryTest, WritingKeepsValuesItDoesNotWrite) {
    ASSERT_TRUE(system.write_uninstall_entry(entry(Scope::PerUser)));
    set_raw_value(id, Scope::PerUser, L"Comments", registry_text(u"someone else's"));
    // An unset publisher means "don't write it", not "remove it": the old "Maker" stays while the
    // version moves from 2.1.0 to 2.2.0.
    UninstallEntry without_publisher = entry(Scope::PerUser);
    without_publisher.publisher.reset();
    without_publisher.version = "2.2.0";
    ASSERT_TRUE(system.write_uninstall_entry(without_publisher));
    EXPECT_EQ(raw_value(id, Scope::PerUser, L"Publisher"), registry_text(u"Maker"));
    EXPECT_EQ(raw_value(id, Scope::PerUser, L"Comments"), registry_text(u"someone else's"));
    EXPECT_EQ(system.read_uninstall_entry(id)->version, "2.2.0");
}

TEST_F(WindowsRegistryTest, AnIdWithoutAKeyOfItsOwnDeletesNothing) {
    ASSERT_TRUE(system.write_uninstall_entry(entry(Scope::PerUser)));
    // An empty id would name the Uninstall key itself, and deleting that would take the entries of
    // other programs with it. The call reports success, and the neighbouring entry shows that
    // nothing was removed.
    for (const char* bad : {"", "\\", "..\\x"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(system.delete_uninstall_entry(bad, Scope::PerUser));
        EXPECT_TRUE(key_exists(id, Scope::PerUser));
    }
    // An id with a backslash reaches below an existing entry; that entry must survive too.
    EXPECT_TRUE(system.delete_uninstall_entry(id + "\\sub", Scope::PerUser));
    EXPECT_TRUE(key_exists(id, Scope::PerUser));
}

}  // namespace
}  // namespace kavrel::bundle
