// The web path end to end, with a fake HTTP client: what is requested, cached and registered.

#include <gtest/gtest.h>

#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"
#include "ui/testing/headless_app.hpp"
#include "vemo_ui/src/theme/fonts/fonts.hpp"
#include "vemo_ui/src/theme/fonts/public_sans_faces.hpp"
#include "vemo_ui/src/theme/fonts/tests/font_test_support.hpp"
#include "vemo_ui/src/theme/fonts/web_font_fetch.hpp"

namespace vemo_ui::theme::fonts {
namespace {

using testing::fake_face;
using testing::FakeHttpClient;
using testing::read_file;
using testing::RecordingTextSystem;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_file;

constexpr const char* kService = "https://fonts.test/";

// An App on a headless platform with a recording text system ("Consolas" and "DejaVu Sans"
// installed) and the fake client, its font cache in a fresh folder.
struct Harness {
    // Runs after the default member initialisers, so the client, the cache folder and the variable
    // naming it already exist when the App is built. Ownership then goes from text system to
    // platform to App, and the raw pointers taken before each move stay valid only while app
    // lives.
    Harness() {
        auto owned_text = std::make_unique<RecordingTextSystem>();
        text = owned_text.get();
        text->installed = {"Consolas", "DejaVu Sans"};
        auto owned_platform = std::make_unique<ui::HeadlessPlatform>(nullptr, std::move(owned_text));
        platform = owned_platform.get();
        platform->set_http_client(client);
        app = std::make_unique<ui::App>(std::move(owned_platform));
    }

    // The state an application that turns the web path on would install.
    void enable_web_fonts() {
        // Without this call the App has no WebFonts state, or one with the flag off, as the
        // dormant test shows. The service must be set too: an empty one stops a fetch after the
        // cache has been read.
        app->set_global(WebFonts{.system_families = std::nullopt,
                                 .requested = {},
                                 .web_fonts_enabled = true,
                                 .stylesheet_service = kService});
    }
    std::filesystem::path cached(std::string_view file) const {
        return cache.path() / "vemo-ui" / "fonts" / file;
    }
    // The fetch is a coroutine, so its requests, cache files and registration are complete only
    // once the queued work has run out. Call this before checking them.
    void settle() { platform->run_until_parked(); }
    // Opens a window whose view counts its renders.
    void open_window() {
        // ASSERT_TRUE returns from the function on failure, so it can stand only in one returning
        // void; the view therefore goes into a member instead of being returned.
        auto opened = app->open_window(
            {}, [](ui::Window&, ui::App& a) { return a.new_entity(ui::testing::CountingView{}); });
        ASSERT_TRUE(opened.has_value());
        view = *opened->root_view(*app);
    }
    // The renders so far, after drawing what asked to be drawn.
    int renders() {
        // Draws first, so a refresh asked for since the last call is counted. Tests compare two
        // readings rather than rely on a fixed count.
        platform->draw_frames();
        return view.read(*app).renders;
    }

    // Members are destroyed in reverse order: view, then app with the platform and text system it
    // owns, then the client, and only after that is the variable restored and the folder removed.
    // Moving cache below local would read its path before it is built.
    TemporaryFolder cache;
    ScopedEnvironment local{"LOCALAPPDATA", cache.path().string()};
    std::shared_ptr<FakeHttpClient> client = std::make_shared<FakeHttpClient>();
    RecordingTextSystem* text = nullptr;
    ui::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    ui::Entity<ui::testing::CountingView> view;
};

std::string face_url(std::string_view stem, std::uint16_t weight) {
    return "https://f.test/" + std::string(stem) + "-" + std::to_string(weight) + ".ttf";
}

// The text before the first marker is only a CSS comment, so the parser finds no weight there and
// skips it. Each later piece holds one weight and one address, giving as many faces as weights, in
// the order given.
std::string stylesheet_for(std::string_view stem, std::initializer_list<std::uint16_t> weights) {
    std::string css;
    for (const std::uint16_t weight : weights) {
        css += "/* latin */\n@font-face {\n  font-family: 'X';\n  font-weight: " + std::to_string(weight) +
               ";\n  src: url(" + face_url(stem, weight) + ") format('truetype');\n}\n";
    }
    return css;
}

// Answers the stylesheet for `weights_text` and every face it names.
void serve(FakeHttpClient& client, std::string_view family, std::string_view stem,
           std::string_view weights_text, std::initializer_list<std::uint16_t> weights) {
    // The fake client matches addresses exactly, so the key is built with stylesheet_url, the
    // function the fetch uses. If weights_text differs from what the fetch asks for, the answer is
    // a 404 and the fetch falls to its next attempt.
    client.answer(stylesheet_url(kService, family, weights_text), 200, stylesheet_for(stem, weights));
    for (const std::uint16_t weight : weights) {
        client.answer(face_url(stem, weight), 200, fake_face(std::string(stem) + std::to_string(weight)));
    }
}

// Copies by iterator, not as a C string, because a fake face begins with a zero byte and would
// otherwise read as empty.
std::string text_of(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    return {bytes->begin(), bytes->end()};
}

TEST(BundledFonts, GoToTheTextSystemInOneCallFromRegularToBold) {
    Harness h;
    register_bundled_fonts(*h.app);
    ASSERT_EQ(h.text->added.size(), 1u);
    const auto& faces = h.text->added[0];
    ASSERT_EQ(faces.size(), 4u);
    // A name before :: is looked up among namespaces and types only, so faces:: here is the
    // namespace even though a local variable has the same name.
    const std::span<const std::uint8_t> expected[] = {faces::public_sans_400, faces::public_sans_500,
                                                      faces::public_sans_600, faces::public_sans_700};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::ranges::equal(*faces[i], expected[i]));
    }
    EXPECT_FALSE(h.app->has_global<WebFonts>());
}

