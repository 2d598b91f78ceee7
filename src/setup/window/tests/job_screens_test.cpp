// The screens that follow a job: the percentage and the step label, the install's step rows and
// their pulse, what Done says after an install, an update and an uninstall, what "Open" does, and
// a failed install tried again for real.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"
#include "src/setup/window/job_screens.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace kavrel::setup::testing {
namespace {

// Most tests write the state directly and then read what was painted, from the last scene and the
// accessibility tree, so that a single moment of a job can be held still. Only the tests that
// click "uninstall", "install" or "retry" run a real job, and those wait for it with wait_for_job.
class JobScreensTest : public SetupWindowTest {
  protected:
    std::shared_ptr<const vemo_ui::theme::Theme> theme() { return vemo_ui::theme::theme(*app); }
    const ui::Scene& scene() { return native().last_scene(); }
    // The icon sprite `name` drawn inside the element `id`, if any.
    const ui::MonochromeSprite* icon_in(const ui::ElementId& id, std::string_view name) {
        // A sprite carries no icon name, so the name is turned into its SVG and compared with each
        // sprite's key. The centre test then ties the sprite to the element. The result points
        // into the last scene, so it has to be used before the next draw.
        const auto bounds = window().element_bounds(id);
        const auto svg = vemo_ui::components::icon::lookup_icon_svg(*app, name);
        if (!bounds || !svg) {
            return nullptr;
        }
        for (const ui::MonochromeSprite& s : scene().monochrome_sprites()) {
            const auto* key = std::get_if<ui::SvgSpriteKey>(&s.key);
            if (key != nullptr && key->svg == svg && bounds->contains(s.bounds.center())) {
                return &s;
            }
        }
        return nullptr;
    }
    // The pulse fades the icon's layer and leaves the sprite's own colour as it is, so opacity and
    // colour can be checked separately.
    float layer_opacity(const ui::MonochromeSprite& sprite) {
        return scene().layers().at(sprite.layer).world_opacity;
    }
    // The colour of the first glyph drawn inside the node named `name`, within the element `within`.
    std::optional<ui::Hsla> text_color(std::string_view name, const ui::ElementId& within = "content") {
        // The accessibility tree supplies the text's position and the scene its colour, as glyph
        // sprites don't know which words they belong to. With no such text, or no glyph in it, the
        // result is empty and a comparison with a colour simply fails.
        const auto area = window().element_bounds(within);
        for (const ui::AccessibilityNode& node : window().accessibility_tree().nodes()) {
            if (node.properties.name != name || !area || !area->contains(node.bounds.center())) {
                continue;
            }
            for (const ui::MonochromeSprite& s : scene().monochrome_sprites()) {
                if (std::holds_alternative<ui::GlyphSpriteKey>(s.key) &&
                    node.bounds.contains(s.bounds.center())) {
                    return s.color;
                }
            }
        }
        return std::nullopt;
    }
    // The bar's fill as a share of its track: the primary quad inside "progress".
    float bar_fill() {
        // Needs "progress" on screen, as the bounds are used unchecked. The widest matching quad
        // counts. With no fill drawn at all the answer is 0, which is also what a job at its very
        // start gives.
        const ui::Bounds bar = *window().element_bounds("progress");
        float widest = 0;
        for (const ui::Quad& quad : scene().quads()) {
            if (quad.background == theme()->primary() && bar.contains(quad.bounds.center())) {
                widest = std::max(widest, quad.bounds.size.width);
            }
        }
        return widest / bar.size.width;
    }
    // Goes through on_progress, as a message from a job does, instead of writing the fields. The
    // clock stays where it is, so the frame drawn here shows the very start of the bar's movement.
    void progress(float fraction, std::uint8_t step) {
        (void)handle.root_view(*app).value().update(*app, [&](SetupState& s, ui::Context<SetupState>& cx) {
            s.on_progress(Progress{fraction, step}, cx);
        });
        draw();
    }
    void working(std::uint8_t step = 0, float fraction = 0) {
        change([&](SetupState& s) {
            s.screen = Screen::Working;
            s.step = step;
            s.progress = fraction;
        });
        // Long enough for the entrance and the bar's easing to end, so that tests measure resting
        // positions. AProgressMessageEasesTheBar sees the bar arrive after the same 300 ms.
        platform->advance_clock(std::chrono::milliseconds(300));
        draw();
    }
    // Jumps to Done without a job. It needs an install's window, since an uninstall has no options
    // to write to. The program path is only named here; nothing is written to disk.
    void finish_install(bool start_menu, bool desktop) {
        change([&](SetupState& s) {
            s.options->start_menu = start_menu;
            s.options->desktop = desktop;
            s.screen = Screen::Done;
            s.progress = 1;
            s.installed_exe = scratch.path() / "Notes" / "Notes.exe";
        });
        platform->advance_clock(std::chrono::milliseconds(300));
        draw();
    }
    // Call it before open: an install looks for the registered entry when its window is made. A
    // failed ASSERT here leaves only this helper, and the test goes on.
    void register_installed(std::string version) {
        bundle::UninstallEntry entry;
        entry.id = "notes";
        entry.name = "Notes";
        entry.version = std::move(version);
        entry.install_location = scratch.path() / "Notes";
        ASSERT_TRUE(system->write_uninstall_entry(entry));
    }
    void wait_for_job() {
        // The limit keeps a stuck job from hanging the whole run. The draw afterwards brings the
        // screen up to the state the job left.
        ASSERT_TRUE(wait_for_running_jobs(std::chrono::seconds(60)));
        draw();
    }
};

TEST(JobScreenTexts, ThePercentageRoundsHalvesAwayFromZero) {
    struct Case {
        float progress;
        const char* text;
    };
    // 0.125 is exact in binary, so 12.5 is a true half: rounding halves to even would give 12%.
    // The last case rounds to zero from below, and its label must not come out as "-0%".
    for (const Case& c : {Case{0.125f, "13%"}, Case{0.994f, "99%"}, Case{0.995f, "100%"}, Case{0, "0%"},
                          Case{0.42f, "42%"}, Case{1, "100%"}, Case{-0.001f, "0%"}}) {
        SCOPED_TRACE(c.progress);
        const float p = view::shown_percentage(c.progress);
        EXPECT_EQ(p, std::round(p)) << "a whole number";
        EXPECT_EQ(view::percentage_label(p), c.text);
    }
}

TEST(JobScreenTexts, EachStepHasItsLabelAndNoneIsTheUninstallsRemoval) {
    EXPECT_STREQ(view::step_label(0), "Getting ready");
    EXPECT_STREQ(view::step_label(1), "Copying files");
    EXPECT_STREQ(view::step_label(2), "Adding shortcuts");
    EXPECT_STREQ(view::step_label(3), "Finishing up");
    // A message without a step gets the removal's label, which is why an install's messages must
    // carry a step from 0 to 3.
    EXPECT_STREQ(view::step_label(kNoStep), "Removing files");
}

TEST_F(JobScreensTest, WorkingShowsTheHeadingTheBarAndThePercentage) {
    open(install_mode());
    working(1, 0.125f);
    EXPECT_TRUE(has_text("Installing Notes\u2026"));
    EXPECT_TRUE(has_text("This only takes a moment."));
    EXPECT_TRUE(has_text("Copying files"));
    EXPECT_TRUE(has_text("13%"));
    const ui::AccessibilityNode* bar =
        window().accessibility_tree().find(ui::AccessibilityRole::ProgressIndicator);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->properties.max_value, 100.0);
    // Assistive tools get the same rounded number as the label, 13 of 100, not the 12.5 behind it.
    EXPECT_EQ(bar->properties.value, 13.0);
    // The step label at the left end under the bar, the percentage at the right.
    const ui::Bounds track = *window().element_bounds("progress");
    // Finds the first node of that name. An unknown name gives empty bounds, so a missing label
    // shows up as a wrong position instead of a crash.
    const auto node = [&](std::string_view name) {
        for (const ui::AccessibilityNode& n : window().accessibility_tree().nodes()) {
            if (n.properties.name == name) {
                return n.bounds;
            }
        }
        return ui::Bounds{};
    };
    EXPECT_EQ(node("Copying files").origin.x, track.origin.x);
    // The right edges are sums of floats, so they are compared with a small tolerance, while the
    // left edges above must match exactly.
    EXPECT_FLOAT_EQ(node("13%").origin.x + node("13%").size.width, track.origin.x + track.size.width);
    EXPECT_EQ(text_color("13%"), theme()->text_soft());
    // The footer keeps its place even with no buttons in it, so the content doesn't change its
    // height when they appear on Done or Failed.
    EXPECT_TRUE(window().element_bounds("footer").has_value());
    EXPECT_FALSE(shows("close")) << "no button while the job works";
    EXPECT_FALSE(shows("retry"));
    for (const std::uint8_t step : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
        progress(0.5f, step);
        EXPECT_FALSE(has_text("Removing files")) << "an install's messages always carry a step";
    }
}

