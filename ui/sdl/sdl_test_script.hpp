#pragma once

// The test seam for real windows: a script that drives a program's first window through SDL's own
// event queue, as the user's input would arrive, and writes what the window shows. It is inert
// unless the UI_TEST_SCRIPT variable names the script; no command-line option turns it on. One
// command a line ('#' starts a comment):
//
//   click <element id>            a left click at the centre of where the last frame drew it
//   key <keystroke>               one chord pressed and released ("tab", "shift-tab", "enter")
//   choose <folder>|cancel        the answer to the next folder-picker request, given at once
//                                 instead of showing the chooser (an absolute path, or cancelled)
//   wait idle [<ms>]              until nothing is waiting to be drawn or handled
//   wait shown <element id> [<ms>] until a frame draws the element
//   wait gone <element id> [<ms>]  until a frame no longer draws it
//   wait text "<text>" [<ms>]     until a node of a frame's accessibility tree has the text as its
//                                 name, description or value (escaped as the accessibility
//                                 dump escapes names: \", \\, \n, \r, \t)
//   wait file <file> [<ms>]       until something exists at the absolute path: the driving test's
//                                 signal that it has done its part (changed the world the program
//                                 works on)
//   pause <ms>                    lets the program run on its own for that long: no input, and
//                                 the script wakes the loop only when the time is up, and then
//                                 before it draws, so what follows sees the frames the program
//                                 drew by itself (a wait looks every 10 ms, which draws too)
//   screenshot <file>             the last frame as PNG
//   accessibility <file>          the last frame's accessibility tree as text
//   facts <file>                  the window's title, size, resizability, minimum size and
//                                 decorations as SDL has them, one a line
//   close                         asks the window to close, as its close button does
//
// An element id names the element whose global id ends with it; one the last frame drew twice is
// refused, as one it did not draw is. A wait fails after its time limit (5000 ms by default).
// Output files are absolute paths of new files: an existing file or a link there is refused, so a
// stray variable can't make a privileged run overwrite anything. The first failing line is named
// on standard error and ends the run.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class SdlPlatform;

class SdlTestScript {
  public:
    // The script in `text`; an error names the first line that is not a command.
    static std::expected<SdlTestScript, std::string> parse(std::string_view text, std::string name);
    // The script UI_TEST_SCRIPT names: none when the variable is unset or empty; an error when it
    // can't be read as a regular file or does not parse.
    static std::expected<std::optional<SdlTestScript>, std::string> from_environment();

    enum class Step : std::uint8_t { Continue, Waiting, Pausing, Done, Failed };
    // Runs commands until one must wait or all have run, at `now` (steady nanoseconds). On Failed
    // the failing line was written to standard error.
    Step step(SdlPlatform& platform, std::int64_t now);
    // While a pause runs (step answered Pausing): the instant it ends.
    std::optional<std::int64_t> pause_ends() const { return pause_ends_; }

    struct Command {
        enum class Kind : std::uint8_t {
            Click,
            Key,
            Choose,
            WaitIdle,
            WaitShown,
            WaitGone,
            WaitText,
            WaitFile,
            Pause,
            Screenshot,
            Accessibility,
            Facts,
            Close
        };
        Kind kind = Kind::Click;
        std::string argument;    // element id, keystroke, text or path; empty for "choose cancel"
        std::int64_t limit = 0;  // waits: nanoseconds
        std::size_t line = 0;    // in the script, from 1
        std::string text;        // the line as written
    };
    const std::vector<Command>& commands() const { return commands_; }

  private:
    // Runs one command: done, waiting, or an error.
    std::expected<bool, std::string> run(const Command& command, SdlPlatform& platform, std::int64_t now);

    std::string name_;
    std::vector<Command> commands_;
    std::size_t next_ = 0;
    std::optional<std::int64_t> wait_started_;
    std::optional<std::int64_t> pause_ends_;
    int idle_rounds_ = 0;
};

}  // namespace ui
