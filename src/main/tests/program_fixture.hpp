#pragma once

// What the process tests share: the built programs, the demo app's manifest, installers packed from
// them once per kind, and a fixture that runs a program under a scratch world (a host root, or the
// Wine prefix's own system) and cleans up what it installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/elevate/own_bundle.hpp"
#include "src/tests/program_runner.hpp"
#include "src/tests/scratch_folder.hpp"

#ifdef _WIN32
#include <windows.h>

#include "kavrel-bundle/src/core/win32_text.hpp"
#include "kavrel-bundle/src/system/windows_system.hpp"
#else
#include <stdlib.h>

#include "kavrel-bundle/src/system/host_system.hpp"
#endif

namespace kavrel::program_testing {

namespace fs = std::filesystem;
using bundle::path_to_utf8;
using bundle::Scope;
using kavrel::testing::eventually;
using kavrel::testing::read_text;
using kavrel::testing::RunOptions;
using kavrel::testing::RunResult;
using kavrel::testing::write_text;

// The built programs, where the programs started here can reach them (see program_runner.hpp). The app
// is only copied by the tests themselves.
inline const fs::path kProgram = kavrel::testing::reachable_program(KAVREL_TEST_PROGRAM);
inline const fs::path kPack = kavrel::testing::reachable_program(KAVREL_TEST_PACK);
inline const fs::path kApp = KAVREL_TEST_APP;

inline constexpr std::string_view kManifest = R"(id = "demo"
name = "Demo"
version = "1.0.0"
exe = "bin/app.exe"
tagline = "A small app for the tests"
)";
inline constexpr std::string_view kShortcuts = R"(
[shortcuts]
start_menu = "yes"
desktop = "no"
)";

// The programs run in the system the tests look at: the Wine prefix's own on Windows (Wine always
// reports an administrator), a host world under a scratch root otherwise.
#ifdef _WIN32
using World = bundle::WindowsSystem;
#else
using World = bundle::HostSystem;
#endif

class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest() {
        for (const fs::path& folder : {scratch.path(), root, temp}) {
            fs::create_directories(folder);
            // The program may run as another user (see program_runner.hpp).
            fs::permissions(folder, fs::perms::all);
        }
#ifndef _WIN32
        ::setenv("KAVREL_HOST_ROOT", root.c_str(), 1);
#endif
        remove_demo();
    }
    ~ProgramTest() override {
        remove_demo();
#ifndef _WIN32
        ::unsetenv("KAVREL_HOST_ROOT");
#endif
    }

    // What an earlier test may have left in a system that outlives the test (the Wine prefix).
    void remove_demo() const {
        std::error_code ignored;
        for (const Scope scope : {Scope::PerUser, Scope::PerMachine}) {
            (void)world.delete_uninstall_entry("demo", scope);
            if (const auto programs = world.programs_dir(scope)) {
                fs::remove_all(*programs / "Demo", ignored);
            }
            if (const auto start_menu = world.start_menu_dir(scope)) {
                fs::remove(*start_menu / "Demo.lnk", ignored);
                fs::remove(*start_menu / "Demo Renamed.lnk", ignored);
            }
        }
    }

    // An installer for the demo app: the built program with a bundle of the test app. Packing the
    // program is the slow part of these tests, so each kind is made once and shared.
    // `manifest`: the manifest before `extra_manifest`; `icon`: the brand icon's bytes, packed with
    // --icon when given.
    static fs::path make_installer(std::string_view name, std::string_view extra_manifest = "",
                                   std::string_view manifest = kManifest,
                                   std::optional<std::string_view> icon = std::nullopt) {
        static kavrel::testing::ScratchFolder shared;
        static std::map<std::string, fs::path, std::less<>> made;
        if (const auto found = made.find(name); found != made.end()) {
            return found->second;
        }
        fs::permissions(shared.path(), fs::perms::all);
        const fs::path source = shared / (std::string(name) + "-source");
        fs::create_directories(source / "app" / "bin");
        fs::copy_file(kApp, source / "app" / "bin" / "app.exe", fs::copy_options::overwrite_existing);
        write_text(source / "app" / "readme.txt", "hello");
        write_text(source / "kavrel.toml",
                   std::string(manifest) + std::string(extra_manifest) + std::string(kShortcuts));
        const fs::path installer = shared / (std::string(name) + ".exe");
        std::vector<std::string> arguments = {"--program",
                                              path_to_utf8(kProgram),
                                              "--app",
                                              path_to_utf8(source / "app"),
                                              "--manifest",
                                              path_to_utf8(source / "kavrel.toml"),
                                              "--stored",
                                              "-o",
                                              path_to_utf8(installer)};
        if (icon) {
            write_text(source / "icon.png", std::string(*icon));
            arguments.insert(arguments.end(), {"--icon", path_to_utf8(source / "icon.png")});
        }
        const RunResult packed = kavrel::testing::run_program(kPack, arguments, {});
        EXPECT_EQ(packed.status, 0) << packed.out;
        made.emplace(std::string(name), installer);
        return installer;
    }

    RunResult run(const fs::path& program, const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {},
                  std::optional<unsigned long> file_size_limit = std::nullopt,
                  kavrel::testing::Output output = kavrel::testing::Output::File, bool as_user = false) {
#ifdef _WIN32
        environment.emplace("TMP", path_to_utf8(temp));
        environment.emplace("TEMP", path_to_utf8(temp));
#else
        environment.emplace("KAVREL_HOST_ROOT", path_to_utf8(root));
        environment.emplace("TMPDIR", path_to_utf8(temp));
#endif
        // A window driven by the test seam runs as a user's ordinary process: an elevated one ignores
        // the seam.
        const bool driven = environment.contains("UI_TEST_SCRIPT") || as_user;
        return kavrel::testing::run_program(program, arguments,
                                            RunOptions{.environment = environment,
                                                       .file_size_limit = file_size_limit,
                                                       .output = output,
                                                       .unelevated = driven});
    }

    // As the user's ordinary process, which under Wine (where every process is elevated otherwise)
    // is the limited twin of the test's token: an administrator's uninstall works in place, and
    // leaves its own file to a removal Wine can't run.
    RunResult run_as_user(const fs::path& program, const std::vector<std::string>& arguments,
                          std::map<std::string, std::string> environment = {},
                          kavrel::testing::Output output = kavrel::testing::Output::File) {
        return run(program, arguments, std::move(environment), std::nullopt, output, /*as_user=*/true);
    }

    std::vector<std::string> temp_entries(std::string_view prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp)) {
            const std::string name = path_to_utf8(entry.path().filename());
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
        return names;
    }

    fs::path user_folder() const {
        return world.programs_dir(Scope::PerUser).value() / "Demo";
    }
    fs::path machine_folder() const {
        return world.programs_dir(Scope::PerMachine).value() / "Demo";
    }
    fs::path shortcut(Scope scope) const {
        return world.start_menu_dir(scope).value() / "Demo.lnk";
    }
    std::optional<bundle::UninstallEntry> registered() const {
        return world.read_uninstall_entry("demo");
    }

    World world;
    kavrel::testing::ScratchFolder scratch;
    fs::path root = scratch / "root";
    fs::path temp = scratch / "temp";
};

