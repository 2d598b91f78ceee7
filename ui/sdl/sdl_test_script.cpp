/*
 * Plays a text script against the platform's first window: the text is turned into a list of
 * commands whose arguments are checked up front, and step() then carries them out in order.
 * Clicks, keys and closes are queued as SDL events, so they reach the window through the event
 * loop as real input does. Waits and pauses never block: they look at the state and the time they
 * are given and report that they are not finished, so step() must be called again between rounds
 * of the loop until it returns Done or Failed. The first failure ends the script.
 */
#include "ui/sdl/sdl_test_script.hpp"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "ui/accessibility/text_dump.hpp"
#include "ui/actions/keystroke.hpp"
#include "ui/image/png_writer.hpp"
#include "ui/sdl/sdl_input.hpp"
#include "ui/sdl/sdl_os.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"

namespace ui {

namespace {

// In nanoseconds, like each command's limit: take_limit() multiplies milliseconds by 1,000,000,
// and `now` is compared on the same scale.
constexpr std::int64_t kDefaultLimit = 5'000'000'000;  // 5 s
constexpr std::size_t kScriptLimit = 1 << 20;
// Rounds in a row with nothing to do before a window counts as idle (a frame may queue work).
constexpr int kIdleRounds = 3;

// The carriage return is in the set so that scripts with Windows line endings parse alike; the
// newline is not, as parse() has already split there. The result is a view into the caller's text.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits "word rest": the first word and the trimmed rest.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    text = trim(text);
    // "wait shown save 200" gives "wait" and "shown save 200". A single word gives an empty rest,
    // which callers use to tell a missing argument.
    const auto space = text.find_first_of(" \t");
    if (space == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, space), trim(text.substr(space + 1))};
}

// A trailing time limit in milliseconds, taken off `text` when there is one.
std::optional<std::int64_t> take_limit(std::string_view& text) {
    // Only the last word is looked at: "save 200" leaves "save" and returns 200,000,000. An id
    // that itself ends in a separate number therefore needs an explicit limit after it: "row 3"
    // alone is read as "row" with 3 ms, while "row 3 5000" keeps "row 3".
    const auto space = text.find_last_of(" \t");
    const std::string_view last = space == std::string_view::npos ? text : text.substr(space + 1);
    std::int64_t ms = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), ms);
    // from_chars stops happily at the first non-digit, so the end check is what turns down
    // "200ms". The range runs from 1 ms to one hour. A word that is turned down stays in `text` as
    // part of the target.
    if (last.empty() || error != std::errc() || end != last.data() + last.size() || ms <= 0 ||
        ms > 3'600'000) {
        return std::nullopt;
    }
    text = space == std::string_view::npos ? std::string_view() : trim(text.substr(0, space));
    return ms * 1'000'000;
}

// Going through char8_t makes the path read the bytes as UTF-8 on every system; a plain char
// string would be taken in the narrow encoding of the platform, which on Windows need not be
// UTF-8.
std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// SDL_PushEvent copies the event into its queue, so the address of a parameter is enough and
// callers may change and reuse their own event afterwards.
void push(SDL_Event event) {
    SDL_PushEvent(&event);
}

// The text between double quotes that make up the whole of `quoted`, read back as the
// accessibility dump escapes it (\", \\, \n, \r, \t); none when it is not one quoted text.
std::optional<std::string> unquote(std::string_view quoted) {
    // A lone quote is both the first and the last character, so the length check is needed to turn
    // it down.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"') {
            return std::nullopt;
        }
        if (c == '\\') {
            // The escaped character must lie before the closing quote. In the four characters "a\"
            // the backslash is at index 2 and 2 + 2 reaches the size, so the text is refused
            // instead of the closing quote being used up as an escaped one.
            if (i + 2 >= quoted.size()) {
                return std::nullopt;
            }
            switch (quoted[++i]) {
                case '"':
                    c = '"';
                    break;
                case '\\':
                    c = '\\';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                default:
                    return std::nullopt;
            }
        }
        text += c;
    }
    return text;
}

