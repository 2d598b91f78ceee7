// WindowsSystem's shortcut files, loaded back through the shell's own link reader (under Wine in CI).

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "kavrel-bundle/src/system/shell_link.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"
#include "kavrel-bundle/src/tests/win32_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// What the shell reports for a link. The target is kept twice, because a link file can store it
// both as a path and as an ID list, and the two are read by different calls.
struct LoadedLink {
    std::wstring path;
    std::wstring id_list_path;
    std::wstring working_dir;
    std::wstring description;
    std::wstring icon;
    // Starts at -1 so that a 0 after loading was really read from the link.
    int icon_index = -1;
    std::wstring arguments;
};

// Reads a shortcut file with IShellLinkW and IPersistFile, as the shell does.
std::optional<LoadedLink> load_link(const fs::path& file) {
    // Each successful call, also one that finds COM already started on this thread, must be
    // matched by one CoUninitialize.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return std::nullopt;
    }
    std::optional<LoadedLink> result;
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    // The steps run in order and stop at the first failure, leaving later pointers null; the
    // releases below rely on that.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
        LoadedLink loaded;
        wchar_t buffer[2048] = {};
        // GetPath answers S_FALSE, which SUCCEEDED would accept, when the link has no path.
        if (link->GetPath(buffer, 2048, nullptr, 0) == S_OK) {
            loaded.path = buffer;
        }
        PIDLIST_ABSOLUTE id_list = nullptr;
        if (SUCCEEDED(link->GetIDList(&id_list)) && id_list != nullptr) {
            // Cleared before each reuse, so a call that fails leaves empty text rather than the
            // previous field's.
            buffer[0] = 0;
            if (SHGetPathFromIDListW(id_list, buffer)) {
                loaded.id_list_path = buffer;
            }
            // The ID list was allocated for the caller, who frees it.
            CoTaskMemFree(id_list);
        }
        buffer[0] = 0;
        link->GetWorkingDirectory(buffer, 2048);
        loaded.working_dir = buffer;
        buffer[0] = 0;
        link->GetDescription(buffer, 2048);
        loaded.description = buffer;
        buffer[0] = 0;
        link->GetIconLocation(buffer, 2048, &loaded.icon_index);
        loaded.icon = buffer;
        buffer[0] = 0;
        link->GetArguments(buffer, 2048);
        loaded.arguments = buffer;
        result = loaded;
    }
    // Interfaces must be released before CoUninitialize, which may unload the code behind them.
    if (persist != nullptr) {
        persist->Release();
    }
    if (link != nullptr) {
        link->Release();
    }
    CoUninitialize();
    return result;
}

TEST(WindowsShortcut, TheShellLoadsWhatWeWrite) {
    const WindowsSystem system;
    TempFolder temp;
    // The second folder mixes an accented letter with Japanese, which a conversion through a
    // single legacy code page would be likely to lose. The shortcut's path is the same in both
    // passes, so the second pass also replaces the first one's file.
    for (const wchar_t* folder : {L"Apps\\Demo\\bin", L"Apps\\D\u00e9mo \u65e5\u672c\\bin"}) {
        const fs::path target = temp / folder / L"demo.exe";
        // The target only has to exist; it is never run.
        write_text(target, "MZ program");
        // The Start-menu folder does not exist yet.
        const fs::path shortcut = temp / L"Start Menu\\Programs\\D\u00e9mo.lnk";
        // The literal is split after the accented letter because "d" is a hex digit and would
        // otherwise be taken into the \xa9 escape.
        ASSERT_TRUE(system.create_shortcut(shortcut, target,
                                           "A demo app, \xc3\xa9"
                                           "dition"));

        const auto loaded = load_link(shortcut);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->path, target.wstring());
        // The ID list must lead to the same file as the path; a mismatch would send the shell
        // elsewhere.
        EXPECT_EQ(loaded->id_list_path, target.wstring());
        EXPECT_EQ(loaded->working_dir, target.parent_path().wstring());
        EXPECT_EQ(loaded->description, L"A demo app, \u00e9dition");
        EXPECT_EQ(loaded->icon, target.wstring());
        // The icon is the target's own first one.
        EXPECT_EQ(loaded->icon_index, 0);
        EXPECT_EQ(loaded->arguments, L"");
    }
}

TEST(WindowsShortcut, AnExistingFileIsReplacedWhole) {
    const WindowsSystem system;
    TempFolder temp;
    const fs::path target = temp / L"demo.exe";
    write_text(target, "MZ");
    const fs::path shortcut = temp / L"Demo.lnk";
    // Filler of 10,000 bytes: any of it left behind the new link would make the byte comparison
    // below fail.
    write_text(shortcut, std::string(10'000, 'x'));
    ASSERT_TRUE(system.create_shortcut(shortcut, target, "Demo"));
    const std::wstring target_name = target.wstring();
    // Copying unit by unit is enough, as wchar_t is 16 bits on Windows.
    const std::u16string target_text(target_name.begin(), target_name.end());
    // The 2 is the target's size, the two bytes of "MZ". The expected bytes are built apart from
    // the written file, so the encoding may not depend on when it runs.
    const auto expected = encode_shell_link({target_text, 2, kFileAttributeNormal}, u"Demo");
    ASSERT_TRUE(expected);
    EXPECT_EQ(fsops::read_file(shortcut), *expected);
}

TEST(WindowsShortcut, AMissingTargetIsAnIoErrorAndWritesNothing) {
    const WindowsSystem system;
    TempFolder temp;
    const fs::path shortcut = temp / L"Desktop\\Demo.lnk";
    // Neither the target nor the shortcut's Desktop folder exists at this point.
    const auto made = system.create_shortcut(shortcut, temp / L"missing.exe", "Demo");
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.error().display().starts_with("io:")) << made.error().display();
    // The display keeps the system's code behind the "io:" prefix; 2 is "file not found".
    EXPECT_TRUE(made.error().display().ends_with("(os error 2)")) << made.error().display();
    EXPECT_FALSE(exists_here(shortcut));
    // The folder came first and stays.
    EXPECT_TRUE(exists_here(temp / L"Desktop"));
}

}  // namespace
}  // namespace kavrel::bundle
