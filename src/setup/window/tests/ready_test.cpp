// The Ready screen's four forms: what each shows for the manifest, the registered installation and
// the user, what its controls change, the keyboard's way through it, and every text it reads out.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "src/setup/window/ready_screen.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace kavrel::setup::testing {
namespace {

using bundle::Choice;

// Drives the Ready screen through a fake system and platform and judges it by what was drawn and
// what was read out. A typical test prepares the manifest, the registry entry or the admin flag
// first, then calls open() with a launch mode, acts through click() or click_node(), and compares
// three views of the result: the accessibility dump, the last scene's icons and the options held
// by setup(). Loops over cases share one fixture, so a pass closes its window and draws before the
// next one opens, and a registration stays in place until a test deletes it.
class ReadyTest : public SetupWindowTest {
  protected:
    // The nodes of the frame's accessibility tree without their bounds, one a line, indented.
    std::vector<std::string> nodes() {
        // Matches only a bounds suffix at the very end of a line, so "button "Close" (10,20
        // 80x32)" becomes "button "Close"" while parentheses inside a name survive. Being static,
        // it is compiled once for all calls.
        static const std::regex bounds(R"( \([-0-9.]+,[-0-9.]+ [0-9.]+x[0-9.]+\)$)");
        std::vector<std::string> lines;
        std::istringstream in(dump());
        for (std::string line; std::getline(in, line);) {
            // The indentation is kept, so nesting stays part of what a test compares.
            lines.push_back(std::regex_replace(line, bounds, ""));
        }
        return lines;
    }
    // The content's nodes: those between the stepper's last label and the footer's buttons.
    std::vector<std::string> content_nodes() {
        std::vector<std::string> all = nodes();
        const auto from = std::ranges::find(all, "static text \"Done\"");
        return {from == all.end() ? all.begin() : from + 1, all.end()};
    }
    // Whether the icon `name` is drawn inside the element `id`.
    bool icon_in(const ui::ElementId& id, std::string_view name) {
        // An element that isn't in the frame, or an icon name the registry doesn't know, gives
        // false rather than an error. An expectation that an icon is absent would therefore also
        // pass on a misspelt name.
        const auto bounds = window().element_bounds(id);
        const auto svg = vemo_ui::components::icon::lookup_icon_svg(*app, name);
        if (!bounds || !svg) {
            return false;
        }
        // Looks at the scene drawn last, so a state change has to be drawn before this is asked. A
        // sprite counts when it was made from the same SVG as the registry's icon and its centre
        // lies within the element, which keeps the same icon elsewhere in the window from
        // matching.
        return std::ranges::any_of(
            native().last_scene().monochrome_sprites(), [&](const ui::MonochromeSprite& s) {
                const auto* key = std::get_if<ui::SvgSpriteKey>(&s.key);
                return key != nullptr && key->svg == svg && bounds->contains(s.bounds.center());
            });
    }
    // Writes the entry that open() later finds as the existing installation. The id has to stay
    // "notes", the one the first test deletes by. The ASSERT ends only this helper, not the test
    // that called it.
    void register_installed(std::string version, bool per_machine = false,
                            fs::path folder = fs::path("C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes")) {
        bundle::UninstallEntry entry;
        entry.id = "notes";
        entry.name = "Notes";
        entry.version = std::move(version);
        entry.install_location = std::move(folder);
        entry.per_machine = per_machine;
        ASSERT_TRUE(system->write_uninstall_entry(entry));
    }
    // Whether the check box or radio button named `name` reads as checked.
    bool checked(std::string_view name) {
        for (const std::string& line : nodes()) {
            // The name is searched with its quotes, so a name that is merely part of a longer one
            // doesn't match. The first matching line decides.
            if (line.find(dump_quoted(name)) != std::string::npos) {
                // The leading space is what tells the two states apart: "unchecked" contains
                // "checked", but never directly after a space.
                return line.find(" checked") != std::string::npos;
            }
        }
        ADD_FAILURE() << "no node named " << name;
        return false;
    }
    // Reaches controls by the name they read out, such as the two radio buttons, where click()
    // goes by element id. It clicks the centre of the node's bounds and draws, so the caller sees
    // the new state at once. The return straight after draw() also ends the walk over a tree that
    // the new frame may replace.
    void click_node(std::string_view name) {
        for (const ui::AccessibilityNode& node : window().accessibility_tree().nodes()) {
            if (node.properties.name == name) {
                native().click(node.bounds.center());
                draw();
                return;
            }
        }
        ADD_FAILURE() << "no node named " << name;
    }
    // The folders the screen should propose for each scope, taken from the same fake system it
    // runs on. The tests compare the options with these instead of spelling out paths.
    fs::path user_folder() { return *system->programs_dir(bundle::Scope::PerUser) / "Notes"; }
    fs::path machine_folder() { return *system->programs_dir(bundle::Scope::PerMachine) / "Notes"; }
};

TEST_F(ReadyTest, TheRegisteredVersionDecidesBetweenInstallUpdateAndReinstall) {
    struct Case {
        std::optional<std::string> registered;
        const char* heading;
        const char* button;
        const char* icon;
        std::optional<std::string> fact;
    };
    // The setup carries version 1.2.0. Any other registered version is an update, a newer one too:
    // 1.3.0 gives "Update" with "1.3.0 → 1.2.0". Only an equal version is a reinstall, and its
    // fact row names one version instead of two.
    const Case cases[] = {
        {std::nullopt, "Install Notes", "Install", "i-lucide-download", std::nullopt},
        {"1.3.0", "Update Notes", "Update", "i-lucide-circle-arrow-up", "1.3.0 → 1.2.0"},
        {"1.1.0", "Update Notes", "Update", "i-lucide-circle-arrow-up", "1.1.0 → 1.2.0"},
        {"1.2.0", "Reinstall Notes", "Reinstall", "i-lucide-rotate-cw", "1.2.0 is already installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + std::string(" over ") + c.registered.value_or("nothing"));
        if (c.registered) {
            // Has to come before open(), which is when the form is chosen. The folder is the
            // helper's default, the same path that is looked for in the text below.
            register_installed(*c.registered);
        }
        open(install_mode());
        EXPECT_TRUE(has_text(c.heading));
        EXPECT_TRUE(has_text(c.button));
        EXPECT_TRUE(icon_in("install", c.icon));
        // One flag stands for all four controls: over an existing installation the scope, the
        // shortcuts and the folder are settled already.
        const bool fresh = !c.registered;
        // The manifest asks everything; only a fresh install lets the user choose.
        EXPECT_EQ(shows("scope"), fresh);
        EXPECT_EQ(shows("start-menu"), fresh);
        EXPECT_EQ(shows("desktop"), fresh);
        EXPECT_EQ(shows("change-folder"), fresh);
        if (c.fact) {
            EXPECT_TRUE(has_text(*c.fact));
            EXPECT_TRUE(has_text("Your library and settings stay as they are"));
            EXPECT_TRUE(has_text("C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes"))
                << "the registered folder, as written\n"
                << dump();
        }
        // The window goes before the next case registers its own version. The entry is then
        // deleted with its result ignored, because the first case never wrote one.
        window().close();
        draw();
        (void)system->delete_uninstall_entry("notes", bundle::Scope::PerUser);
    }
}

TEST_F(ReadyTest, TheManifestsChoicesDecideWhatIsAsked) {
    struct Case {
        Choice all_users;
        Choice start_menu;
        Choice desktop;
        bool scope;                       // the radio group
        std::optional<std::string> fact;  // the scope's fact row
        bool start_menu_box;
        bool desktop_box;
    };
    // Yes and No both hide a shortcut's box, and only Ask shows it. For the scope, Ask gives the
    // radio group and no fact row, while a fixed answer gives the fact row in its place.
    const Case cases[] = {
        {Choice::Ask, Choice::Yes, Choice::Yes, true, std::nullopt, false, false},
        {Choice::Ask, Choice::Ask, Choice::Ask, true, std::nullopt, true, true},
        {Choice::No, Choice::Ask, Choice::No, false, "Just for you", true, false},
        {Choice::Yes, Choice::No, Choice::Ask, false, "For everyone on this PC", false, true},
        {Choice::Yes, Choice::Yes, Choice::No, false, "For everyone on this PC", false, false},
    };
    for (const Case& c : cases) {
        bundle::Manifest manifest = notes_manifest();
        manifest.all_users = c.all_users;
        manifest.shortcuts = {c.start_menu, c.desktop};
        // Names a failing case by the numeric values of its three choices, in the order all users,
        // Start menu, desktop.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.all_users) << static_cast<int>(c.start_menu)
                                          << static_cast<int>(c.desktop));
        open(install_mode(manifest));
        EXPECT_EQ(shows("scope"), c.scope);
        // An empty optional equals no string, so the Ask cases expect neither of the two scope
        // rows.
        EXPECT_EQ(shows("fact-i-lucide-user-round-check"), c.fact == "Just for you");
        EXPECT_EQ(shows("fact-i-lucide-users-round"), c.fact == "For everyone on this PC");
        if (c.fact == "Just for you") {
            EXPECT_TRUE(has_text("No administrator needed"));
        }
        if (c.fact == "For everyone on this PC") {
            EXPECT_TRUE(has_text("Windows asks for an administrator"));
            // With the scope fixed to everyone, the machine folder must be in the options from the
            // start, without a click on a radio button.
            EXPECT_EQ(setup().options->folder, machine_folder());
        }
        EXPECT_EQ(shows("start-menu"), c.start_menu_box);
        EXPECT_EQ(shows("desktop"), c.desktop_box);
        EXPECT_TRUE(shows("fact-i-lucide-folder"));
        // A checkbox alone takes the whole row.
        for (const char* id : {"start-menu", "desktop"}) {
            // The inequality is true when exactly one of the boxes is asked for, and shows() picks
            // that one. In the third case this is "start-menu": two boxes side by side would get
            // at most half the content's width each, so more than half proves that it isn't left
            // in a column.
            if (shows(id) && c.start_menu_box != c.desktop_box) {
                EXPECT_GT(window().element_bounds(id)->size.width, view::kContentWidth / 2) << id;
            }
        }
        window().close();
        draw();
    }
}

TEST_F(ReadyTest, ChoosingEveryoneAsAUserWhoIsNoAdministratorShowsTheShield) {
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "an administrator" : "a user");
        system->admin = admin;
        open(install_mode());
        // The scope starts as the current user's, which needs no elevation, so the icon is the
        // same for both kinds of user until the scope changes.
        EXPECT_TRUE(icon_in("install", "i-lucide-download"));
        EXPECT_EQ(setup().options->folder, user_folder());
        click_node("Everyone on this PC");
        EXPECT_TRUE(setup().options->per_machine);
        EXPECT_EQ(setup().options->folder, machine_folder());
        EXPECT_TRUE(has_text(bundle::path_to_utf8(machine_folder())));
        // The shield takes both conditions: installing for everyone, and a user who isn't an
        // administrator already. Going back to "Just for you" below must take it away again and
        // restore the user's folder.
        EXPECT_TRUE(icon_in("install", admin ? "i-lucide-download" : "i-lucide-shield"));
        EXPECT_TRUE(checked("Everyone on this PC"));
        EXPECT_FALSE(checked("Just for you"));
        click_node("Just for you");
        EXPECT_TRUE(icon_in("install", "i-lucide-download"));
        EXPECT_EQ(setup().options->folder, user_folder());
        window().close();
        draw();
    }
}

