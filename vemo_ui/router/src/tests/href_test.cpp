// The text form of link targets and the resolution of hrefs.

#include <gtest/gtest.h>

#include <algorithm>

#include "vemo_ui/router/src/href.hpp"
#include "vemo_ui/router/src/tests/fake_router.hpp"

namespace vemo_router {
namespace {

using testing::href_of;

LinkTarget href(const char* text) {
    return {LinkTarget::Href{SharedText(text)}};
}

struct ResolveCase {
    const char* current_path;
    const char* current_query;
    const char* current_hash;
    const char* href;
    Location expected;
};

TEST(ResolveHref, JoinsBelowTheCurrentPathAndNormalises) {
    const ResolveCase cases[] = {
        // Below the whole current path, not beside its last segment.
        {"/docs/intro", "", "", "setup", {"/docs/intro/setup", "", ""}},
        {"/docs/intro", "", "", "../api", {"/docs/api", "", ""}},
        // A leading slash does not make an href absolute.
        {"/docs", "", "", "/about", {"/docs/about", "", ""}},
        {"/", "", "", "..", {"/", "", ""}},
        {"/a", "", "", "../../..", {"/", "", ""}},
        {"/a/b", "q=1", "top", "", {"/a/b", "", ""}},
        {"/a", "", "", "./b//c/.", {"/a/b/c", "", ""}},
        // Segments: decoded when they hold "%", then encoded again.
        {"/", "", "", "a%2Fb", {"/a%2Fb", "", ""}},
        {"/", "", "", "a b", {"/a%20b", "", ""}},
        {"/", "", "", "caf%c3%a9", {"/caf%C3%A9", "", ""}},
        {"/", "", "", "%FF", {"/%EF%BF%BD", "", ""}},
        {"/", "", "", "%E2%82", {"/%EF%BF%BD", "", ""}},  // one invalid sequence, one U+FFFD
        {"/", "", "", "%C0%AF", {"/%EF%BF%BD%EF%BF%BD", "", ""}},
        {"/", "", "", "100%", {"/100%25", "", ""}},  // a "%" without two digits stays
        {"/", "", "", "%zz%4", {"/%25zz%254", "", ""}},
        {"/", "", "", "%2E%2E", {"/%2E%2E", "", ""}},  // not a parent step
        {"/a", "", "", "%2e", {"/a/%2E", "", ""}},
        {"/", "", "", "x[1]^{}|\\`", {"/x%5B1%5D%5E%7B%7D%7C%5C%60", "", ""}},
        {"/", "", "", "caf\xC3\xA9", {"/caf%C3%A9", "", ""}},
        // Query and hash: cut at the first "#", then at the first "?"; never decoded or encoded.
        {"/", "", "", "x?y#z?w", {"/x", "y", "z?w"}},
        {"/p", "", "", "q?a b#c d", {"/p/q", "a b", "c d"}},
        {"/p", "", "", "q#", {"/p/q", "", ""}},
        // "?" first: keeps the path, replaces query and hash.
        {"/p", "old", "keep", "?new", {"/p", "new", ""}},
        {"/p", "old", "keep", "?new#h", {"/p", "new", "h"}},
        {"/p", "old", "keep", "?", {"/p", "", ""}},
        // "#" first: keeps path and query, replaces the hash.
        {"/p", "q", "old", "#new", {"/p", "q", "new"}},
        {"/p", "q", "old", "#", {"/p", "q", ""}},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.href);
        const Location current{c.current_path, c.current_query, c.current_hash};
        EXPECT_EQ(resolve_href(href(c.href), current), c.expected);
    }
}

TEST(ResolveHref, ALocationIsCopiedAndUrlsAndHistoryStepsGiveNothing) {
    const Location current{"/docs", "", ""};
    const Location fixed{"/x y", "a b", "c"};
    EXPECT_EQ(resolve_href({LinkTarget::Location{fixed}}, current), fixed);
    EXPECT_EQ(resolve_href({LinkTarget::Url{SharedText("https://example.com/a")}}, current), std::nullopt);
    EXPECT_EQ(resolve_href({LinkTarget::History{-1}}, current), std::nullopt);
}

TEST(WriteHref, WritesEachKind) {
    const struct {
        LinkTarget target;
        const char* expected;
    } cases[] = {
        {href("../api?x#y z"), "../api?x#y z"},
        {{LinkTarget::Url{SharedText("https://example.com/a b")}}, "https://example.com/a b"},
        {{LinkTarget::History{-1}}, "history(-1)"},
        {{LinkTarget::History{3}}, "history(3)"},
        // Path and query as they are; the hash with the fragment set.
        {{LinkTarget::Location{{"/a b", "c d", "e f<\"`>#%"}}}, "/a b?c d#e%20f%3C%22%60%3E#%"},
        {{LinkTarget::Location{{"/a", "", "top"}}}, "/a#top"},
        {{LinkTarget::Location{{"/a", "q", ""}}}, "/a?q"},
        {{LinkTarget::Location{{"/", "", "caf\xC3\xA9"}}}, "/#caf%C3%A9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(href_of(c.target), c.expected);
    }
}

TEST(WriteHref, StopsAtTheSinksFirstError) {
    struct FailingSink final : TextSink {
        int writes = 0;
        int fail_at = 0;
        std::expected<void, SinkError> write(std::string_view) override {
            if (++writes == fail_at) {
                return std::unexpected(SinkError{"full"});
            }
            return {};
        }
    };
    // Four writes: the path, "?", the query, "#" with the hash.
    const LinkTarget target{LinkTarget::Location{{"/a", "q", "h"}}};
    for (int fail_at = 1; fail_at <= 5; ++fail_at) {
        SCOPED_TRACE(fail_at);
        FailingSink sink;
        sink.fail_at = fail_at;
        const auto written = write_href(target, sink);
        EXPECT_EQ(written.has_value(), fail_at == 5);
        EXPECT_EQ(sink.writes, std::min(fail_at, 4));
        if (!written) {
            EXPECT_EQ(written.error().message, "full");
        }
    }
}

TEST(LinkTargetSameness, ComparesKindAndContents) {
    const LinkTarget a = href("setup");
    const LinkTarget long_href = href("a/long/href/that/is/not/stored/inline");
    EXPECT_TRUE(same_link_target(a, clone_link_target(a)));
    EXPECT_TRUE(same_link_target(long_href, clone_link_target(long_href)));
    EXPECT_FALSE(same_link_target(a, href("setup2")));
    EXPECT_FALSE(same_link_target(a, {LinkTarget::Url{SharedText("setup")}}));
    EXPECT_TRUE(
        same_link_target({LinkTarget::Location{{"/a", "b", "c"}}}, {LinkTarget::Location{{"/a", "b", "c"}}}));
    EXPECT_FALSE(
        same_link_target({LinkTarget::Location{{"/a", "b", "c"}}}, {LinkTarget::Location{{"/a", "b", ""}}}));
    EXPECT_EQ(SharedText::from_static("static text").view(), "static text");
}

}  // namespace
}  // namespace vemo_router