TEST(BundledFonts, AFailedAddIsWrittenToStandardErrorAndIsNoStop) {
    Harness h;
    h.text->add_error = "font 2 is not a face";
    ::testing::internal::CaptureStderr();
    register_bundled_fonts(*h.app);
    // The leading :: picks GoogleTest's namespace; a bare testing would find the fonts::testing
    // one with the doubles. The capture starts before the call, as text written earlier is not
    // collected.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to register bundled fonts: font 2 is not a face\n");
}

TEST(FontAvailable, IsTrueForTheBuiltInFamilyWithoutAnyWorkAndReadsInstalledFamiliesOnce) {
    Harness h;
    EXPECT_TRUE(font_available(*h.app, "Public Sans"));
    EXPECT_FALSE(h.app->has_global<WebFonts>());
    EXPECT_EQ(h.text->family_reads, 0);

    EXPECT_TRUE(font_available(*h.app, "Consolas"));
    EXPECT_FALSE(font_available(*h.app, "consolas"));  // byte for byte
    EXPECT_FALSE(font_available(*h.app, "Fira Code"));
    // Three lookups, two of them misses, share one read: a miss does not make the list be read
    // again.
    EXPECT_EQ(h.text->family_reads, 1);
    const WebFonts& state = h.app->global<WebFonts>();
    EXPECT_FALSE(state.web_fonts_enabled);
    EXPECT_TRUE(state.stylesheet_service.empty());
    EXPECT_TRUE(state.requested.empty());
}

TEST(WebFonts, DefaultFamiliesNeverFetch) {
    Harness h;
    h.enable_web_fonts();
    // One built-in family, one installed family and the empty name. Each returns before a weight
    // is marked, which the empty requested map checks.
    for (const char* family : {"Public Sans", "Consolas", ""}) {
        ensure_web_font(*h.app, family);
    }
    ensure_theme_web_fonts(*h.app, "Public Sans", "Consolas");
    h.settle();
    EXPECT_TRUE(h.client->requests().empty());
    EXPECT_TRUE(h.text->added.empty());
    EXPECT_TRUE(h.app->global<WebFonts>().requested.empty());
}

TEST(WebFonts, StayDormantWithTheLibrarysOwnSettings) {
    Harness h;
    // No state: the theme's families are not even looked at.
    ensure_theme_web_fonts(*h.app, "Fira Code", "Inter");
    EXPECT_FALSE(h.app->has_global<WebFonts>());
    // The state as the library creates it: the flag is off.
    EXPECT_FALSE(font_available(*h.app, "Fira Code"));
    ensure_theme_web_fonts(*h.app, "Fira Code", "Inter");
    EXPECT_TRUE(h.app->global<WebFonts>().requested.empty());
    // Asked directly, with no service address: the weights are marked, nothing is requested.
    ensure_web_font(*h.app, "Fira Code");
    h.settle();
    EXPECT_TRUE(h.client->requests().empty());
    EXPECT_TRUE(h.text->added.empty());
    // Marking does not depend on the outcome of the fetch, so these four weights count as asked
    // for even though no stylesheet could be requested.
    EXPECT_EQ(h.app->global<WebFonts>().requested.at("Fira Code"),
              (std::vector<std::uint16_t>{400, 500, 600, 700}));
}