TEST_F(ReadyTest, APickedFolderStaysWhenTheScopeChanges) {
    open(install_mode());
    // The answer is set before the click that opens the prompt. The outer optional separates a
    // choice from a cancel: a filled one holds the picked paths, an empty one, used further down,
    // means the user backed out.
    platform->set_path_prompt_answer(
        std::optional<std::vector<fs::path>>(std::vector<fs::path>{scratch.path() / "Apps"}));
    click("change-folder");
    // An ASSERT, since the lines after it index the first prompt.
    ASSERT_EQ(platform->path_prompts().size(), 1u);
    EXPECT_EQ(platform->path_prompts()[0].prompt, "Install here");
    EXPECT_TRUE(platform->path_prompts()[0].directories);
    EXPECT_FALSE(platform->path_prompts()[0].files);
    EXPECT_FALSE(platform->path_prompts()[0].multiple);
    draw();
    // The picked folder is the parent: choosing "Apps" installs to "Apps/Notes", so the app's
    // files don't land loose among others.
    const fs::path picked = scratch.path() / "Apps" / "Notes";
    EXPECT_EQ(setup().options->folder, picked);
    EXPECT_TRUE(setup().folder_picked);
    EXPECT_TRUE(has_text(bundle::path_to_utf8(picked)));
    // Without a pick this click would move the folder to the machine's programs folder, as the
    // test before shows. With folder_picked set only the scope changes.
    click_node("Everyone on this PC");
    EXPECT_TRUE(setup().options->per_machine);
    EXPECT_EQ(setup().options->folder, picked);

    // A cancelled picker changes nothing.
    platform->set_path_prompt_answer(std::optional<std::vector<fs::path>>());
    click("change-folder");
    draw();
    EXPECT_EQ(setup().options->folder, picked);
}

