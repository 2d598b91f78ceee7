/*
 * Copies link targets and compares them by the kind their variant holds.
 */
#include "vemo_ui/router/src/location.hpp"

namespace vemo_router {

LinkTarget clone_link_target(const LinkTarget& target) {
    return target;
}

bool same_link_target(const LinkTarget& a, const LinkTarget& b) {
    // Unequal kinds must leave here, because std::get below throws on a mismatch. An href "setup"
    // and a URL "setup" therefore differ.
    if (a.kind.index() != b.kind.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& left) {
            using Kind = std::decay_t<decltype(left)>;
            const Kind& right = std::get<Kind>(b.kind);
            if constexpr (std::is_same_v<Kind, LinkTarget::Location>) {
                return left.location == right.location;
            } else if constexpr (std::is_same_v<Kind, LinkTarget::History>) {
                return left.step == right.step;
            } else {
                // Href and Url both land here.
                return left.text == right.text;
            }
        },
        a.kind);
}

}  // namespace vemo_router