// Matches a whole property, not a part of it: "Save" does not match a node named "Save as". One
// matching node anywhere in the tree is enough.
bool shows_text(const AccessibilityTree& tree, std::string_view text) {
    return std::ranges::any_of(tree.nodes(), [text](const AccessibilityNode& node) {
        const AccessibilityProperties& p = node.properties;
        return p.name == text || p.description == text || p.value_text == text;
    });
}

// A length in logical pixels as people write it: no trailing zeros.
std::string length(float pixels) {
    char text[32];
    // %g keeps six significant digits: 800 prints as "800", 12.5 as "12.5" and 682.66667 as
    // "682.667".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(pixels));
    return text;
}

// What the seam's "facts" command writes: SDL's own view of the window, so a test sees what the
// platform was asked for and did, not the options it was handed.
std::string window_facts(SDL_Window* window, float scale) {
    const char* title = SDL_GetWindowTitle(window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int min_width = 0;
    int min_height = 0;
    SDL_GetWindowMinimumSize(window, &min_width, &min_height);
    const Uint32 flags = SDL_GetWindowFlags(window);
    // SDL's sizes are divided by the scale to give logical pixels: 1600 by 900 at scale 2 is
    // written as "800x450".
    auto size = [scale](int w, int h) {
        return length(static_cast<float>(w) / scale) + "x" + length(static_cast<float>(h) / scale);
    };
    std::string facts = "title " + quoted_text(title != nullptr ? title : "") + "\n";
    facts += "size " + size(width, height) + "\n";
    facts += std::string("resizable ") + ((flags & SDL_WINDOW_RESIZABLE) != 0 ? "yes" : "no") + "\n";
    // SDL reports 0 by 0 when no minimum was set. A minimum in one direction alone is still
    // written as a pair, with 0 for the other.
    facts +=
        "minimum size " + (min_width > 0 || min_height > 0 ? size(min_width, min_height) : "none") + "\n";
    // Borderless: the window draws its own frame and caption.
    facts +=
        std::string("decorations ") + ((flags & SDL_WINDOW_BORDERLESS) != 0 ? "client" : "system") + "\n";
    return facts;
}

std::string ambiguous(std::size_t count) {
    return "the last frame drew " + std::to_string(count) + " elements with this id";
}

}  // namespace

