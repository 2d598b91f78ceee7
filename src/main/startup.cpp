#include "src/main/startup.hpp"

#include <algorithm>

#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/sha256.hpp"
#include "src/elevate/elevated_request.hpp"
#include "src/elevate/own_bundle.hpp"
#include "src/main/headless.hpp"
#include "src/main/installed_uninstaller.hpp"

namespace kavrel {

namespace {

bool contains(const std::vector<std::string>& arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

int open_window(const StartupEnvironment& environment, std::string accent, LaunchMode mode) {
    return environment.run_window(WindowStart{std::move(accent), std::move(mode), environment.system});
}

// Without a usable bundle only the window is left, whatever the arguments say, except for a
// complete elevated-child request: its parent waits on a hidden process that would never end, so
// the child tells it through the report file instead.
int run_without_bundle(const StartupEnvironment& environment, LaunchMode mode) {
    if (const auto elevated = parse_elevated_args(environment.arguments)) {
        const auto* unusable = mode.get<LaunchMode::Unusable>();
        return refuse_elevated_child(elevated->report, unusable ? unusable->message : kNoAppToInstall);
    }
    return open_window(environment, "cyan", std::move(mode));
}

}  // namespace

std::variant<LoadedBundle, LaunchMode, NotThePinnedFile> load_bundle(
    const std::filesystem::path& file, const std::optional<bundle::Sha256Digest>& pinned) {
    auto bytes = bundle::fsops::read_file(file);
    if (!bytes) {
        return LaunchMode::Unusable{"Kavrel can't read itself: " + bytes.error().display()};
    }
    if (const auto ready = bundle::sha256_ready(); !ready) {
        return LaunchMode::Unusable{"Kavrel can't check itself: " + ready.error().display()};
    }
    // The digest needs only the program bytes and the trailer: a file that is not the pinned one
    // is refused before its archive is decoded or its manifest parsed. A file whose digest can't
    // be made carries no bundle or a damaged one, which reading it says.
    if (pinned) {
        if (const auto digest = bundle_file_digest(bytes->view()); digest && *digest != *pinned) {
            return NotThePinnedFile{};
        }
    }
    // Of the file, only the program bytes and the trailer are read after this.
    auto read = bundle::read_bundle(*bytes, bundle::kMaxDecodedBytes, bundle::StoredArchive::Discard);
    if (!read) {
        return LaunchMode::Unusable{read.error().message()};
    }
    if (!*read) {
        return LaunchMode::Empty{};
    }
    // The program bytes are a view of the file read above, which the bundle's entries share. A
    // bundle was read, so the trailer is where the reader found it.
    const auto trailer = bundle::trailer_fields(bytes->view());
    const auto start = static_cast<std::size_t>(
        std::min<std::uint64_t>(trailer ? trailer->start : bytes->size(), bytes->size()));
    const auto end = static_cast<std::size_t>(
        std::min<std::uint64_t>(trailer ? trailer->end : bytes->size(), bytes->size()));
    return LoadedBundle{std::make_shared<const bundle::Bundle>(std::move(**read)), bytes->subview(0, start),
                        bytes->subview(end, bytes->size() - end)};
}

int run_startup(const StartupEnvironment& environment) {
    // The elevated child runs as administrator: it trusts no file named by the environment, and
    // only its own file when that is the one its parent read.
    const auto elevated = parse_elevated_args(environment.arguments);
    const std::filesystem::path file =
        elevated ? environment.own_program : environment.bundle_file.value_or(environment.own_program);
    auto loaded = load_bundle(file, elevated ? std::optional(elevated->digest) : std::nullopt);
    if (std::holds_alternative<NotThePinnedFile>(loaded)) {
        return refuse_elevated_child(elevated->report, kNotTheParentsBundle, kExitNoReportFile);
    }
    if (auto* mode = std::get_if<LaunchMode>(&loaded)) {
        return run_without_bundle(environment, std::move(*mode));
    }
    LoadedBundle& found = std::get<LoadedBundle>(loaded);
    const bundle::SystemInterface& system = *environment.system;
    const bundle::Bundle& bundle = *found.bundle;
    std::string accent = bundle.manifest.accent;

    if (elevated) {
        // The bytes it checks are the very bytes it goes on to use: the file is not read again.
        if (bundle_file_digest(found.program, found.from_trailer) != elevated->digest) {
            return refuse_elevated_child(elevated->report, kNotTheParentsBundle, kExitNoReportFile);
        }
        return run_elevated_child(system, bundle, found.program, elevated->request, elevated->report,
                                  environment.own_program, environment.remove_later);
    }
    record_own_bundle(found.program, found.from_trailer);
    if (!bundle.files.empty()) {
        if (contains(environment.arguments, "--update")) {
            return run_headless_update(system, bundle, found.program,
                                       contains(environment.arguments, "--launch"), environment.out);
        }
        return open_window(environment, std::move(accent), LaunchMode::Install{found.bundle, found.program});
    }
    auto outcome = run_installed_uninstaller(system, bundle, environment.arguments, environment.own_program,
                                             environment.out);
    if (const auto* exit = std::get_if<ExitWith>(&outcome)) {
        return exit->status;
    }
    // The window keeps no program bytes: the digest is made now, and they go.
    record_own_bundle_digest(own_bundle_digest());
    found.program = {};
    return open_window(
        environment, std::move(accent),
        LaunchMode::Uninstall{std::get<std::filesystem::path>(std::move(outcome)), found.bundle});
}

}  // namespace kavrel
