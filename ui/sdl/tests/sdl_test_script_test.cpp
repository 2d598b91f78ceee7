// The test seam's commands for a program's own window: answers to the folder picker, waits for a
// text, the window's facts, and element ids that name no element or two. The scripts drive a small
// window of their own through SDL (offscreen on Linux, a real window under Wine).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/accessibility/text_dump.hpp"
#include "ui/elements/elements.hpp"
#include "ui/runtime/app.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_test_script.hpp"
#include "ui/sdl/tests/test_script_support.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::set_script_variable;
using testing::utf8;

AccessibilityProperties named(AccessibilityRole role, std::string name) {
    AccessibilityProperties properties;
    properties.role = role;
    properties.name = std::move(name);
    return properties;
}

// A button that asks for a folder and a line that says what came back; and two boxes whose ids
// end alike.
struct Picker {
    std::vector<std::string> answers;  // the folder, or "cancel"
    std::string status = "Nothing chosen";

    AnyElement render(Window&, Context<Picker>& cx);
};

// The parameters are taken by value so that they live in the coroutine's own frame across the
// wait; only `app` is a reference and must outlive the task. The weak handle lets the view go
// while an answer is still pending.
Task<void> await_answer(OneshotReceiver<PathPromptAnswer> pending, WeakEntity<Picker> picker, App& app) {
    auto answer = co_await pending;
    // Both layers are checked: what the receiver gave, and the answer inside it. If either failed,
    // the task ends with `answers` and `status` untouched, so a failure is never recorded as a
    // cancel.
    if (!answer || !*answer) {
        co_return;
    }
    const auto& folders = answer->value();
    // A missing list and an empty one both record "cancel"; otherwise only the first folder
    // counts, since the picker is asked for a single one.
    const std::string chosen = folders && !folders->empty() ? utf8(folders->front()) : "cancel";
    (void)picker.update(app, [&](Picker& p, Context<Picker>& c) {
        p.answers.push_back(chosen);
        p.status = folders ? "Chose " + chosen : "Cancelled";
        // The new status shows only through the name that render() gives the text line, so the
        // view is told once both fields are set.
        c.notify();
    });
}

AnyElement Picker::render(Window&, Context<Picker>& cx) {
    // The outer ids differ while the inner id is the same, so "left" and "right" each name one
    // element and "twin" names two.
    auto twin = [](const char* side) {
        return div().id(ElementId(side)).child(div().id(ElementId("twin")).w(px(20)).h(px(20)));
    };
    return div()
        .size_full()
        .flex_col()
        .gap(px(8))
        .p(px(16))
        .accessibility(named(AccessibilityRole::Group, "Picker"))
        .child(div()
                   .id(ElementId("pick"))
                   .accessibility(named(AccessibilityRole::Button, "Pick"))
                   .w(px(80))
                   .h(px(30))
                   .bg(rgb(0x228be6))
                   .on_click([handle = cx.weak_entity()](const ClickEvent&, Window&, App& app) {
                       const PathPromptOptions options{
                           .files = false, .directories = true, .multiple = false, .prompt = "Pick"};
                       auto pending = app.prompt_for_paths(options);
                       // The receiver moves into the task, and detaching lets the task outlive
                       // this handler, which returns before the picker is answered.
                       app.spawn(await_answer(std::move(pending), handle, app)).detach();
                   }))
        .child(div().w(px(200)).h(px(20)).accessibility(named(AccessibilityRole::StaticText, status)))
        .child(twin("left"))
        .child(twin("right"));
}

// One test may call run() several times: each run gets its own script file, and one that reaches
// the end replaces `failed`, `errors` and `answers` with its own results.
class SdlTestScriptTest : public testing::ScriptTest {
  protected:
    // Runs the picker's window under the script until it closes or the script fails; what the
    // script wrote to standard error lands in `errors`. False when there is no window system.
    bool run(const std::string& script, WindowOptions options = fixed_window()) {
        const fs::path path = dir / ("script-" + std::to_string(++runs) + ".txt");
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the platform is created. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << script;
        set_script_variable(utf8(path));
        SdlPlatformOptions platform_options;
        platform_options.video_driver = UI_TEST_VIDEO_DRIVER;
        platform_options.scale_factor = 1;
        // Without system fonts, the run doesn't depend on what the machine has installed.
        platform_options.text_system = std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
        // The tests provoke failing scripts on purpose and must get control back to examine
        // `failed` and `errors`.
        platform_options.exit_when_test_script_fails = false;
        auto created = SdlPlatform::create(std::move(platform_options));
        if (!created) {
            // This leaves before any result is stored, so the fields still hold those of an
            // earlier run; callers skip the test instead of reading them.
            return false;
        }
        // Ownership moves into the App on the next line, so the raw pointer is taken first. It is
        // valid only while `app` lives, which covers the query after the loop.
        SdlPlatform* platform = created->get();
        App app(std::move(*created));
        bool opened = false;
        // Holding the entity here keeps the picker readable after its window has closed.
        std::optional<Entity<Picker>> view;
        ::testing::internal::CaptureStderr();
        app.run([&](App& a) {
            auto window = a.open_window(options, [](Window&, App& b) { return b.new_entity(Picker()); });
            opened = window.has_value();
            // Without a window no script could close it, so the loop is told to end here.
            if (!opened) {
                a.quit();
                return;
            }
            view = window->root_view(a).value();
        });
        // Ends the capture begun before the loop. GoogleTest allows one capture of standard error
        // at a time, so no path between the two may return early.
        errors = ::testing::internal::GetCapturedStderr();
        failed = platform->test_script_failed();
        answers = view ? view->read(app).answers : std::vector<std::string>{};
        // The handle is dropped while the App it belongs to still exists.
        view.reset();
        // A failed script counts as a run even if no window opened, so the caller reports the
        // failure instead of skipping the test.
        return opened || failed;
    }