// Stops at the first bad line, so a script is either accepted whole or gives one error in the form
// name:3: "clik ok": not a command. Nothing is run here, which means that a mistake near the end
// shows before any input is made.
std::expected<SdlTestScript, std::string> SdlTestScript::parse(std::string_view text, std::string name) {
    using Kind = Command::Kind;
    SdlTestScript script;
    script.name_ = std::move(name);
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so that the number in a message is
        // the line's place in the file.
        ++number;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto fail = [&](std::string_view why) {
            return std::unexpected(script.name_ + ":" + std::to_string(number) + ": \"" + std::string(line) +
                                   "\": " + std::string(why));
        };
        Command command;
        command.line = number;
        command.text = std::string(line);
        auto [word, rest] = split_word(line);
        if (word == "click" || word == "key" || word == "screenshot" || word == "accessibility" ||
            word == "facts") {
            if (rest.empty()) {
                return fail("names nothing");
            }
            command.kind = word == "click"        ? Kind::Click
                           : word == "key"        ? Kind::Key
                           : word == "screenshot" ? Kind::Screenshot
                           : word == "facts"      ? Kind::Facts
                                                  : Kind::Accessibility;
            // This checks only that the keystroke can be parsed. Whether SDL has a key of that
            // name is found out when the command runs.
            if (command.kind == Kind::Key && !Keystroke::parse(rest)) {
                return fail("not a keystroke");
            }
            // Output paths must be absolute so that the place written to does not depend on the
            // process's working directory.
            if ((command.kind == Kind::Screenshot || command.kind == Kind::Accessibility ||
                 command.kind == Kind::Facts) &&
                !utf8_path(rest).is_absolute()) {
                return fail("not an absolute path");
            }
            command.argument = std::string(rest);
        } else if (word == "choose") {
            command.kind = Kind::Choose;
            // "choose" with nothing after it fails here too, because an empty path is not
            // absolute. That leaves the empty argument free to mean "cancel" when the command
            // runs.
            if (rest != "cancel" && !utf8_path(rest).is_absolute()) {
                return fail("chooses an absolute folder or cancel");
            }
            command.argument = rest == "cancel" ? std::string() : std::string(rest);
        } else if (word == "wait") {
            auto [what, target] = split_word(rest);
            // The limit comes off before the target is looked at, so "wait idle 2000" leaves an
            // empty target and a limit of 2 s, and "wait idle" keeps the default of 5 s.
            command.limit = take_limit(target).value_or(kDefaultLimit);
            if (what == "idle" && target.empty()) {
                command.kind = Kind::WaitIdle;
            } else if ((what == "shown" || what == "gone") && !target.empty()) {
                command.kind = what == "shown" ? Kind::WaitShown : Kind::WaitGone;
                command.argument = std::string(target);
            } else if (what == "text") {
                auto quoted = unquote(target);
                // An empty text is refused because it would match any node with an empty name and
                // so be met without showing anything.
                if (!quoted || quoted->empty()) {
                    return fail("waits for a text in double quotes");
                }
                command.kind = Kind::WaitText;
                command.argument = std::move(*quoted);
            } else if (what == "file" && !target.empty()) {
                if (!utf8_path(target).is_absolute()) {
                    return fail("not an absolute path");
                }
                command.kind = Kind::WaitFile;
                command.argument = std::string(target);
            } else {
                return fail("waits for idle, shown <id>, gone <id>, text \"<text>\" or file <file>");
            }
        } else if (word == "pause") {
            std::string_view left = rest;
            const auto limit = take_limit(left);
            // There is no default here, and nothing may be left over: "pause 250" is accepted,
            // while "pause 250 ms" fails since its last word is no number, and "pause 1 250" fails
            // since "1" remains.
            if (!limit || !left.empty()) {
                return fail("pauses for a number of milliseconds");
            }
            command.kind = Kind::Pause;
            command.limit = *limit;
        } else if (word == "close" && rest.empty()) {
            command.kind = Kind::Close;
        } else {
            return fail("not a command");
        }
        script.commands_.push_back(std::move(command));
    }
    return script;
}

