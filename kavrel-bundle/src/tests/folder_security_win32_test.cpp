// The access lists of the folders made for everyone and of the private folders, read back from the
// file system (under Wine in CI).

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "kavrel-bundle/src/system/folder_security.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// The folder's access list as SDDL text, as GetNamedSecurityInfoW reads it.
std::wstring access_list(const fs::path& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list points into the descriptor's memory, so the descriptor is the one to free.
    PACL dacl = nullptr;
    const DWORD result = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, &dacl, nullptr, &descriptor);
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS)) << folder.string();
    if (result != ERROR_SUCCESS) {
        // An empty text fails the callers' check for the "D:P" prefix, so a failed read can't pass
        // for a protected folder.
        return {};
    }
    LPWSTR text = nullptr;
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    std::wstring sddl = text != nullptr ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
}

// Looks for one entry's tail, such as ";OICI;FA;;;BA)" for full access of Administrators. OICI
// means files and subfolders inherit the entry. An entry that was itself inherited carries the
// extra flag ID, so it doesn't match.
bool grants(const std::wstring& sddl, std::wstring_view rights, std::wstring_view who) {
    return sddl.find(L";OICI;" + std::wstring(rights) + L";;;" + std::wstring(who) + L")") !=
           std::wstring::npos;
}

// Cuts each wide character to one byte, which is enough for SDDL's ASCII text in test messages.
std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Whether this system keeps the access list a folder is created with, tried on a folder of the
// test's own. Wine doesn't: it reads back one made from the folder's POSIX mode.
bool keeps_created_access_lists(const fs::path& scratch) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // In the text, D: starts the access list and P protects it from inheriting the parent's
    // entries; the single entry gives Administrators full access.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = descriptor, .bInheritHandle = FALSE};
    const fs::path control = scratch / L"control";
    // Fails when the folder exists already, so this works once per scratch folder. The descriptor
    // must stay allocated until the call returns.
    const bool made = CreateDirectoryW(control.c_str(), &attributes);
    LocalFree(descriptor);
    return made && access_list(control).starts_with(L"D:P");
}

TEST(FolderSecurity, FoldersMadeForEveryoneAreProtectedAndExistingOnesStayAsTheyWere) {
    TempFolder temp;
    const fs::path existing = temp / L"existing";
    ASSERT_TRUE(fsops::create_directories(existing));
    // Read before anything is made below the folder, to compare at the end.
    const std::wstring before = access_list(existing);

    // Runs ahead of the skip, so the call's success is checked even where the lists can't be.
    ASSERT_TRUE(create_directories_for_everyone(existing / L"New" / L"Demo"));
    if (!keeps_created_access_lists(temp.path())) {
        GTEST_SKIP() << "this system doesn't keep a folder's access list (Wine): read back "
                     << narrow(access_list(existing / L"New"));
    }
    // The intermediate folder is checked as well as the last one, since a single call made both.
    for (const fs::path& made : {existing / L"New", existing / L"New" / L"Demo"}) {
        const std::wstring sddl = access_list(made);
        SCOPED_TRACE(narrow(sddl));
        EXPECT_TRUE(sddl.starts_with(L"D:P")) << "inherits from its parent";
        EXPECT_TRUE(grants(sddl, L"FA", L"BA"));
        EXPECT_TRUE(grants(sddl, L"FA", L"SY"));
        // The same rights can be written as a number or as letters: FR is 0x120089 and FX is
        // 0x1200a0, which together give 0x1200a9, read and execute.
        EXPECT_TRUE(grants(sddl, L"0x1200a9", L"BU") || grants(sddl, L"FRFX", L"BU"));
        // Nothing else: no write for Users, no entry for the user who made it.
        EXPECT_EQ(std::count(sddl.begin(), sddl.end(), L'('), 3);
    }
    // A folder that is merely a parent of the requested path keeps its list; the next test covers
    // a requested folder that exists already.
    EXPECT_EQ(access_list(existing), before);
    EXPECT_TRUE(create_directories_for_everyone(existing / L"New" / L"Demo"))
        << "an existing folder is success";
}

