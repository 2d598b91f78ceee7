#pragma once

// The text form of a link target, and the resolution of an href against the router's current
// location.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vemo_ui/router/src/location.hpp"

namespace vemo_router {

struct SinkError {
    std::string message;
    bool operator==(const SinkError&) const = default;
};

// Where write_href writes its text.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual std::expected<void, SinkError> write(std::string_view text) = 0;
};

// Appends to a string; never fails.
class StringSink final : public TextSink {
  public:
    std::expected<void, SinkError> write(std::string_view text) override {
        text_.append(text);
        return {};
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// An href or URL unchanged; a history step as "history(" step ")"; a location as its path, then "?"
// and the query when there is one, then "#" and the hash (percent-encoded with the fragment set)
// when there is one. Stops at the sink's first error and passes it on.
std::expected<void, SinkError> write_href(const LinkTarget& target, TextSink& sink);

// A location's copy, or an href resolved against `current`; nothing for a URL or a history step.
// An href is always joined below the whole current path ("/" in front of it makes no difference),
// then normalised: "." and empty segments dropped, ".." steps back, segments with "%" decoded (bytes
// that are not UTF-8 become U+FFFD) and every segment encoded again.
std::optional<Location> resolve_href(const LinkTarget& target, const Location& current);

}  // namespace vemo_router
