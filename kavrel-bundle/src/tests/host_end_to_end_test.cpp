// Install with the host's system under a scratch root, then take the road the written
// "Uninstall.exe" takes: read its own bundle, find the registered folder, copy itself out of it and
// uninstall. Afterwards nothing of the app is left.

#include <gtest/gtest.h>

#include "kavrel-bundle/src/engine/install.hpp"
#include "kavrel-bundle/src/engine/uninstall.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/host_system.hpp"
#include "kavrel-bundle/src/tests/engine_fixture.hpp"

namespace kavrel::bundle {
namespace {

using testing::exists_here;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(HostEndToEnd, WhatInstallWritesTheUninstallerRemoves) {
    TempFolder temp;
    // Set before any call on the system, so that programs, shortcuts, registry entries and app
    // data land in the temporary folder and not in the real user's.
    ScopedEnv root("KAVREL_HOST_ROOT", temp.path().string());
    const HostSystem system;

    Bundle bundle =
        testing::test_bundle({{"app.exe", "program"}, {"lib/core.dll", "core"}, {"README.txt", "hi"}});
    bundle.manifest.tagline = "Shows what it can do";
    bundle.manifest.data = {"roaming/Demo", "local/Demo/Cache"};
    bundle.icon = testing::bytes_of("icon");

    auto options = initial_install_options(system, bundle.manifest);
    ASSERT_TRUE(options);
    options->desktop = true;
    const auto installed = install(system, bundle, testing::program_bytes(), *options, {});
    ASSERT_TRUE(installed) << installed.error().message();
    const fs::path folder = temp / "programs/user/Demo";
    EXPECT_EQ(installed->install_location, folder);
    EXPECT_TRUE(exists_here(temp / "start-menu/user/Demo.lnk"));
    EXPECT_TRUE(exists_here(temp / "desktop/user/Demo.lnk"));
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), *installed);
    // What a used app leaves behind: files in its data folders, and one in its own folder that
    // install never wrote. That one must not keep the folder from being deleted.
    write_text(temp / "appdata/roaming/Demo/settings.ini", "x");
    write_text(temp / "appdata/local/Demo/Cache/blob", "x");
    write_text(folder / "data/state.db", "x");

    // The uninstaller's side: its file carries the manifest and no app files.
    const auto own_file = fsops::read_file(folder / "Uninstall.exe");
    ASSERT_TRUE(own_file);
    const auto own_bundle = read_bundle(*own_file);
    // Two questions in one: whether the reading succeeded, and whether the file holds a bundle at
    // all.
    ASSERT_TRUE(own_bundle && *own_bundle);
    ASSERT_TRUE((*own_bundle)->files.empty());
    const Manifest& manifest = (*own_bundle)->manifest;
    // From here on the folder comes from the entry found by the manifest's id and not from the
    // test's own variable, as it would for a separate process.
    const auto registered = system.read_uninstall_entry(manifest.id);
    ASSERT_TRUE(registered);
    // Windows doesn't let a running program's file be deleted, so the uninstaller has to run from
    // a copy outside the folder it removes.
    const auto copy =
        copy_uninstaller_to_temp(system, folder / "Uninstall.exe", registered->install_location);
    ASSERT_TRUE(copy);

    std::vector<float> fractions;
    const auto removed = uninstall(system, manifest, registered->install_location, /*remove_data=*/true,
                                   [&](float fraction) { fractions.push_back(fraction); });
    ASSERT_TRUE(removed) << removed.error().message();
    (void)fsops::remove_file(*copy);

    EXPECT_FALSE(exists_here(folder));
    EXPECT_FALSE(exists_here(HostSystem::registry_file("demo-app", Scope::PerUser)));
    EXPECT_FALSE(exists_here(temp / "start-menu/user/Demo.lnk"));
    EXPECT_FALSE(exists_here(temp / "desktop/user/Demo.lnk"));
    EXPECT_FALSE(exists_here(temp / "appdata/roaming/Demo"));
    // Only the folder named in the manifest's data is checked; its parent local/Demo isn't.
    EXPECT_FALSE(exists_here(temp / "appdata/local/Demo/Cache"));
    EXPECT_EQ(system.read_uninstall_entry("demo-app"), std::nullopt);
    // Progress has to end at exactly 1, not merely close to it.
    EXPECT_EQ(fractions.back(), 1.0f);
}

}  // namespace
}  // namespace kavrel::bundle