TEST_F(JobScreensTest, TheStepRowsFollowTheStepAndOnlyTheCurrentOnePulses) {
    open(install_mode());
    const auto t = theme();
    struct Row {
        const char* icon;
        ui::Hsla icon_color;
        ui::Hsla label_color;
    };
    // The three looks a row can have. Each has its own icon, so finding the expected icon inside
    // the row already tells its state, before the colours are compared.
    const Row done{"i-lucide-circle-check", t->success(), t->text_medium()};
    const Row current{"i-lucide-loader-circle", t->primary(), t->text_strong()};
    const Row pending{"i-lucide-circle", t->text_faint(), t->text_faint()};
    const std::array<const char*, 4> labels = {"Getting ready", "Copying files", "Adding shortcuts",
                                               "Finishing up"};
    for (const std::uint8_t step : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}, kNoStep}) {
        SCOPED_TRACE(static_cast<int>(step));
        // The same window is moved from step to step, so rows also have to change their look and
        // not just start with the right one.
        working(step, 0.9f);
        // Without a step the first row is the current one. With step 1, row 0 is done, row 1 is
        // current and rows 2 and 3 are pending; with kNoStep, row 0 is current and the other three
        // are pending.
        const std::size_t c = step < 4 ? step : 0;
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(labels[i]);
            const Row& row = i < c ? done : i == c ? current : pending;
            const ui::ElementId id = ui::ElementId::named_integer("step", static_cast<std::int64_t>(i));
            const ui::MonochromeSprite* icon = icon_in(id, row.icon);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->color, row.icon_color);
            EXPECT_EQ(icon->bounds.size.width, 16);
            EXPECT_EQ(text_color(labels[i], id), row.label_color);
            // This relies on the frame falling somewhere off the pulse's peak, where the current
            // icon would be at full opacity like the others.
            EXPECT_EQ(layer_opacity(*icon) < 1, i == c) << "only the current icon is dimmed by the pulse";
        }
    }
}