TEST_F(ReadyTest, TheShortcutBoxesChangeTheOptionsAndRedrawAtOnce) {
    open(install_mode());
    EXPECT_TRUE(checked("Add to the Start menu"));
    EXPECT_FALSE(checked("Add a desktop shortcut"));
    // No draw() stands between the click and checked(), so the new state has to be readable as
    // soon as click() returns. The desktop box is then clicked twice to cover both directions,
    // from its unchecked start.
    click("start-menu");
    EXPECT_FALSE(setup().options->start_menu);
    EXPECT_FALSE(checked("Add to the Start menu"));
    click("desktop");
    EXPECT_TRUE(setup().options->desktop);
    EXPECT_TRUE(checked("Add a desktop shortcut"));
    click("desktop");
    EXPECT_FALSE(setup().options->desktop);
    EXPECT_FALSE(checked("Add a desktop shortcut"));
}

TEST_F(ReadyTest, TheUninstallAsksAboutDataOnlyWhenTheAppKeepsSome) {
    const fs::path folder = scratch.path() / "Notes";
    for (const bool with_data : {false, true}) {
        SCOPED_TRACE(with_data ? "with data" : "without data");
        bundle::Manifest manifest = notes_manifest();
        if (with_data) {
            // One data path in the manifest is enough to bring up the question. The other pass
            // leaves the manifest as the fixture makes it and expects no box.
            manifest.data = {"roaming/Kavrel Labs/Notes"};
        }
        open(uninstall_mode(folder, manifest));
        EXPECT_TRUE(has_text("Uninstall Notes?"));
        EXPECT_TRUE(has_text("Notes and its shortcuts will be removed. You can install it again any time."));
        EXPECT_TRUE(has_text("Cancel"));
        EXPECT_TRUE(icon_in("uninstall", "i-lucide-trash-2"));
        EXPECT_EQ(shows("remove-data"), with_data);
        if (with_data) {
            // Searches the raw dump, because the description has to belong to this very node. The
            // text stops before the node's bounds, so layout doesn't matter. It also pins the
            // default: unchecked, the data is kept unless the user asks otherwise.
            EXPECT_NE(
                dump().find("check box \"Also delete my library, settings and downloads\" unchecked "
                            "description=\"Keep them to pick up where you left off after reinstalling.\""),
                std::string::npos)
                << dump();
            click("remove-data");
            EXPECT_TRUE(setup().remove_data);
            EXPECT_TRUE(checked("Also delete my library, settings and downloads"));
        }
        window().close();
        draw();
    }
}