// Three outcomes: an empty optional when no script is asked for, an error when there is one that
// can't be read or parsed, and otherwise the script. Callers must keep the first two apart.
std::expected<std::optional<SdlTestScript>, std::string> SdlTestScript::from_environment() {
    const auto path = sdl_os::test_script_path();
    if (!path) {
        return std::optional<SdlTestScript>();
    }
    const std::u8string utf8 = path->u8string();
    const std::string name(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    auto text = sdl_os::read_regular_file(*path, kScriptLimit);
    if (!text) {
        return std::unexpected(name + ": can't be read as a script: " + text.error());
    }
    auto script = parse(*text, name);
    if (!script) {
        return std::unexpected(script.error());
    }
    return std::optional<SdlTestScript>(std::move(*script));
}

// Goes through as many commands as it can in one call. It returns early when a command is
// unfinished, has failed or has queued input; a wait already met, a screenshot or a chosen folder
// leads straight on to the next command.
SdlTestScript::Step SdlTestScript::step(SdlPlatform& platform, std::int64_t now) {
    while (next_ < commands_.size()) {
        const Command& command = commands_[next_];
        const auto done = run(command, platform, now);
        if (!done) {
            std::fprintf(stderr, "%s:%zu: \"%s\": %s\n", name_.c_str(), command.line, command.text.c_str(),
                         done.error().c_str());
            std::fflush(stderr);
            // Skipping to the end makes a later call return Done instead of running the failed
            // command again.
            next_ = commands_.size();
            return Step::Failed;
        }
        if (!*done) {
            // next_ has not moved, so the next call runs the same command again with the wait or
            // pause state it has built up.
            return command.kind == Command::Kind::Pause ? Step::Pausing : Step::Waiting;
        }
        // This state belongs to one command. Left in place, it would make the next wait count its
        // limit from the start of an earlier one.
        wait_started_.reset();
        pause_ends_.reset();
        idle_rounds_ = 0;
        ++next_;
        // Input goes in one command a round, so each reaches the window before the next is made.
        if (command.kind == Command::Kind::Click || command.kind == Command::Kind::Key ||
            command.kind == Command::Kind::Close) {
            // Done can be returned while the last command's events are still in SDL's queue.
            return next_ < commands_.size() ? Step::Continue : Step::Done;
        }
    }
    return Step::Done;
}

// True means the command is finished, false that it must be run again later, and an error ends the
// script. The window is looked up on each call, and every command needs one, even a pause or a
// wait for a file.
std::expected<bool, std::string> SdlTestScript::run(const Command& command, SdlPlatform& platform,
                                                    std::int64_t now) {
    using Kind = Command::Kind;
    SdlWindow* window = platform.first_window();
    if (window == nullptr) {
        return std::unexpected(std::string("no window is open"));
    }
    const float scale = window->scale_factor();
    switch (command.kind) {
        case Kind::Click: {
            // The bounds come from the last drawn frame, so an element that is about to appear
            // needs a "wait shown" before the click. Asking for all matches lets an id drawn twice
            // fail rather than click an arbitrary one.
            const auto found = window->events().all_element_bounds(ElementId(command.argument));
            if (found.empty()) {
                return std::unexpected(std::string("the last frame drew no such element"));
            }
            if (found.size() > 1) {
                return std::unexpected(ambiguous(found.size()));
            }
            const Point centre = found.front().center();
            // Element bounds are logical and the event's position is in window pixels: a centre of
            // (50.5, 20) at scale 1.5 becomes (75, 30), the fraction being cut off.
            const int x = static_cast<int>(centre.x * scale);
            const int y = static_cast<int>(centre.y * scale);
            SDL_Event event{};
            // The motion goes first so that the window knows where the pointer is before the
            // press, as it would with a real mouse.
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = window->sdl_id();
            event.motion.x = x;
            event.motion.y = y;
            push(event);
            // SDL_Event is a union, so the motion's fields are cleared before the button's are
            // filled in.
            event = {};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.windowID = window->sdl_id();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = SDL_PRESSED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            push(event);
            event.type = SDL_MOUSEBUTTONUP;
            event.button.state = SDL_RELEASED;
            push(event);
            return true;
        }
        case Kind::Key: {
            const auto keystroke = Keystroke::parse(command.argument);
            const auto code = keystroke ? sdl_input::keycode(keystroke->key) : std::nullopt;
            if (!code) {
                return std::unexpected(std::string("no key of SDL's is called that"));
            }
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.windowID = window->sdl_id();
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = *code;
            event.key.keysym.mod = static_cast<Uint16>(sdl_input::sdl_modifiers(keystroke->modifiers));
            push(event);
            // Control, alt and platform combinations are shortcuts and type nothing. Shift alone
            // still types, and is handed to key_text() to choose the character. The text goes
            // between key down and key up.
            if (!keystroke->modifiers.control && !keystroke->modifiers.alt &&
                !keystroke->modifiers.platform) {
                if (const auto text = sdl_input::key_text(keystroke->key, keystroke->modifiers.shift)) {
                    SDL_Event typed{};
                    typed.type = SDL_TEXTINPUT;
                    typed.text.windowID = window->sdl_id();
                    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text->c_str());
                    push(typed);
                }
            }
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            push(event);
            return true;
        }
        case Kind::Choose: {
            // The answer is queued for the next folder request, so "choose" must stand before the
            // click or key that opens the picker.
            platform.answer_next_folder_prompt(
                command.argument.empty() ? std::nullopt : std::optional(utf8_path(command.argument)));
            return true;
        }
        case Kind::WaitIdle:
        case Kind::WaitShown:
        case Kind::WaitGone:
        case Kind::WaitText:
        case Kind::WaitFile: {
            if (!wait_started_) {
                // The limit runs from the first time the wait is tried, not from the start of the
                // script.
                wait_started_ = now;
            }
            bool met = false;
            if (command.kind == Kind::WaitIdle) {
                // One busy round sets the count back to zero: after idle, idle, busy it takes
                // three more idle rounds in a row.
                idle_rounds_ = platform.is_idle() ? idle_rounds_ + 1 : 0;
                met = idle_rounds_ >= kIdleRounds;
            } else if (command.kind == Kind::WaitText) {
                met = shows_text(window->events().accessibility_tree(), command.argument);
            } else if (command.kind == Kind::WaitFile) {
                std::error_code error;
                // symlink_status does not follow links, so a link whose target is missing still
                // counts as a file that is there. The error_code form keeps a failed lookup from
                // throwing.
                met = std::filesystem::exists(
                    std::filesystem::symlink_status(utf8_path(command.argument), error));
            } else {
                const std::size_t shown =
                    window->events().all_element_bounds(ElementId(command.argument)).size();
                // Two elements with one id end "wait shown" at once, since it asks for exactly
                // one. "wait gone" simply goes on until none is left.
                if (shown > 1 && command.kind == Kind::WaitShown) {
                    return std::unexpected(ambiguous(shown));
                }
                met = command.kind == Kind::WaitShown ? shown == 1 : shown == 0;
            }
            if (met) {
                return true;
            }
            // Tested after the condition, so a wait that is met in a late round still succeeds
            // even if its limit has passed by then.
            if (now - *wait_started_ > command.limit) {
                return std::unexpected("not met within " + std::to_string(command.limit / 1'000'000) + " ms");
            }
            return false;
        }
        case Kind::Pause: {
            if (!pause_ends_) {
                // The end is fixed on the first call. As a limit is at least 1 ms, that call is
                // never the last, and a pause always gives the loop a round.
                pause_ends_ = now + command.limit;
            }
            return now >= *pause_ends_;
        }
        case Kind::Screenshot: {
            // Frames are kept for read-back only when the platform's keep_frames option is on.
            const auto& frame = window->last_frame();
            if (!frame) {
                return std::unexpected(std::string("no frame was drawn"));
            }
            const auto png = encode_png(*frame);
            if (auto written = sdl_os::write_new_file(utf8_path(command.argument), png); !written) {
                return std::unexpected("refused: " + written.error());
            }
            return true;
        }
        case Kind::Accessibility: {
            const std::string dump = accessibility_text_dump(window->events().accessibility_tree());
            // A view into `dump`, which must outlive the write.
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size());
            if (auto written = sdl_os::write_new_file(utf8_path(command.argument), bytes); !written) {
                return std::unexpected("refused: " + written.error());
            }
            return true;
        }
        case Kind::Facts: {
            const std::string facts = window_facts(window->sdl_window(), scale);
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(facts.data()), facts.size());
            if (auto written = sdl_os::write_new_file(utf8_path(command.argument), bytes); !written) {
                return std::unexpected("refused: " + written.error());
            }
            return true;
        }
        case Kind::Close: {
            // Sent as an event rather than closing the window here, so that the request takes the
            // same route as a click on the system's close button.
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = window->sdl_id();
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            push(event);
            return true;
        }
    }
    return true;
}

}  // namespace ui