    // The window of most runs: client-drawn, of a fixed size.
    static WindowOptions fixed_window() {
        WindowOptions options;
        options.bounds = WindowBounds::centered({320, 200});
        // The quotes in the title make the facts test cover escaping: they come back as \" there.
        options.titlebar = TitlebarOptions{"Seam \"test\"", false};
        options.is_resizable = false;
        options.min_size = Size{300, 180};
        options.decorations = WindowDecorations::Client;
        return options;
    }

    int runs = 0;
    bool failed = false;
    std::string errors;
    std::vector<std::string> answers;
};

TEST(SdlTestScriptParse, ReadsTheProgramWindowsCommands) {
    using Kind = SdlTestScript::Command::Kind;
#ifdef _WIN32
    // The parser demands an absolute path, and what counts as absolute differs by platform.
    const std::string folder = "C:\\Users\\me\\Apps";
#else
    const std::string folder = "/home/me/Apps";
#endif
    // Off Windows the backslash in "\facts.txt" is an ordinary file name character; the path is
    // still absolute because it begins with `folder`.
    const auto script = SdlTestScript::parse("choose " + folder +
                                                 "\n"
                                                 "choose cancel\n"
                                                 "wait text \"Install Notes\"\n"
                                                 "wait text \"say \\\"hi\\\" \\\\ 2\\t\" 250\n"
                                                 "facts " +
                                                 folder +
                                                 "\\facts.txt\n"
                                                 "wait file " +
                                                 folder +
                                                 "\\go.txt 60000\n"
                                                 "pause 3000\n",
                                             "script");
    ASSERT_TRUE(script) << script.error();
    const auto& commands = script->commands();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].kind, Kind::Choose);
    EXPECT_EQ(commands[0].argument, folder);
    EXPECT_EQ(commands[1].kind, Kind::Choose);
    // An empty argument can stand for a cancel because a bare "choose" is refused by the parser.
    EXPECT_EQ(commands[1].argument, "");  // cancelled
    EXPECT_EQ(commands[2].kind, Kind::WaitText);
    EXPECT_EQ(commands[2].argument, "Install Notes");
    // No limit was written, so the default applies: 5 seconds, held in nanoseconds.
    EXPECT_EQ(commands[2].limit, 5'000'000'000);
    EXPECT_EQ(commands[3].argument, "say \"hi\" \\ 2\t");
    // Written as 250 milliseconds: 250 × 1,000,000 nanoseconds.
    EXPECT_EQ(commands[3].limit, 250'000'000);
    EXPECT_EQ(commands[4].kind, Kind::Facts);
    EXPECT_EQ(commands[5].kind, Kind::WaitFile);
    EXPECT_EQ(commands[5].argument, folder + "\\go.txt");
    EXPECT_EQ(commands[5].limit, 60'000'000'000);
    EXPECT_EQ(commands[6].kind, Kind::Pause);
    // A pause has no argument to wait for; its length is carried in `limit`.
    EXPECT_EQ(commands[6].limit, 3'000'000'000);
}

TEST(SdlTestScriptParse, RefusesMalformedNewCommands) {
    struct Case {
        const char* line;
        const char* why;
    };
    // Among the quoted texts, "a"b" has a bare quote inside, \q is no known escape, and in "a\"
    // the last quote is escaped, so the text never ends.
    const Case cases[] = {
        {"choose", "chooses an absolute folder or cancel"},
        {"choose Apps", "chooses an absolute folder or cancel"},
        {"wait text Install", "waits for a text in double quotes"},
        {"wait text \"\"", "waits for a text in double quotes"},
        {"wait text \"open", "waits for a text in double quotes"},
        {"wait text \"a\"b\"", "waits for a text in double quotes"},
        {"wait text \"a\\q\"", "waits for a text in double quotes"},
        {"wait text \"a\\\"", "waits for a text in double quotes"},
        {"facts", "names nothing"},
        {"facts facts.txt", "not an absolute path"},
        {"wait file go.txt", "not an absolute path"},
        {"wait file", "waits for idle, shown <id>, gone <id>, text \"<text>\" or file <file>"},
        {"pause", "pauses for a number of milliseconds"},
        {"pause 0", "pauses for a number of milliseconds"},
        {"pause soon", "pauses for a number of milliseconds"},
        {"pause 10 20", "pauses for a number of milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto script = SdlTestScript::parse(std::string("wait idle\n") + c.line + "\n", "s");
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error(), std::string("s:2: \"") + c.line + "\": " + c.why);
    }
}

// Both answers are queued before the first click, and each click takes the next one. Waiting for
// the first answer's text before clicking again keeps the two prompts from overlapping. The folder
// is never created: choosing it doesn't require it to exist.
TEST_F(SdlTestScriptTest, ChooseAnswersTheNextPickerAndWaitTextSeesTheAnswer) {
    const fs::path folder = dir / "Apps";
    const std::string script =
        "wait shown pick\n"
        "choose " +
        utf8(folder) +
        "\n"
        "choose cancel\n"
        "click pick\n"
        "wait text " +
        quoted_text("Chose " + utf8(folder)) +
        "\n"
        "click pick\n"
        "wait text \"Cancelled\"\n"
        "close\n";
    if (!run(script)) {
        GTEST_SKIP() << "no window to run the script in";
    }
    EXPECT_FALSE(failed) << errors;
    EXPECT_EQ(answers, (std::vector<std::string>{utf8(folder), "cancel"}));
}

TEST_F(SdlTestScriptTest, FactsAreWhatTheWindowIs) {
    struct Case {
        const char* name;
        WindowOptions options;
        std::string facts;
    };
    // Resizability, minimum size and decorations stay at their defaults, so the second case also
    // pins those: resizable, no minimum, system-drawn.
    WindowOptions system_drawn;
    system_drawn.bounds = WindowBounds::centered({360, 240});
    system_drawn.titlebar = TitlebarOptions{"Plain", false};
    const Case cases[] = {
        {"client-drawn, fixed size", fixed_window(),
         "title \"Seam \\\"test\\\"\"\nsize 320x200\nresizable no\nminimum size 300x180\ndecorations "
         "client\n"},
        {"system-drawn, resizable", system_drawn,
         "title \"Plain\"\nsize 360x240\nresizable yes\nminimum size none\ndecorations system\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `runs` is read before run() raises it, giving 0-facts.txt, then 1-facts.txt. The names
        // must differ because `facts` refuses a file that already exists.
        const fs::path facts = dir / (std::to_string(runs) + "-facts.txt");
        if (!run("wait shown pick\nfacts " + utf8(facts) + "\nclose\n", c.options)) {
            GTEST_SKIP() << "no window to run the script in";
        }
        EXPECT_FALSE(failed) << errors;
        EXPECT_EQ(read_file(facts), c.facts);
    }
}

TEST_F(SdlTestScriptTest, MissingOrTwiceDrawnElementsAndTakenOutputsFailTheLine) {
    const fs::path existing = dir / "existing.txt";
    std::ofstream(existing, std::ios::binary) << "keep me";
    struct Case {
        std::string line;
        std::string reason;
    };
    // For a refused output only the start of the reason is given; the check searches for this
    // text, so whatever follows "refused: " is left open.
    std::vector<Case> cases = {
        {"click twin", "the last frame drew 2 elements with this id"},
        {"wait shown twin", "the last frame drew 2 elements with this id"},
        {"click nowhere", "the last frame drew no such element"},
        {"facts " + utf8(existing), "refused: "},
    };
#ifndef _WIN32
    // The link's target doesn't exist, so a check that follows links would find the name free, and
    // writing through it would create nowhere.txt. The end of the test verifies that it didn't.
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.txt");
    cases.push_back({"facts " + utf8(dir / "dangling.txt"), "refused: "});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (!run("wait shown pick\n" + c.line + "\nclose\n")) {
            GTEST_SKIP() << "no window to run the script in";
        }
        EXPECT_TRUE(failed);
        // The command under test is the script's second line, hence ":2:". A search is used
        // because the captured output may hold more than this message.
        EXPECT_NE(errors.find(":2: \"" + c.line + "\": " + c.reason), std::string::npos) << errors;
    }
    // A one-sided id is no longer ambiguous.
    if (!run("wait shown pick\nclick right\nclose\n")) {
        GTEST_SKIP() << "no window to run the script in";
    }
    // The loop's last run left `failed` true; the run just made has replaced it.
    EXPECT_FALSE(failed) << errors;
    EXPECT_EQ(read_file(existing), "keep me");
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

}  // namespace
}  // namespace ui
