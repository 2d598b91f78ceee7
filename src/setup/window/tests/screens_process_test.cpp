// The whole program through its window, end to end: the built program driven through the test seam
// (SDL's offscreen driver on the host, a window under Xvfb and Wine for the Windows build) from the
// Ready screen through Working to Done or Failed, with what each leaves on the system. Each run's
// script writes the accessibility tree where the test looks at a screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <span>

#include "kavrel-bundle/src/engine/file_list.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "src/main/tests/program_fixture.hpp"
#include "ui/image/decode_image.hpp"

namespace kavrel {
namespace {

using namespace program_testing;

class ScreensProgramTest : public ProgramTest {
  protected:
    ScreensProgramTest() {
        fs::create_directories(seam);
        fs::permissions(seam, fs::perms::all);
    }

    // A seam file of this test: the script's outputs and the test's signals.
    fs::path seam_file(std::string_view name) const { return seam / std::string(name); }
    std::string seam_path(std::string_view name) const { return path_to_utf8(seam_file(name)); }

    // Runs `program` with the script's lines; its window's outputs go to the seam folder.
    RunResult run_script(const fs::path& program, const std::vector<std::string>& arguments,
                         const std::string& lines, std::map<std::string, std::string> environment = {}) {
        const fs::path script = seam / ("script-" + std::to_string(++runs_) + ".txt");
        write_text(script, lines);
        fs::permissions(script, fs::perms::all);
        environment.emplace("UI_TEST_SCRIPT", path_to_utf8(script));
#ifndef _WIN32
        environment.emplace("SDL_VIDEODRIVER", "offscreen");
#endif
        return run(program, arguments, environment);
    }

    std::string seam_text(std::string_view name) const {
        return fs::exists(seam_file(name)) ? read_text(seam_file(name)) : std::string();
    }
    static bool has(const std::string& tree, std::string_view line) {
        return tree.find(line) != std::string::npos;
    }

    // The program may run as another user (see program_runner.hpp): what the test made under the
    // root, up from `path`, is open to it.
    void open_to_the_program(const fs::path& path) const {
        for (fs::path p = path; p != root && p.has_relative_path(); p = p.parent_path()) {
            fs::permissions(p, fs::perms::all);
        }
    }

    fs::path seam = scratch / "seam";