TEST_F(ReadyTest, AnUninstallOfAnInstallationForEveryoneShowsTheShieldToAUser) {
    const fs::path folder = scratch.path() / "Notes";
    // Registered for the whole machine in the very folder being uninstalled. Both have to hold for
    // the shield, and this one entry serves both passes and the check with another folder after
    // them.
    register_installed("1.2.0", true, folder);
    for (const bool admin : {false, true}) {
        system->admin = admin;
        open(uninstall_mode(folder));
        EXPECT_TRUE(icon_in("uninstall", admin ? "i-lucide-trash-2" : "i-lucide-shield"));
        window().close();
        draw();
    }
    // Registered for everyone, but in another folder: nothing to elevate for.
    system->admin = false;
    open(uninstall_mode(scratch.path() / "Other"));
    EXPECT_TRUE(icon_in("uninstall", "i-lucide-trash-2"));
}

TEST_F(ReadyTest, AnUnusableFileShowsItsReasonAsASentence) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The reason gets a capital first letter and a closing full stop where it has no end mark. The
    // first case already ends in a full stop and gets no second one, the second gains one, and the
    // third keeps its "!". Its "é" takes two bytes in UTF-8, so changing only the first byte's
    // case would not do.
    for (const Case& c : {Case{"the setup file is damaged: the checksum does not match. Download it again.",
                               "The setup file is damaged: the checksum does not match. Download it again."},
                          Case{"Kavrel can't read itself: No such file or directory",
                               "Kavrel can't read itself: No such file or directory."},
                          Case{"é is where it stopped!", "É is where it stopped!"}}) {
        SCOPED_TRACE(c.message);
        open(LaunchMode::Unusable{c.message});
        EXPECT_TRUE(has_text("This setup file can't be used"));
        EXPECT_TRUE(has_text(c.shown)) << dump();
        EXPECT_TRUE(has_text("Close"));
        EXPECT_FALSE(shows("install"));
        window().close();
        draw();
    }
}