TEST(WebFonts, AFamilyIsFetchedCachedAndRegisteredInOneCall) {
    Harness h;
    h.enable_web_fonts();
    serve(*h.client, "Fira Code", "fira", "400;500;600;700", {400, 500, 600, 700});
    h.open_window();
    const int drawn = h.renders();

    ensure_web_font(*h.app, "Fira Code");
    h.settle();

    const auto requests = h.client->requests();
    // One stylesheet and four faces. The downloads are awaited one after another, so their order
    // is that of the stylesheet and can be checked by index.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].url, "https://fonts.test/css2?family=Fira+Code:wght@400;500;600;700");
    EXPECT_EQ(requests[0].method, "GET");
    // 1u << 20 is 1048576 bytes, 1 MiB; the faces below get 32 times that.
    EXPECT_EQ(requests[0].max_body_bytes, 1u << 20);
    EXPECT_TRUE(requests[0].timeout.has_value());
    for (std::size_t i = 1; i < 5; ++i) {
        // With i from 1 to 4, 300 + 100 * i gives 400, 500, 600 and 700.
        EXPECT_EQ(requests[i].url, face_url("fira", static_cast<std::uint16_t>(300 + 100 * i)));
        EXPECT_EQ(requests[i].max_body_bytes, 32u << 20);
        EXPECT_TRUE(requests[i].timeout.has_value());
    }
    ASSERT_EQ(h.text->added.size(), 1u);
    ASSERT_EQ(h.text->added[0].size(), 4u);
    EXPECT_EQ(text_of(h.text->added[0][0]), fake_face("fira400"));
    EXPECT_EQ(text_of(h.text->added[0][3]), fake_face("fira700"));
    EXPECT_EQ(read_file(h.cached("Fira-Code-400.ttf")), fake_face("fira400"));
    EXPECT_EQ(read_file(h.cached("Fira-Code-700.ttf")), fake_face("fira700"));
    EXPECT_EQ(h.renders(), drawn + 1);  // every window draws again

    // Asked again: every weight is marked, nothing happens.
    ensure_web_font(*h.app, "Fira Code");
    h.settle();
    EXPECT_EQ(h.client->requests().size(), 5u);
    EXPECT_EQ(h.text->added.size(), 1u);
}

TEST(WebFonts, CachedWeightsAreReadAndOnlyTheOthersAskedFor) {
    Harness h;
    h.enable_web_fonts();
    write_file(h.cached("Fira-Code-400.ttf"), fake_face("cached400"));
    write_file(h.cached("Fira-Code-700.ttf"), fake_face("cached700"));
    // Only the address for 500;600 is served. Asking for all four weights would get a 404, so the
    // test also fails if the cached ones are requested.
    serve(*h.client, "Fira Code", "fira", "500;600", {500, 600});
    ensure_web_font(*h.app, "Fira Code");
    h.settle();
    ASSERT_FALSE(h.client->urls().empty());
    EXPECT_EQ(h.client->urls()[0], "https://fonts.test/css2?family=Fira+Code:wght@500;600");
    ASSERT_EQ(h.text->added.size(), 1u);
    std::vector<std::string> registered;
    for (const auto& face : h.text->added[0]) {
        registered.push_back(text_of(face));
    }
    // Cached first, then downloaded.
    EXPECT_EQ(registered, (std::vector{fake_face("cached400"), fake_face("cached700"), fake_face("fira500"),
                                       fake_face("fira600")}));
}

TEST(WebFonts, AFullyCachedFamilyMakesNoRequest) {
    Harness h;
    h.enable_web_fonts();
    for (const std::uint16_t weight : standard_weights) {
        write_file(h.cached("Inter-" + std::to_string(weight) + ".ttf"), fake_face("inter"));
    }
    ensure_web_font(*h.app, "Inter");
    h.settle();
    // No answers are set up, and the client records requests it cannot answer too, so an empty
    // list shows that none was made.
    EXPECT_TRUE(h.client->requests().empty());
    ASSERT_EQ(h.text->added.size(), 1u);
    EXPECT_EQ(h.text->added[0].size(), 4u);
}

