/*
 * Stands in for an application's router in tests. Each override first appends a line of text to
 * `calls`, then returns the matching public field, so a test sets the fields beforehand and
 * compares the lines afterwards. Targets are written into those lines through href_of.
 */
#pragma once

// A router for tests: answers what the test set and records every call.

#include <string>
#include <string_view>
#include <vector>

#include "vemo_ui/router/src/href.hpp"
#include "vemo_ui/router/src/router.hpp"

namespace vemo_router::testing {

// Gives the text write_href produces, for example "history(-1)" for a step of -1. A write error is
// dropped, leaving whatever the sink took.
inline std::string href_of(const LinkTarget& target) {
    StringSink sink;
    (void)write_href(target, sink);
    return sink.text();
}

struct FakeRouter final : Router {
    Location current{.path = "/docs/intro"};
    bool active = false;
    // On by default, so that a history action gets as far as go() unless a test says otherwise.
    bool back = true;
    bool forward = true;
    bool skip = false;
    bool takes_modified = false;
    bool takes_navigation = true;

    // In call order across all methods, questions included, so comparing the whole list also
    // proves that nothing else was asked.
    std::vector<std::string> calls;

    // The calls recorded so far whose text starts with `prefix`, in order.
    std::vector<std::string> calls_starting_with(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& call : calls) {
            // The prefix is plain text matched at the start: "go" finds "go -1" but not
            // "can_go_back".
            if (call.starts_with(prefix)) {
                found.push_back(call);
            }
        }
        return found;
    }

    void go(std::int32_t step, ui::App&) override { calls.push_back("go " + std::to_string(step)); }
    Location location(ui::App&) override {
        calls.push_back("location");
        return current;
    }
    bool is_active(const Location& location, bool exact, ui::App&) override {
        // For example "is_active /docs/intro exact". Query and hash are left out of the record.
        calls.push_back("is_active " + location.path + (exact ? " exact" : ""));
        return active;
    }
    bool can_go_back(ui::App&) override {
        calls.push_back("can_go_back");
        return back;
    }
    bool can_go_forward(ui::App&) override {
        calls.push_back("can_go_forward");
        return forward;
    }
    bool skip_preload(ui::App&) override {
        calls.push_back("skip_preload");
        return skip;
    }
    void preload(const LinkTarget& target, ui::App&) override {
        calls.push_back("preload " + href_of(target));
    }
    bool open_modified(const LinkTarget& target, ui::App&) override {
        calls.push_back("open_modified " + href_of(target));
        return takes_modified;
    }
    bool navigate(const LinkTarget& target, bool flag, ui::App&) override {
        calls.push_back("navigate " + href_of(target) + (flag ? " flag" : ""));
        return takes_navigation;
    }
};

}  // namespace vemo_router::testing
