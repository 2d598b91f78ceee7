// kavrel-pack: appends an app's bundle to a copy of the installer program.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/system/sha256.hpp"
#include "tools/kavrel-pack/pack.hpp"

#ifdef _WIN32
#include "kavrel-bundle/src/system/dll_search.hpp"
#endif

namespace {

// Goes to stdout when help was asked for and to stderr when the command was run with no arguments.
constexpr const char* kUsage =
    "usage: kavrel-pack --program PROGRAM --app FOLDER --manifest kavrel.toml [--icon icon.png]\n"
    "                   [--hero hero.png|hero.jpg] [--stored | --level N] -o OUT\n"
    "       kavrel-pack --list FILE\n";

// Returns the exit code as well as printing, so main can leave with "return fail(...)" and its
// refusals share one prefix and the code 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "kavrel-pack: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Settles the command line before touching a file: help first, then parsing, then the listing or
// the rules that span several options. Only pack() writes, so a refused command line leaves an
// existing output as it was.
int main(int argc, char** argv) {
#ifdef _WIN32
    kavrel::bundle::restrict_dll_search_to_system_folder();
#endif
    using kavrel::bundle::path_from_utf8;
    // Comes before the arguments are looked at, so without SHA-256 even --help ends with this
    // message.
    if (const auto ready = kavrel::bundle::sha256_ready(); !ready) {
        return fail("SHA-256 is not available: " + ready.error().display());
    }
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 1 : 0;
    }

    // Whatever else is given beside it, a listing says so rather than naming one of the rest.
    if (args.size() > 2 && std::ranges::find(args, std::string_view("--list")) != args.end()) {
        return fail("--list takes only the file to list");
    }

    kavrel::pack::PackOptions options;
    std::optional<std::string_view> list_file;
    // Paths in PackOptions start empty and the level starts at 19, so the options alone can't tell
    // what was given; these flags can. The icon and hero need none, being optional there.
    bool have_program = false, have_app = false, have_manifest = false, have_output = false, stored = false,
         have_level = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool takes_value = arg == "--program" || arg == "--app" || arg == "--manifest" ||
                                 arg == "--icon" || arg == "--hero" || arg == "--level" || arg == "-o" ||
                                 arg == "--list";
        if (!takes_value) {
            if (arg == "--stored") {
                stored = true;
                continue;
            }
            return fail("unknown argument " + std::string(arg) + " (see --help)");
        }
        if (i + 1 >= args.size()) {
            return fail(std::string(arg) + " needs a value");
        }
        // The value is taken as it stands, even when it looks like an option: "-o --stored" names
        // an output file "--stored". An option given twice keeps its last value.
        const std::string_view value = args[++i];
        if (arg == "--program") {
            options.program = path_from_utf8(value);
            have_program = true;
        } else if (arg == "--app") {
            options.app_folder = path_from_utf8(value);
            have_app = true;
        } else if (arg == "--manifest") {
            options.manifest = path_from_utf8(value);
            have_manifest = true;
        } else if (arg == "--icon") {
            options.icon = path_from_utf8(value);
        } else if (arg == "--hero") {
            options.hero = path_from_utf8(value);
        } else if (arg == "-o") {
            options.output = path_from_utf8(value);
            have_output = true;
        } else if (arg == "--list") {
            list_file = value;
        } else {  // --level
            int level = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), level);
            // The end pointer must reach the end of the value, or "19x" would pass as 19. "0" and
            // "23" parse but fall outside the range, and an empty value fails in from_chars.
            if (ec != std::errc() || end != value.data() + value.size() || level < 1 || level > 22) {
                return fail("--level needs a number from 1 to 22");
            }
            options.level = level;
            have_level = true;
        }
    }

    if (list_file) {
        if (args.size() != 2) {
            return fail("--list takes only the file to list");
        }
        auto listing = kavrel::pack::list(path_from_utf8(*list_file));
        if (!listing) {
            return fail(listing.error());
        }
        // With fputs a "%" in an app's name or path is printed as it is, which a printf format
        // would interpret.
        std::fputs(listing->c_str(), stdout);
        return 0;
    }
    if (stored && have_level) {
        return fail("--stored and --level can't be used together");
    }
    if (!have_program || !have_app || !have_manifest || !have_output) {
        return fail("--program, --app, --manifest and -o are required (see --help)");
    }
    // An empty level is how pack() is told to store; left alone, the default of 19 would compress.
    if (stored) {
        options.level.reset();
    }
    const auto packed = kavrel::pack::pack(options);
    if (!packed) {
        return fail(packed.error());
    }
    // The bundle is already written here, so warnings go to stderr and the exit code stays 0.
    for (const std::string& warning : packed->warnings) {
        std::fprintf(stderr, "kavrel-pack: warning: %s\n", warning.c_str());
    }
    return 0;
}
