#pragma once

// The router package's vocabulary: where a router is or a link goes (Location), and what a link
// points at (LinkTarget).

#include <cstdint>
#include <string>
#include <variant>

#include "vemo_ui/router/src/shared_text.hpp"

namespace vemo_router {

struct Location {
    std::string path{};   // as resolve_href makes it: begins with "/", segments percent-encoded
    std::string query{};  // after "?", without it; never decoded or encoded here
    std::string hash{};   // after "#", without it; encoded only when written out
    bool operator==(const Location&) const = default;
};

struct LinkTarget {
    struct Location {
        vemo_router::Location location;
    };
    // An href, resolved against the router's current location.
    struct Href {
        SharedText text;
    };
    // An external address, opened by the system when no router takes it.
    struct Url {
        SharedText text;
    };
    // A step through the router's history.
    struct History {
        std::int32_t step = 0;
    };

    std::variant<Location, Href, Url, History> kind;
};

// A copy: a location's texts duplicated, an href's or URL's text shared.
LinkTarget clone_link_target(const LinkTarget& target);

// The same kind with equal contents: a location's three texts, an href's or URL's text (bytes
// compared), a history step.
bool same_link_target(const LinkTarget& a, const LinkTarget& b);

}  // namespace vemo_router