  private:
    int runs_ = 0;
};

#define EXPECT_SHOWS(tree, line) EXPECT_TRUE(has(tree, line)) << (tree)

TEST_F(ScreensProgramTest, AnInstallForTheCurrentUserOpensTheAppFromDone) {
    const fs::path installer = make_installer("Demo-Setup");
    const RunResult result = run_script(installer, {},
                                        "wait text \"Install Demo\" 30000\n"
                                        "click install\n"
                                        "wait text \"Demo is ready\" 60000\n"
                                        "accessibility " +
                                            seam_path("done.txt") +
                                            "\n"
                                            "click open\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const std::string done = seam_text("done.txt");
    EXPECT_SHOWS(done, "heading \"Demo is ready\"");
    EXPECT_SHOWS(done, "static text \"Installed and ready to go.\"");
    EXPECT_SHOWS(done, "static text \"In the Start menu\"");
    EXPECT_SHOWS(done, "static text \"Search for Demo any time\"");
    EXPECT_SHOWS(done, "static text \"Keeps itself up to date\"");
    EXPECT_FALSE(has(done, "On the desktop")) << "the manifest adds no desktop shortcut";
    EXPECT_SHOWS(done, "button \"Open Demo\"");
    EXPECT_SHOWS(done, "button \"Close\"");

    // The app started in its own folder.
    const fs::path bin = user_folder() / "bin";
    ASSERT_TRUE(eventually([&] { return fs::exists(bin / "launched.txt"); }));
    EXPECT_TRUE(eventually([&] { return read_text(bin / "launched.txt") == path_to_utf8(bin); }));
    EXPECT_EQ(read_text(user_folder() / "readme.txt"), "hello");
    EXPECT_TRUE(fs::exists(user_folder() / "Uninstall.exe"));
    ASSERT_TRUE(registered());
    EXPECT_EQ(registered()->install_location, user_folder());
    EXPECT_TRUE(fs::exists(shortcut(Scope::PerUser)));
}

// A plain file where the folder goes: Failed with the engine's reason; the test takes the file away
// and "Try again" installs.
TEST_F(ScreensProgramTest, AFailedInstallIsTriedAgainOnceTheWayIsClear) {
    const fs::path installer = make_installer("Demo-Setup");
    write_text(user_folder(), "in the way");
    open_to_the_program(user_folder().parent_path());
    auto running = std::async(std::launch::async, [&] {
        return run_script(installer, {},
                          "wait text \"Install Demo\" 30000\n"
                          "click install\n"
                          "wait text \"Something went wrong\" 60000\n"
                          "accessibility " +
                              seam_path("failed.txt") +
                              "\n"
                              "wait file " +
                              seam_path("go") +
                              " 60000\n"
                              "click retry\n"
                              "wait text \"Demo is ready\" 60000\n"
                              "accessibility " +
                              seam_path("done.txt") +
                              "\n"
                              "click Close\n");
    });
    ASSERT_TRUE(eventually([&] { return fs::exists(seam_file("failed.txt")); }, std::chrono::seconds(120)));
    const std::string failed = seam_text("failed.txt");
    EXPECT_SHOWS(failed, "heading \"Something went wrong\"");
    // The engine's message made a sentence, with the system's own words for the reason.
#ifdef _WIN32
    // The dump escapes the backslashes; the reason is Wine's wording, not Windows'.
    std::string folder;
    for (const char c : path_to_utf8(user_folder())) {
        folder += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    EXPECT_SHOWS(failed, "alert \"The folder can't be used: " + folder + ": ");
#else
    EXPECT_SHOWS(failed, "alert \"The folder can't be used: " + path_to_utf8(user_folder()) +
                             ": Not a directory (os error 20).\"");
#endif
    EXPECT_SHOWS(failed, "button \"Try again\"");
    EXPECT_FALSE(registered());

    fs::remove(user_folder());
    write_text(seam_file("go"), "");
    const RunResult result = running.get();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const std::string done = seam_text("done.txt");
    EXPECT_SHOWS(done, "heading \"Demo is ready\"");
    EXPECT_FALSE(has(done, "alert ")) << done;
    EXPECT_TRUE(fs::exists(user_folder() / "Uninstall.exe"));
    EXPECT_TRUE(registered());
}

// The installed "Uninstall.exe" started as a double-click starts it: its temporary copy's window
// takes the data along.
TEST_F(ScreensProgramTest, TheInstalledUninstallerRemovesTheAppAndItsData) {
    const fs::path installer = make_installer("Demo-Data", "data = [\"roaming/Demo\"]\n");
    ASSERT_EQ(run(installer, {"--update"}).status, 0);
    const fs::path data = world.app_data_dir(bundle::AppDataFolder::Roaming).value() / "Demo";
    write_text(data / "settings.ini", "x");
    open_to_the_program(data / "settings.ini");
    const RunResult started = run_script(user_folder() / "Uninstall.exe", {},
                                         "wait text \"Uninstall Demo?\" 30000\n"
                                         "accessibility " +
                                             seam_path("ready.txt") +
                                             "\n"
                                             "click remove-data\n"
                                             "click uninstall\n"
                                             "wait text \"Demo has been removed\" 60000\n"
                                             "accessibility " +
                                             seam_path("done.txt") +
                                             "\n"
                                             "click Close\n");
    EXPECT_EQ(started.status, 0);
    EXPECT_EQ(started.out, "");
    ASSERT_TRUE(eventually([&] { return fs::exists(seam_file("done.txt")); }, std::chrono::seconds(120)));
    EXPECT_SHOWS(seam_text("ready.txt"), "heading \"Uninstall Demo?\"");
    const std::string done = seam_text("done.txt");
    EXPECT_SHOWS(done, "heading \"Demo has been removed\"");
    EXPECT_SHOWS(done, "static text \"Its library, settings and downloads are gone too.\"");
    EXPECT_SHOWS(done, "button \"Close\"");
    EXPECT_TRUE(eventually([&] { return !fs::exists(user_folder()); }));
    EXPECT_FALSE(registered());
    EXPECT_FALSE(fs::exists(shortcut(Scope::PerUser)));
    EXPECT_FALSE(fs::exists(data));
    if (self_removal_works()) {
        EXPECT_TRUE(eventually([&] { return temp_entries("kavrel-").empty(); }));
    }
}

// A program file whose archive holds `archive` as stored, under a trailer that matches it.
std::string program_with_archive(const bundle::Bytes& archive) {
    const auto trailer = bundle::make_trailer(archive, 0);
    return read_text(kProgram) + std::string(archive.begin(), archive.end()) +
           std::string(trailer.begin(), trailer.end());
}

bundle::Bytes entry(std::string_view name, std::string_view data) {
    bundle::Bytes out;
    bundle::write_entry(out, name,
                        bundle::ByteView(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    return out;
}

bundle::Bytes joined(std::initializer_list<bundle::Bytes> parts) {
    bundle::Bytes out;
    for (const bundle::Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Each reason the reader can find in a stored bundle, an invalid manifest and a file that can't be
// read: the window names it as a sentence, and "Close" ends the run cleanly.
TEST_F(ScreensProgramTest, EachUnusableSetupFileShowsItsOwnReason) {
    const std::string manifest = std::string(kManifest);
    const bundle::Bytes good_manifest = entry("kavrel.toml", manifest);
    const bundle::Bytes app = entry("app/bin/app.exe", "MZ");
    bundle::Bytes many;
    for (std::size_t i = 0; i <= bundle::kMaxEntries; ++i) {
        const bundle::Bytes one = entry("app/f", "");
        many.insert(many.end(), one.begin(), one.end());
    }
    const bundle::Bytes long_name = {0xD0, 0x07, 0, 0};  // a name of 2,000 bytes
    const bundle::Bytes cut = {5, 0, 0, 0, 'a', 'p'};
    const bundle::Bytes bad_name = {2, 0, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string bad_sum = program_with_archive(joined({good_manifest, app}));
    bad_sum[bad_sum.size() - bundle::kTrailerSize - 1] ^= 0x01;
    // The archive's first bytes missing and no program before it: the trailer claims more than is there.
    const bundle::Bytes whole = joined({good_manifest, app});
    const auto trailer = bundle::make_trailer(whole, 0);
    const std::string larger =
        std::string(whole.begin() + 40, whole.end()) + std::string(trailer.begin(), trailer.end());
    larger.substr(larger.size() - bundle::kTrailerSize);

    struct Case {
        const char* what;
        std::string file;  // none: the bundle is a folder
        std::string reason;
    };
    const std::string damaged = "The setup file is damaged: ";
    const std::string again = ". Download it again.";
    const Case cases[] = {
        {"no manifest", program_with_archive(app), damaged + "the bundle has no manifest" + again},
        {"a manifest that isn't text",
         program_with_archive(joined({entry("kavrel.toml", "id = \"\xFF\""), app})),
         damaged + "the manifest isn't text" + again},
        {"a path out of the folder",
         program_with_archive(joined({good_manifest, entry("app/../evil.exe", "MZ")})),
         damaged + "an entry's path leaves the install folder" + again},
        {"too many entries", program_with_archive(joined({good_manifest, many})),
         damaged + "the bundle has too many entries" + again},
        {"a cut entry", program_with_archive(joined({good_manifest, cut})),
         damaged + "an entry is cut off" + again},
        {"a long name", program_with_archive(joined({good_manifest, long_name})),
         damaged + "an entry's name is too long" + again},
        {"a name that isn't text", program_with_archive(joined({good_manifest, bad_name})),
         damaged + "an entry's name isn't text" + again},
        {"a wrong checksum", bad_sum, damaged + "the bundle doesn't match its checksum" + again},
        {"a bundle longer than the file", larger, damaged + "the bundle is larger than the file" + again},
        {"an invalid manifest", program_with_archive(joined({entry("kavrel.toml", "id = \"demo\"\n"), app})),
         "The manifest is invalid: "},
        {"an unreadable file", "", "Kavrel can't read itself: "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = scratch / ("unusable-" + std::to_string(++n) + ".exe");
        if (c.file.empty()) {
            fs::create_directories(file);
        } else {
            write_text(file, c.file);
        }
        fs::permissions(file, fs::perms::all);
        const std::string tree = "tree-" + std::to_string(n) + ".txt";
        const RunResult result = run_script(kProgram, {},
                                            "wait text \"This setup file can't be used\" 30000\n"
                                            "accessibility " +
                                                seam_path(tree) +
                                                "\n"
                                                "click close\n",
                                            {{"KAVREL_BUNDLE", path_to_utf8(file)}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_SHOWS(seam_text(tree), "heading \"This setup file can't be used\"");
        EXPECT_SHOWS(seam_text(tree), "static text \"" + c.reason);
        fs::remove_all(file);
    }
}

// Share of the pixels in the middle of the window (below the header, above the footer) that are
// drawn darker than a blank body's background: the screen's texts and controls.
double inked_share_of_the_body(const std::string& png) {
    const auto picture =
        ui::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    if (!picture || picture->frames.empty()) {
        ADD_FAILURE() << "the screenshot doesn't decode";
        return 0;
    }
    const ui::ImageFrame& frame = picture->frames.front();
    std::size_t inked = 0;
    std::size_t all = 0;
    for (std::uint32_t y = frame.height * 3 / 10; y < frame.height * 7 / 10; ++y) {
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.bgra.data() + (std::size_t{y} * frame.width + x) * 4;
            inked += std::min({p[0], p[1], p[2]}) < 160 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0 : static_cast<double>(inked) / static_cast<double>(all);
}

// Nobody touches the window: no pointer, no key, no compositor to announce frames. Its entrance
// still plays to the end by itself, so three seconds on the body is drawn, on the Ready screen and
// on the damaged file's.
TEST_F(ScreensProgramTest, TheBodyIsDrawnWithoutInput) {
    const fs::path damaged = scratch / "damaged.exe";
    write_text(damaged, program_with_archive(entry("app/bin/app.exe", "MZ")));
    fs::permissions(damaged, fs::perms::all);
    struct Case {
        const char* what;
        fs::path program;
        std::map<std::string, std::string> environment;
    };
    const Case cases[] = {
        {"Ready", make_installer("Demo-Setup"), {}},
        {"damaged", kProgram, {{"KAVREL_BUNDLE", path_to_utf8(damaged)}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shot = "still-" + std::to_string(++n) + ".png";
        const RunResult result = run_script(
            c.program, {}, "pause 3000\nscreenshot " + seam_path(shot) + "\nclick Close\n", c.environment);
        EXPECT_EQ(result.status, 0);
        ASSERT_TRUE(fs::exists(seam_file(shot)));
        EXPECT_GT(inked_share_of_the_body(read_text(seam_file(shot))), 0.01);
    }
}

TEST_F(ScreensProgramTest, TheBareProgramSaysWhatItIsFor) {
    const RunResult result = run_script(kProgram, {},
                                        "wait text \"Kavrel installs apps\" 30000\n"
                                        "accessibility " +
                                            seam_path("empty.txt") +
                                            "\n"
                                            "click close\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const std::string empty = seam_text("empty.txt");
    EXPECT_SHOWS(empty, "heading \"Kavrel installs apps\"");
    EXPECT_SHOWS(
        empty,
        "static text \"On its own it has nothing to install. Apps come with their own copy, named after "
        "them.\"");
}

// Closing the window while the job copies: the window goes, the process waits for the job, and the
// install is whole when it ends.
TEST_F(ScreensProgramTest, ClosingTheWindowMidJobLetsTheInstallFinishBeforeTheProcessEnds) {
    // Enough files that copying them takes a while.
    const fs::path source = scratch / "big";
    fs::create_directories(source / "app" / "bin");
    fs::copy_file(kApp, source / "app" / "bin" / "app.exe");
    const std::string block(64 * 1024, 'b');
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        write_text(source / "app" / "data" / ("part-" + std::to_string(i) + ".bin"), block);
    }
    write_text(source / "kavrel.toml", std::string(kManifest) + std::string(kShortcuts));
    const fs::path installer = scratch / "Big-Setup.exe";
    const RunResult packed = kavrel::testing::run_program(
        kPack,
        {"--program", path_to_utf8(kProgram), "--app", path_to_utf8(source / "app"), "--manifest",
         path_to_utf8(source / "kavrel.toml"), "--stored", "-o", path_to_utf8(installer)},
        {});
    ASSERT_EQ(packed.status, 0) << packed.out;
    fs::permissions(installer, fs::perms::all);

    const RunResult result = run_script(installer, {},
                                        "wait text \"Install Demo\" 30000\n"
                                        "click install\n"
                                        "wait text \"Copying files\" 60000\n"
                                        "accessibility " +
                                            seam_path("working.txt") +
                                            "\n"
                                            "click Close\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const std::string working = seam_text("working.txt");
    EXPECT_SHOWS(working, "heading \"Installing Demo\u2026\"");
    EXPECT_SHOWS(working, "static text \"Copying files\"");
    EXPECT_FALSE(has(working, "\"100%\"")) << working;
    // At once, as the process has ended: every file, the list, the uninstaller and the entry.
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(fs::file_size(user_folder() / "data" / ("part-" + std::to_string(i) + ".bin")),
                  block.size())
            << i;
    }
    EXPECT_TRUE(fs::exists(user_folder() / "bin" / "app.exe"));
    EXPECT_EQ(bundle::read_file_list(user_folder()).size(), static_cast<std::size_t>(kFiles + 1));
    EXPECT_TRUE(fs::exists(user_folder() / "Uninstall.exe"));
    EXPECT_TRUE(registered());
    EXPECT_TRUE(fs::exists(shortcut(Scope::PerUser)));
}

}  // namespace
}  // namespace kavrel