TEST(WebFonts, ATornCacheFileIsDeletedAndFetchedAgain) {
    Harness h;
    h.enable_web_fonts();
    // Two bytes are too few for a font signature, so the read yields no face. The weight joins the
    // three that were never cached, and the request names all four.
    write_file(h.cached("Inter-400.ttf"), std::string("\x00\x01", 2));  // a write that stopped short
    serve(*h.client, "Inter", "inter", "400;500;600;700", {400, 500, 600, 700});
    ensure_web_font(*h.app, "Inter");
    h.settle();
    EXPECT_EQ(h.client->urls()[0], "https://fonts.test/css2?family=Inter:wght@400;500;600;700");
    EXPECT_EQ(read_file(h.cached("Inter-400.ttf")), fake_face("inter400"));
}

TEST(WebFonts, AnUnansweredStylesheetMovesOnToTheNextRequest) {
    struct Case {
        const char* what;
        std::function<void(FakeHttpClient&, const std::string& url)> first_answer;
    };
    const Case cases[] = {
        {"a transport error",
         [](FakeHttpClient& c, const std::string& url) { c.fail(url, "connection refused"); }},
        {"a status outside 200 to 299",
         [](FakeHttpClient& c, const std::string& url) { c.answer(url, 500, "x"); }},
        {"a body that is not UTF-8",
         [](FakeHttpClient& c, const std::string& url) { c.answer(url, 200, "@font-face \xFF\xFE"); }},
        {"a body past 1 MiB from a client that ignores the limit",
         [](FakeHttpClient& c, const std::string& url) {
             // 1048577 bytes, one past the limit. Spaces are valid UTF-8, so the size is the only
             // ground for refusing it.
             c.answer(url, 200, std::string((1u << 20) + 1, ' '));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new App for each case, since requested weights are remembered and a second call for
        // Inter would do nothing.
        Harness h;
        h.enable_web_fonts();
        c.first_answer(*h.client, stylesheet_url(kService, "Inter", "400;500;600;700"));
        serve(*h.client, "Inter", "inter", "400;700", {400, 700});
        ensure_web_font(*h.app, "Inter");
        h.settle();
        const auto urls = h.client->urls();
        ASSERT_GE(urls.size(), 2u);
        EXPECT_EQ(urls[1], "https://fonts.test/css2?family=Inter:wght@400;700");
        ASSERT_EQ(h.text->added.size(), 1u);
        EXPECT_EQ(h.text->added[0].size(), 2u);
    }
}

TEST(WebFonts, ThreeUnansweredStylesheetsRegisterNothing) {
    Harness h;
    h.enable_web_fonts();
    ensure_web_font(*h.app, "Inter");
    h.settle();
    // Nothing is served, so each attempt gets a 404 and the next is tried: the missing weights
    // first, then two shorter fixed lists.
    EXPECT_EQ(h.client->urls(),
              (std::vector<std::string>{"https://fonts.test/css2?family=Inter:wght@400;500;600;700",
                                        "https://fonts.test/css2?family=Inter:wght@400;700",
                                        "https://fonts.test/css2?family=Inter:wght@400"}));
    EXPECT_TRUE(h.text->added.empty());
    // The weights stay requested: no retry in this run.
    ensure_web_font(*h.app, "Inter");
    h.settle();
    EXPECT_EQ(h.client->urls().size(), 3u);
}

TEST(WebFonts, DownloadsOnlyWebFontsOfTheAskedWeightsOnceEach) {
    Harness h;
    h.enable_web_fonts();
    // Six pieces, three downloads. The first 400 is marked tried before its 404, which rules out
    // the second 400; 700 fails the address check in the parser, and 800 is parsed but not among
    // the asked weights.
    const std::string css =
        "@font-face { font-weight: 400; src: url(https://f.test/a-400.ttf); }"     // answered 404
        "@font-face { font-weight: 400; src: url(https://f.test/b-400.ttf); }"     // a second 400: not tried
        "@font-face { font-weight: 500; src: url('https://f.test/quoted.ttf'); }"  // quotes removed
        "@font-face { font-weight: 600; src: url(https://f.test/page.ttf); }"      // not a font
        "@font-face { font-weight: 700; src: url(file:///etc/passwd); }"           // not the web
        "@font-face { font-weight: 800; src: url(https://f.test/extra.ttf); }";    // not asked for
    h.client->answer(stylesheet_url(kService, "Inter", "400;500;600;700"), 200, css);
    h.client->answer("https://f.test/b-400.ttf", 200, fake_face("b400"));
    h.client->answer("https://f.test/quoted.ttf", 200, fake_face("quoted"));
    h.client->answer("https://f.test/page.ttf", 200, "<!DOCTYPE html>");
    h.client->answer("https://f.test/extra.ttf", 200, fake_face("extra"));
    ensure_web_font(*h.app, "Inter");
    h.settle();
    EXPECT_EQ(h.client->urls(),
              (std::vector<std::string>{"https://fonts.test/css2?family=Inter:wght@400;500;600;700",
                                        "https://f.test/a-400.ttf", "https://f.test/quoted.ttf",
                                        "https://f.test/page.ttf"}));
    ASSERT_EQ(h.text->added.size(), 1u);
    ASSERT_EQ(h.text->added[0].size(), 1u);
    EXPECT_EQ(text_of(h.text->added[0][0]), fake_face("quoted"));
    EXPECT_TRUE(std::filesystem::exists(h.cached("Inter-500.ttf")));
    // The page answered with status 200 but lacks a font signature, so it is dropped before the
    // cache write.
    EXPECT_FALSE(std::filesystem::exists(h.cached("Inter-600.ttf")));
}

TEST(WebFonts, AFaceLargerThan32MiBIsLeftOut) {
    Harness h;
    h.enable_web_fonts();
    h.client->answer(stylesheet_url(kService, "Inter", "400;500;600;700"), 200,
                     stylesheet_for("inter", {400, 500}));
    // fake_face adds four bytes in front, giving 33554436 against a limit of 33554432. The fake
    // client ignores max_body_bytes, so the check on the received body is what refuses it.
    h.client->answer(face_url("inter", 400), 200, fake_face(std::string(32u << 20, 'x')));
    h.client->answer(face_url("inter", 500), 200, fake_face("ok"));
    ensure_web_font(*h.app, "Inter");
    h.settle();
    ASSERT_EQ(h.text->added.size(), 1u);
    ASSERT_EQ(h.text->added[0].size(), 1u);
    EXPECT_EQ(text_of(h.text->added[0][0]), fake_face("ok"));
    EXPECT_FALSE(std::filesystem::exists(h.cached("Inter-400.ttf")));
}

TEST(WebFonts, WithoutACacheFolderFacesAreStillDownloaded) {
    Harness h;
    // Declared after h, so these hide the Harness's own LOCALAPPDATA value and are undone before h
    // restores the one from outside the test.
    ScopedEnvironment local("LOCALAPPDATA", std::nullopt);
    ScopedEnvironment xdg("XDG_CACHE_HOME", std::nullopt);
    ScopedEnvironment home("HOME", std::nullopt);
    h.enable_web_fonts();
    serve(*h.client, "Inter", "inter", "400;500;600;700", {400, 500, 600, 700});
    ensure_web_font(*h.app, "Inter");
    h.settle();
    ASSERT_EQ(h.text->added.size(), 1u);
    EXPECT_EQ(h.text->added[0].size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(h.cache.path() / "vemo-ui"));
}

TEST(WebFonts, AFailedRegistrationIsWrittenToStandardErrorAndRedrawsNothing) {
    Harness h;
    h.enable_web_fonts();
    // The double still records the call and then returns this error, so the failure lies in
    // registration, not in the fetch.
    h.text->add_error = "font 0 is not a face";
    serve(*h.client, "Fira Code", "fira", "400;500;600;700", {400, 500, 600, 700});
    h.open_window();
    const int drawn = h.renders();
    ::testing::internal::CaptureStderr();
    ensure_web_font(*h.app, "Fira Code");
    h.settle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to register Fira Code: font 0 is not a face\n");
    // Windows are refreshed only when the faces were added; a failed add leaves the count at its
    // baseline.
    EXPECT_EQ(h.renders(), drawn);
}

TEST(WebFonts, TheThemeHookAsksForSansThenMonoWhenEnabled) {
    Harness h;
    h.enable_web_fonts();
    ensure_theme_web_fonts(*h.app, "Inter", "Fira Code");
    h.settle();
    // The two fetches run side by side: three unanswered stylesheets each.
    const auto urls = h.client->urls();
    // Counts by the encoded family with its closing colon. Order between the two families is not
    // checked, because their requests may interleave.
    const auto count = [&](std::string_view family) {
        return std::ranges::count_if(urls,
                                     [&](const std::string& url) { return url.find(family) != url.npos; });
    };
    EXPECT_EQ(urls.size(), 6u);
    EXPECT_EQ(count("family=Inter:"), 3);
    EXPECT_EQ(count("family=Fira+Code:"), 3);
    EXPECT_EQ(h.app->global<WebFonts>().requested.size(), 2u);
}

}  // namespace
}  // namespace vemo_ui::theme::fonts