TEST_F(JobScreensTest, ThePulseRunsASecondOfFramesWithoutRenderingTheView) {
    open(install_mode());
    working(1, 0.3f);
    const ui::ElementId id = ui::ElementId::named_integer("step", 1);
    // The address of the rendered tree tells whether the view was rendered again: the pulse must
    // only repaint, so it has to stay the same through all the frames below.
    const ui::Element* tree = window().rendered().get();
    const std::uint64_t frames = window().frames_drawn();
    std::vector<float> seen;
    // 1000 / 50 gives 20 rounds with one frame each, which is the 20 added to the frame count
    // below.
    for (int ms = 0; ms < 1000; ms += 50) {
        platform->advance_clock(std::chrono::milliseconds(50));
        draw();
        const ui::MonochromeSprite* icon = icon_in(id, "i-lucide-loader-circle");
        ASSERT_NE(icon, nullptr);
        seen.push_back(layer_opacity(*icon));
    }
    EXPECT_EQ(window().rendered().get(), tree) << "no frame rendered the view again";
    EXPECT_EQ(window().frames_drawn(), frames + 20);
    const auto [low, high] = std::ranges::minmax(seen);
    EXPECT_NEAR(high, 1.0f, 0.01f);
    // The opacity swings between 1 and about 0.4. Samples 50 ms apart can miss the exact low
    // point, so it gets more room than the high one.
    EXPECT_NEAR(low, 0.4f, 0.05f);
    EXPECT_TRUE(window().animation_frame_requested()) << "it goes on";
}

TEST_F(JobScreensTest, WithReducedMotionTheCurrentStepStandsStillAtFullBrightness) {
    // Set before the window opens, so that the view never gets to start the pulse.
    platform->set_prefers_reduced_motion(true);
    open(install_mode());
    working(2, 0.6f);
    const ui::MonochromeSprite* icon =
        icon_in(ui::ElementId::named_integer("step", 2), "i-lucide-loader-circle");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(layer_opacity(*icon), 1.0f);
    // With nothing moving, the window must not keep asking for frames while the job works.
    EXPECT_FALSE(window().animation_frame_requested());
}

