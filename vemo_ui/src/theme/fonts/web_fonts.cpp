/*
 * Loads a theme's font families that are neither bundled nor installed. The theme entry point runs
 * each name through the availability check, then hands the missing weights to a background fetch,
 * and a foreground task registers what came back with the text system. The WebFonts global is the
 * shared state: it keeps the list of installed families and, for each family, the weights already
 * requested, so repeated calls start no second fetch.
 */
#include <algorithm>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "vemo_ui/src/theme/fonts/font_cache.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"
#include "vemo_ui/src/theme/fonts/web_font_fetch.hpp"

namespace vemo_ui::theme::fonts {
namespace {

// The foreground half: what the fetch found goes to the text system in one call.
void register_fetched_faces(ui::App& app, const std::string& family, const std::vector<FaceBytes>& faces) {
    // The fetch may finish long after it was started, so quitting is checked here and not at the
    // request.
    if (faces.empty() || app.is_quitting()) {
        return;
    }
    if (auto added = app.text_system().add_fonts(faces); !added) {
        fmt::print(stderr, "failed to register {}: {}\n", family, added.error().message);
        return;
    }
    app.refresh_windows();
}

}  // namespace

bool font_available(ui::App& app, std::string_view family) {
    if (family == bundled_family) {
        return true;
    }
    // The text system is asked only while the list is unset; otherwise the search below uses the
    // stored names.
    if (!app.ensure_global<WebFonts>().system_families) {
        app.update_global<WebFonts>(
            [](WebFonts& state, ui::App& a) { state.system_families = a.text_system().font_families(); });
    }
    const std::vector<std::string>& installed = *app.global<WebFonts>().system_families;
    return std::ranges::find(installed, family) != installed.end();
}

void ensure_web_font(ui::App& app, std::string_view family) {
    if (family.empty() || font_available(app, family)) {
        return;
    }
    // The global exists by now: font_available creates it for a family that is not the bundled
    // one. `state` and `found` point into it, so both are used up before update_global changes the
    // map.
    const WebFonts& state = app.global<WebFonts>();
    const auto found = state.requested.find(family);
    std::vector<std::uint16_t> missing;
    for (const std::uint16_t weight : standard_weights) {
        if (found == state.requested.end() ||
            std::ranges::find(found->second, weight) == found->second.end()) {
            missing.push_back(weight);
        }
    }
    if (missing.empty()) {
        return;
    }
    WebFontFetch fetch{.family = std::string(family),
                       .weights = missing,
                       .client = app.platform().http_client(),
                       .service = state.stylesheet_service,
                       .cache_folder = font_cache_folder(process_environment)};
    // Marked before anything is known: whatever the outcome, a weight is requested once a run.
    app.update_global<WebFonts>([&](WebFonts& changed, ui::App&) {
        auto& weights = changed.requested[std::string(family)];
        weights.insert(weights.end(), missing.begin(), missing.end());
    });

    auto faces = app.background_spawn(
        [fetch = std::move(fetch)]() mutable { return fetch_web_faces(std::move(fetch)); });
    app.spawn([family = std::string(family), faces = std::move(faces)](ui::App& a) mutable -> ui::Task<void> {
           register_fetched_faces(a, family, co_await std::move(faces));
       })
        .detach();
}

void ensure_theme_web_fonts(ui::App& app, std::string_view sans_family, std::string_view mono_family) {
    // A missing global counts as disabled. This has to be tested first, because ensure_web_font
    // would create the global through font_available.
    const WebFonts* state = app.try_global<WebFonts>();
    if (state == nullptr || !state->web_fonts_enabled) {
        return;
    }
    ensure_web_font(app, sans_family);
    ensure_web_font(app, mono_family);
}

// Only builds the path; the file itself is not looked for.
std::optional<std::filesystem::path> font_cache_path(std::string_view family, std::uint16_t weight) {
    const auto folder = font_cache_folder(process_environment);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / font_file_name(family, weight);
}

}  // namespace vemo_ui::theme::fonts