// The fullest form (a tagline, the scope cards, the folder card and both shortcut boxes) fits
// between the header and the footer with the content's padding kept: nothing scrolls, nothing is
// cut or slides under the footer.
TEST_F(ReadyTest, TheFullestFormFitsAboveTheFooter) {
    open(install_mode());
    const ui::Bounds header = *window().element_bounds("header");
    const ui::Bounds footer = *window().element_bounds("footer");
    EXPECT_EQ(header.origin.y + header.size.height, 130);
    // The content has from 130 + 24 = 154 down to 476 - 24 = 452 to fit in, which leaves 298 px
    // for the heading and all the blocks.
    EXPECT_EQ(footer.origin.y, 540 - 64);
    EXPECT_EQ(window().element_bounds("heading")->origin.y, 130 + 24);
    for (const char* id : {"scope", "fact-i-lucide-folder", "start-menu", "desktop"}) {
        const ui::Bounds bounds = *window().element_bounds(id);
        EXPECT_LE(bounds.origin.y + bounds.size.height, footer.origin.y - 24) << id;
    }
    // Each block keeps its own height: the scope cards and the card around the folder row.
    EXPECT_EQ(window().element_bounds("scope")->size.height, 94);
    EXPECT_EQ(window().element_bounds("start-menu")->size.height, 40);
}