TEST_F(JobScreensTest, AProgressMessageEasesTheBarAndDoesNotReplayTheEntrance) {
    open(install_mode());
    working(1, 0.2f);
    EXPECT_NEAR(bar_fill(), 0.2f, 0.01f);
    progress(0.6f, 1);
    EXPECT_TRUE(has_text("60%")) << "the text at once";
    // No time has passed since the message, so the text already reads 60% while the fill is still
    // at its old 0.2.
    EXPECT_NEAR(bar_fill(), 0.2f, 0.01f) << "the bar starts from where it was";
    platform->advance_clock(std::chrono::milliseconds(100));
    draw();
    // 100 ms in, the fill must be clearly past 0.2 and not yet at 0.6: it neither waits nor jumps.
    // The 200 ms that follow bring it to its end.
    EXPECT_GT(bar_fill(), 0.3f);
    EXPECT_LT(bar_fill(), 0.6f);
    platform->advance_clock(std::chrono::milliseconds(200));
    draw();
    EXPECT_NEAR(bar_fill(), 0.6f, 0.01f);
    // The heading is in place and opaque: the entrance did not play again.
    const ui::Bounds title = *window().element_bounds("heading");
    // 24 is the area's padding at the top. Nothing stands above the heading on this screen, so it
    // rests at 154; a replayed entrance would still have it on the move.
    EXPECT_EQ(title.origin.y, 130 + 24);
}

TEST_F(JobScreensTest, AnUninstallSaysGettingReadyUntilItsFirstMessageAndHasNoStepRows) {
    open(uninstall_mode(scratch.path() / "Notes"));
    // Step 0 is the state before any message. An uninstall's own messages carry kNoStep, and that
    // alone turns the label from "Getting ready" to "Removing files".
    working(0, 0);
    EXPECT_TRUE(has_text("Uninstalling Notes\u2026"));
    EXPECT_TRUE(has_text("Getting ready"));
    EXPECT_FALSE(shows(ui::ElementId::named_integer("step", 0)));
    progress(0.5f, kNoStep);
    EXPECT_TRUE(has_text("Removing files"));
    EXPECT_FALSE(has_text("Getting ready"));
    EXPECT_TRUE(has_text("50%"));
    EXPECT_FALSE(shows(ui::ElementId::named_integer("step", 0)));
}

TEST_F(JobScreensTest, AReinstallOfTheSameVersionIsCalledAnUpdate) {
    // Being registered is what makes it an update; the version doesn't have to differ. The entry
    // must be there before the window opens.
    register_installed("1.2.0");
    open(install_mode());
    working(0, 0);
    EXPECT_TRUE(has_text("Updating Notes\u2026"));
    // Done must keep to the same wording as Working: the job's end doesn't turn the update back
    // into an install.
    finish_install(true, false);
    EXPECT_TRUE(has_text("Notes is ready"));
    EXPECT_TRUE(has_text("Updated and ready to go."));
}

TEST_F(JobScreensTest, DoneAfterAnInstallListsWhatTheOptionsAdded) {
    struct Case {
        bool start_menu;
        bool desktop;
    };
    // Comparing has_text with the option itself checks both ways: the row is there when the option
    // is on and missing when it is off. The row about updates doesn't depend on either option.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.start_menu) + std::to_string(c.desktop));
        open(install_mode());
        working(3, 0.95f);
        finish_install(c.start_menu, c.desktop);
        EXPECT_TRUE(has_text("Notes is ready"));
        EXPECT_TRUE(has_text("Installed and ready to go."));
        EXPECT_EQ(has_text("In the Start menu"), c.start_menu);
        EXPECT_EQ(has_text("Search for Notes any time"), c.start_menu);
        EXPECT_EQ(has_text("On the desktop"), c.desktop);
        EXPECT_EQ(has_text("A shortcut is waiting there"), c.desktop);
        EXPECT_TRUE(has_text("Keeps itself up to date"));
        EXPECT_TRUE(has_text("New versions arrive quietly, with no setup"));
        const ui::MonochromeSprite* check = icon_in("content", "i-lucide-check");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->color, theme()->success());
        EXPECT_TRUE(shows("close"));
        ASSERT_TRUE(shows("open"));
        EXPECT_TRUE(has_text("Open Notes"));
        // The arrow after the label.
        const ui::MonochromeSprite* arrow = icon_in("open", "i-lucide-arrow-right");
        ASSERT_NE(arrow, nullptr);
        // The arrow's centre has to lie in the right half of the button, which puts it behind the
        // label.
        EXPECT_GT(arrow->bounds.center().x, window().element_bounds("open")->center().x);
        // Each round opens its own window, so this one has to go first.
        window().close();
        draw();
    }
}