// The installer's digest as the elevated grammar carries it (zeros for a file without a bundle).
inline std::string digest_of(const fs::path& installer) {
    const std::string whole = read_text(installer);
    const bundle::ByteView bytes(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
    return digest_to_hex(bundle_file_digest(bytes).value_or(bundle::Sha256Digest{}));
}

#ifdef _WIN32
// The installer signed as a distributor signs a setup file, with a throw-away certificate: Debian's
// openssl makes the key and the certificate and its osslsigncode signs. Wine runs them as the Unix
// programs they are but can't wait for them, so the signed file is waited for by its name, which it
// gets once whole. Nothing when they can't run here (a Windows without Wine).
inline std::optional<fs::path> signed_installer(const fs::path& installer, const fs::path& folder) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr || !fs::exists(L"Z:\\usr\\bin\\osslsigncode")) {
        return std::nullopt;
    }
    const auto unix_path = [&](const fs::path& path) {
        char* name = unix_name(path.c_str());
        std::string text = name != nullptr ? name : "";
        ::HeapFree(::GetProcessHeap(), 0, name);
        return text;
    };
    fs::create_directories(folder);
    const fs::path out = folder / (installer.stem().wstring() + L"-signed.exe");
    const std::string dir = unix_path(folder);
    const std::string script = "cd '" + dir +
                               "' && /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -days 2 "
                               "-subj /CN=Kavrel-test -keyout key.pem -out cert.pem >sign.log 2>&1 && "
                               "/usr/bin/osslsigncode sign -certs cert.pem -key key.pem -n Demo -in '" +
                               unix_path(installer) +
                               "' -out signing.exe >>sign.log 2>&1 && mv signing.exe '" +
                               path_to_utf8(out.filename()) + "' || touch failed";
    std::wstring command = L"sh -c \"" + bundle::wide_from_utf8(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << "sh did not start: " << ::GetLastError();
        return std::nullopt;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_TRUE(eventually([&] { return fs::exists(out) || fs::exists(folder / "failed"); },
                           std::chrono::seconds(120)));
    EXPECT_FALSE(fs::exists(folder / "failed")) << read_text(folder / "sign.log");
    if (!fs::exists(out)) {
        return std::nullopt;
    }
    fs::permissions(out, fs::perms::all);
    return out;
}
#endif

// Whether the temporary copy's removal can run here: Wine's PowerShell is a stub that removes nothing.
inline bool self_removal_works() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

}  // namespace kavrel::program_testing