// The install folder for everyone, when it exists already (made by the user, say, outside the
// programs folder), gets the protected list and the Administrators group as its owner, who alone
// may then change the list.
TEST(FolderSecurity, AnExistingFolderForEveryoneGetsTheProtectedListAndAnOwnerOfAdministrators) {
    TempFolder temp;
    // Made the ordinary way first, so the protected list found later must come from the call under
    // test.
    const fs::path existing = temp / L"Demo";
    ASSERT_TRUE(fsops::create_directories(existing));
    const auto made = create_directories_for_everyone(existing);
    ASSERT_TRUE(made) << made.error().display();
    if (!keeps_created_access_lists(temp.path())) {
        GTEST_SKIP() << "this system doesn't keep a folder's access list (Wine): read back "
                     << narrow(access_list(existing));
    }
    const std::wstring sddl = access_list(existing);
    SCOPED_TRACE(narrow(sddl));
    EXPECT_TRUE(sddl.starts_with(L"D:P")) << "inherits from its parent";
    EXPECT_TRUE(grants(sddl, L"FA", L"BA"));
    EXPECT_TRUE(grants(sddl, L"FA", L"SY"));
    EXPECT_TRUE(grants(sddl, L"0x1200a9", L"BU") || grants(sddl, L"FRFX", L"BU"));
    EXPECT_EQ(std::count(sddl.begin(), sddl.end(), L'('), 3);

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(existing.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The owner's SID lies inside the descriptor, so it has to be checked before the descriptor is
    // freed.
    EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    LocalFree(descriptor);
}

TEST(FolderSecurity, APrivateFolderIsNewAndOnlyForThisUserSystemAndAdministrators) {
    TempFolder temp;
    const fs::path folder = temp / L"private";
    ASSERT_TRUE(create_private_directory(folder));
    // Refusing a folder that exists means success always stands for one made by this very call,
    // with the private list from the start.
    EXPECT_FALSE(create_private_directory(folder)) << "an existing folder is never reused";
    if (!keeps_created_access_lists(temp.path())) {
        GTEST_SKIP() << "this system doesn't keep a folder's access list (Wine): read back "
                     << narrow(access_list(folder));
    }
    const std::wstring sddl = access_list(folder);
    SCOPED_TRACE(narrow(sddl));
    EXPECT_TRUE(sddl.starts_with(L"D:P"));
    EXPECT_TRUE(grants(sddl, L"FA", L"SY"));
    EXPECT_TRUE(grants(sddl, L"FA", L"BA"));
    // The third entry is for the current user, whose SID differs between machines, so it is
    // counted and not matched by text.
    EXPECT_LE(std::count(sddl.begin(), sddl.end(), L'('), 3);
}

TEST(FolderSecurity, ANewFileIsNeverWrittenThroughWhatIsAtItsName) {
    TempFolder temp;
    write_text(temp / L"precious.txt", "keep");
    // Both names now lead to the same file, so writing through link.exe would overwrite the
    // content of precious.txt.
    ASSERT_TRUE(CreateHardLinkW((temp / L"link.exe").c_str(), (temp / L"precious.txt").c_str(), nullptr));
    const std::string bytes = "copy";
    // The span doesn't own the bytes; the string must outlive both writes.
    const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
    EXPECT_FALSE(write_new_file(temp / L"link.exe", content, fsops::FileMode::Executable));
    EXPECT_EQ(testing::read_text(temp / L"precious.txt"), "keep");
    // The same content under a free name succeeds, which shows that the refusal above came from
    // the name being taken.
    EXPECT_TRUE(write_new_file(temp / L"new.exe", content, fsops::FileMode::Executable));
    EXPECT_EQ(testing::read_text(temp / L"new.exe"), "copy");
}

TEST(FolderSecurity, RandomNamesAre128BitsAndDiffer) {
    const auto first = random_hex_128();
    const auto second = random_hex_128();
    ASSERT_TRUE(first && second);
    // One hex digit holds 4 bits, so 128 bits take 32 digits, with leading zeros kept.
    EXPECT_EQ(first->size(), 32u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two equal draws of 128 random bits are too unlikely to make this test flaky.
    EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace kavrel::bundle