// The tallest screen fits its area whole: nothing to scroll, and the card ends above the footer.
TEST_F(JobScreensTest, DoneWithBothRowsIsTheTallestScreenAndFitsAboveTheFooter) {
    open(install_mode());
    working(3, 0.95f);
    finish_install(true, true);
    const ui::Bounds content = *window().element_bounds("content");
    // The card's last row, used to find where the card ends.
    const ui::Bounds card_row = *window().element_bounds("fact-i-lucide-sparkles");
    const ui::Bounds footer = *window().element_bounds("footer");
    EXPECT_EQ(content.size.height, 346);
    EXPECT_EQ(content.origin.y + content.size.height, footer.origin.y);
    // The icon 44, the heading 52, the card of three rows 184, two gaps of 12, 24 above and 16
    // below: 344 in the area's 346.
    EXPECT_EQ(window().element_bounds("heading")->origin.y, 130 + 24 + 44 + 12);
    // The card's own border under the row, then the area's padding: all above the footer.
    EXPECT_LE(card_row.origin.y + card_row.size.height + 1 + 16, footer.origin.y);
}

TEST_F(JobScreensTest, TheUninstallsDoneSaysWhetherTheDataWentToo) {
    bundle::Manifest manifest = notes_manifest();
    // The manifest names some data, so the choice to remove it has something to apply to.
    manifest.data = {"local/Notes"};
    for (const bool remove_data : {true, false}) {
        open(uninstall_mode(scratch.path() / "Notes", manifest));
        // Only the state is set: no job runs and nothing is deleted, as just the wording for each
        // choice is checked.
        change([&](SetupState& s) {
            s.remove_data = remove_data;
            s.screen = Screen::Done;
        });
        platform->advance_clock(std::chrono::milliseconds(300));
        draw();
        EXPECT_TRUE(has_text("Notes has been removed"));
        EXPECT_EQ(has_text("Its library, settings and downloads are gone too."), remove_data);
        EXPECT_EQ(has_text("Your library and settings are kept, for next time."), !remove_data);
        EXPECT_TRUE(shows("close"));
        EXPECT_FALSE(shows("open"));
        click("close");
        // The window is looked up by its id, since it can't be asked anything itself once it is
        // closed. The click also clears the way for the next round.
        EXPECT_EQ(app->find_window(handle.window_id()), nullptr);
    }
}

// A file the uninstall can't delete: the Failed screen names it, and it stays listed with the
// uninstaller for the next try.
TEST_F(JobScreensTest, AnUninstallThatLeavesAFileFailsNamingIt) {
    // A small installation made by hand: two listed files, the uninstaller, which isn't on the
    // list, and the list itself in .kavrel/files with one path per line.
    const fs::path folder = scratch.path() / "Notes";
    fs::create_directories(folder / ".kavrel");
    std::ofstream(folder / "Notes.exe") << "program";
    std::ofstream(folder / "notes.db") << "held";
    std::ofstream(folder / "Uninstall.exe") << "uninstaller";
    // Binary mode keeps the line break a single character on Windows too, so the list can be
    // compared byte for byte at the end.
    std::ofstream(folder / ".kavrel" / "files", std::ios::binary) << "Notes.exe\nnotes.db";
    const fs::path held = folder / "notes.db";
    // Only the removal of this one file fails; every other call gets no fault and really happens.
    // The hook refers to `held`, so the path is declared first and outlives it, and it stays in
    // place until the job has ended.
    bundle::fsops::ScopedFaultHook hook(
        [&](const bundle::fsops::Call& call) -> std::optional<bundle::fsops::Fault> {
            if (call.operation == bundle::fsops::Operation::RemoveFile && call.path == held) {
                return bundle::fsops::Fault::InUse;
            }
            return std::nullopt;
        });
    open(uninstall_mode(folder));
    click("uninstall");
    wait_for_job();
    platform->advance_clock(std::chrono::milliseconds(300));
    draw();
    ASSERT_EQ(setup().screen, Screen::Failed) << dump();
    const std::string error =
        bundle::path_to_utf8(held) + " is in use. Close the programs using it, then try again.";
    EXPECT_EQ(setup().error, error);
    EXPECT_TRUE(has_text(error));
    EXPECT_TRUE(fs::is_regular_file(folder / "Uninstall.exe"));
    // One file in use doesn't save the others: the program is gone although the uninstall as a
    // whole failed.
    EXPECT_FALSE(fs::exists(folder / "Notes.exe"));
    std::ifstream list(folder / ".kavrel" / "files", std::ios::binary);
    // The list went from two entries to the one still on disk, so the next try has only that file
    // left to remove.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), "notes.db");
}

