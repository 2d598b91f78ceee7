/*
 * Describes a window start as text lines sent to a sink, opening no window: the mode's own lines
 * come first, then the accent and the screen.
 */
#include "src/main/window.hpp"

#include "kavrel-bundle/src/paths.hpp"

namespace kavrel {

namespace {

// Has one overload for each kind of mode, so std::visit won't compile if a new kind is left
// without one.
struct Describer {
    const LineSink& out;

    void operator()(const LaunchMode::Install& mode) const {
        out("window Install");
        out("title " + mode.bundle->manifest.name + " Setup");
        out("app " + mode.bundle->manifest.name + " " + mode.bundle->manifest.version);
    }
    void operator()(const LaunchMode::Uninstall& mode) const {
        out("window Uninstall");
        out("title Uninstall " + mode.bundle->manifest.name);
        out("folder " + bundle::path_to_utf8(mode.folder));
    }
    void operator()(const LaunchMode::Unusable& mode) const {
        out("window Unusable");
        out("title Kavrel");
        out("message " + mode.message);
    }
    void operator()(const LaunchMode::Empty&) const {
        out("window Empty");
        out("title Kavrel");
    }
};

}  // namespace

RunWindow text_window_stand_in(LineSink out) {
    // The closure owns the sink because it outlives this call; Describer only borrows it during
    // the visit.
    return [out = std::move(out)](const WindowStart& start) {
        std::visit(Describer{out}, start.mode.value());
        out("accent " + start.accent);
        out("screen Ready");
    };
}

}  // namespace kavrel