// Every node each form reads out, in order, after the header, and the root provider's regions.
TEST_F(ReadyTest, EachFormReadsOutItsTextsInOrder) {
    struct Case {
        const char* form;
        // A function, so each mode is built just before its own open(). The uninstall one captures
        // by reference and relies on with_data living until the loop ends.
        std::function<LaunchMode()> mode;
        std::vector<std::string> expected;
    };
    bundle::Manifest with_data = notes_manifest();
    // Brings the data check box into the uninstall form, so that its fullest version is the one
    // listed.
    with_data.data = {"local/Notes"};
    // One string a node, as nodes() gives them, with two leading spaces for a child of the radio
    // group. Neighbouring literals without a comma are one string split for length, so a lost
    // comma would merge two nodes.
    const Case cases[] = {
        {"install",
         [] { return install_mode(); },
         {"heading \"Install Notes\"", "static text \"Quick notes that stay out of your way\"",
          "radio group \"Install for\"",
          "  radio button \"Just for you\" checked 1 of 2 description=\"No administrator needed\"",
          "  radio button \"Everyone on this PC\" unchecked 2 of 2 description=\"Windows asks for an "
          "administrator\"",
          "static text \"Installs to\"", "static text " + dump_quoted(bundle::path_to_utf8(user_folder())),
          "button \"Change the folder\"",
          "check box \"Add to the Start menu\" checked description=\"Find Notes by searching for it\"",
          "check box \"Add a desktop shortcut\" unchecked description=\"Open Notes from the desktop\"",
          "button \"Cancel\"", "button \"Install\""}},
        {"uninstall",
         [&] { return uninstall_mode(scratch.path() / "Notes", with_data); },
         {"heading \"Uninstall Notes?\"",
          "static text \"Notes and its shortcuts will be removed. You can install it again any time.\"",
          "check box \"Also delete my library, settings and downloads\" unchecked description=\"Keep them to "
          "pick up "
          "where you left off after reinstalling.\"",
          "button \"Cancel\"", "button \"Uninstall\""}},
        {"unusable",
         [] { return LaunchMode(LaunchMode::Unusable{"the bundle is too large"}); },
         {"heading \"This setup file can't be used\"", "static text \"The bundle is too large.\"",
          "button \"Close\""}},
        {"empty",
         [] { return LaunchMode(LaunchMode::Empty{}); },
         {"heading \"Kavrel installs apps\"",
          "static text \"On its own it has nothing to install. Apps come with their own copy, named after "
          "them.\"",
          "button \"Close\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        open(c.mode());
        std::vector<std::string> seen = nodes();
        // From the heading on: the header's nodes are the frame's business.
        const auto heading =
            std::ranges::find_if(seen, [](const std::string& l) { return l.starts_with("heading"); });
        // Stops here when no heading was drawn, because the range built below starts at this
        // iterator.
        ASSERT_NE(heading, seen.end()) << dump();
        // After the form, what the root provider adds: the two live regions, then the toast
        // region, empty and so 0 px high.
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.end(), {"status live=polite atomic", "status live=assertive atomic",
                                         "region \"Notifications\""});
        // Compares the whole rest of the tree, so an extra, missing or moved node fails as much as
        // a changed text. A new node in a form has to be added to its list above.
        EXPECT_EQ(std::vector<std::string>(heading, seen.end()), expected) << dump();
        const auto regions = window().accessibility_tree().find_all(ui::AccessibilityRole::Region);
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions.front()->bounds.size.height, 0);
        for (const char* live : {"vemo-live-polite", "vemo-live-assertive"}) {
            EXPECT_EQ(window().all_element_bounds(ui::ElementId(live)).size(), 1u) << live;
        }
        window().close();
        draw();
    }
}

// Tab walks the fullest form top to bottom, left to right; Enter on the main button starts it.
TEST_F(ReadyTest, TheKeyboardWalksTheControlsInTheirVisualOrder) {
    open(install_mode());
    // Reads focus from the accessibility tree and returns a bracketed placeholder where there is
    // no focus or no name, so a failure prints something readable.
    auto focused_name = [&]() -> std::string {
        for (const ui::AccessibilityNode& node : window().accessibility_tree().nodes()) {
            if (node.focused) {
                return node.properties.name.value_or("(unnamed)");
            }
        }
        return "(nothing)";
    };
    auto shadows = [&] { return native().last_scene().shadows().size(); };
    // A click focuses without a ring.
    const std::size_t at_rest = shadows();
    click("desktop");
    EXPECT_EQ(focused_name(), "Add a desktop shortcut");
    EXPECT_EQ(shadows(), at_rest) << "no focus ring after a click";
    // The second click unchecks the box again, so the walk starts from the form's own defaults.
    click("desktop");

    // Without this the first Tab would go on from the desktop box instead of starting at the top
    // of the form.
    window().blur();
    draw();
    std::vector<std::string> order;
    // Six presses for seven controls: the radio group is a single stop, on its checked button, so
    // "Everyone on this PC" isn't in the list.
    for (int i = 0; i < 6; ++i) {
        native().keystrokes("tab");
        draw();
        order.push_back(focused_name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Just for you", "Change the folder", "Add to the Start menu",
                                               "Add a desktop shortcut", "Cancel", "Install"}));
    EXPECT_GT(shadows(), at_rest) << "the focus ring shows after a key";
    // The sixth Tab left the focus on "Install", so Enter presses it. Only leaving Ready is
    // checked, since the job may already have moved past Working.
    native().keystrokes("enter");
    draw();
    EXPECT_NE(setup().screen, Screen::Ready) << "the install started (and may have ended)";
}

}  // namespace
}  // namespace kavrel::setup::testing