TEST_F(JobScreensTest, OpenClosesTheWindowAlsoWithoutAProgramPath) {
    for (const bool with_path : {true, false}) {
        SCOPED_TRACE(with_path);
        open(install_mode());
        finish_install(false, false);
        // The second round takes the path away, so there is no program to start. The button must
        // close the window all the same.
        if (!with_path) {
            change([](SetupState& s) { s.installed_exe.reset(); });
        }
        click("open");
        EXPECT_EQ(app->find_window(handle.window_id()), nullptr) << "the window closes";
    }
}

// A plain file where the folder goes fails the install; once it is gone, "Try again" installs.
TEST_F(JobScreensTest, AFailedInstallTriedAgainEndsDoneWithoutTheAlert) {
    const fs::path folder = scratch.path() / "Notes";
    // A file of the folder's name keeps the folder from being created, which is a real failure and
    // needs no fault hook.
    std::ofstream(folder) << "in the way";
    open(install_mode());
    // The install would otherwise go to the default programs folder, where nothing is in its way.
    change([&](SetupState& s) { s.options->folder = folder; });
    click("install");
    wait_for_job();
    platform->advance_clock(std::chrono::milliseconds(300));
    draw();
    ASSERT_EQ(setup().screen, Screen::Failed) << dump();
    EXPECT_TRUE(has_text("Something went wrong"));
    // The wording isn't pinned down here. It is enough that there is an error and that the screen
    // shows exactly what the state holds.
    EXPECT_FALSE(setup().error.empty());
    EXPECT_TRUE(has_text(setup().error)) << "the alert's title is the error as it is";
    const ui::AccessibilityNode* alert = window().accessibility_tree().find(ui::AccessibilityRole::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(icon_in("failure", "i-lucide-circle-alert"), nullptr);
    const ui::MonochromeSprite* warning = icon_in("content", "i-lucide-triangle-alert");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->color, theme()->error());
    EXPECT_NE(icon_in("retry", "i-lucide-rotate-cw"), nullptr);
    EXPECT_TRUE(has_text("Try again"));
    EXPECT_TRUE(shows("close"));

    // As if the job had failed late, with the bar well on.
    change([](SetupState& s) {
        s.screen = Screen::Working;
        s.progress = 0.8f;
    });
    platform->advance_clock(std::chrono::milliseconds(300));
    draw();
    // Makes sure the bar really stood at 0.8. Without that, the check for a slide back further
    // down would pass without proving anything.
    ASSERT_NEAR(bar_fill(), 0.8f, 0.01f);
    change([](SetupState& s) { s.screen = Screen::Failed; });

    // The obstacle goes before the press, as the new job may reach the folder at any time after
    // it.
    fs::remove(folder);
    // The first frame after the press, before the new job's pump has run.
    ui::click_element(window(), "retry");
    platform->draw_frames();
    EXPECT_EQ(setup().screen, Screen::Working);
    EXPECT_TRUE(has_text("0%"));
    // Exactly 0, with no tolerance: a bar that eased from its last value would still be near 0.8
    // in this frame, just as a progress message starts from the old fill.
    EXPECT_EQ(bar_fill(), 0.0f) << "no slide back from an earlier job";
    EXPECT_FALSE(shows("failure"));
    wait_for_job();
    platform->advance_clock(std::chrono::milliseconds(300));
    draw();
    EXPECT_EQ(setup().screen, Screen::Done);
    EXPECT_TRUE(has_text("Notes is ready"));
    EXPECT_FALSE(shows("failure"));
    EXPECT_EQ(window().accessibility_tree().find(ui::AccessibilityRole::Alert), nullptr);
    // The second job really ran: the program is on disk where the plain file had been.
    EXPECT_TRUE(fs::is_regular_file(folder / "Notes.exe"));
}

}  // namespace
}  // namespace kavrel::setup::testing
