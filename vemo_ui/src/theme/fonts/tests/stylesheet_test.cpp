/*
 * Checks the two pure text steps of the web font path: building the address a stylesheet is asked
 * for at, and reading faces back out of the CSS that comes in reply. Both tests walk a table of
 * inputs and expected results, with SCOPED_TRACE naming the row that failed. Nothing is sent or
 * stored here, so the rows need no order and share no state.
 */
#include <gtest/gtest.h>

#include "vemo_ui/src/theme/fonts/web_font_fetch.hpp"

namespace vemo_ui::theme::fonts {
namespace {

TEST(StylesheetUrl, SendsTheFamilyWithPlusForSpaceAndTheWeights) {
    struct Case {
        std::string service;
        std::string family;
        std::string weights;
        std::string url;
    };
    const Case cases[] = {
        {"https://fonts.test/", "Noto Sans JP", "500;600",
         "https://fonts.test/css2?family=Noto+Sans+JP:wght@500;600"},
        {"https://fonts.test/", "Fira Code", "400", "https://fonts.test/css2?family=Fira+Code:wght@400"},
        {"https://fonts.test/v2", "Inter", "400;700", "https://fonts.test/v2/css2?family=Inter:wght@400;700"},
        // What would end the query or start another is percent-encoded, UTF-8 byte by byte.
        {"https://fonts.test/", "A&B #1", "400", "https://fonts.test/css2?family=A%26B+%231:wght@400"},
        {"https://fonts.test/", "Caf\xC3\xA9", "400", "https://fonts.test/css2?family=Caf%C3%A9:wght@400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(stylesheet_url(c.service, c.family, c.weights), c.url);
    }
}

TEST(Stylesheet, ReadsOneFacePerPieceWithAWeightAndAWebSource) {
    struct Case {
        const char* what;
        std::string css;
        // Expected faces in the order they stand in the css; an empty list means that no piece
        // qualified.
        std::vector<StylesheetFace> faces;
    };
    const Case cases[] = {
        {"a plain face",
         "@font-face { font-weight: 400; src: url(https://f.test/a.ttf) format('truetype'); }",
         {{400, "https://f.test/a.ttf"}}},
        {"a leading plus",
         "@font-face { font-weight: +600; src: url(https://f.test/b.ttf); }",
         {{600, "https://f.test/b.ttf"}}},
        {"a keyword weight is skipped",
         "@font-face { font-weight: bold; src: url(https://f.test/c.ttf); }",
         {}},
        {"a lone sign is skipped", "@font-face { font-weight: +; src: url(https://f.test/c.ttf); }", {}},
        {"an empty weight is skipped", "@font-face { font-weight: ; src: url(https://f.test/c.ttf); }", {}},
        {"above 65535 is skipped", "@font-face { font-weight: 65536; src: url(https://f.test/c.ttf); }", {}},
        {"65535 is read",
         "@font-face { font-weight: 65535; src: url(https://f.test/c.ttf); }",
         {{65535, "https://f.test/c.ttf"}}},
        {"a range is skipped", "@font-face { font-weight: 400 700; src: url(https://f.test/c.ttf); }", {}},
        {"no weight", "@font-face { src: url(https://f.test/c.ttf); }", {}},
        {"no source", "@font-face { font-weight: 400; src: local(Inter); }", {}},
        {"the weight runs to the piece's end",
         "@font-face { src: url(https://f.test/d.ttf); font-weight: 500",
         {{500, "https://f.test/d.ttf"}}},
        {"single quotes come off",
         "@font-face { font-weight: 400; src: url('https://f.test/e.ttf'); }",
         {{400, "https://f.test/e.ttf"}}},
        {"double quotes and spaces come off",
         "@font-face { font-weight: 400; src: url( \"https://f.test/e.ttf\" ); }",
         {{400, "https://f.test/e.ttf"}}},
        {"quotes that do not match stay, and so no download",
         "@font-face { font-weight: 400; src: url('https://f.test/e.ttf\"); }",
         {}},
        {"only http and https",
         "@font-face { font-weight: 400; src: url(file:///etc/passwd); }"
         "@font-face { font-weight: 500; src: url(data:font/ttf;base64,AAEAAA); }"
         "@font-face { font-weight: 600; src: url(/relative.ttf); }"
         "@font-face { font-weight: 700; src: url(HTTP://f.test/upper.ttf); }",
         {{700, "HTTP://f.test/upper.ttf"}}},
        {"the text before the first marker is a piece too",
         "/* latin */ font-weight: 400; src: url(https://f.test/0.ttf);"
         "@font-face { font-weight: 700; src: url(https://f.test/7.ttf); }",
         {{400, "https://f.test/0.ttf"}, {700, "https://f.test/7.ttf"}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares whole lists, so an extra face, a lost one or a changed order fails the row.
        EXPECT_EQ(parse_stylesheet(c.css), c.faces);
    }
}

}  // namespace
}  // namespace vemo_ui::theme::fonts
