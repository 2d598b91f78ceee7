// Setup::render: the frame every screen shares. Sections:
//   root provider   the library's App around the view
//   title bar       the title row and the bar with minimise and close
//   header          the app's identity and the stepper
//   content, footer the screen's elements fading in, and its buttons
//   render          the steps in order

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "src/setup/animation.hpp"
#include "src/setup/setup.hpp"
#include "src/setup/window/builders.hpp"
#include "src/setup/window/job_screens.hpp"
#include "src/setup/window/ready_screen.hpp"
#include "src/setup/window/setup_view.hpp"
#include "ui/animation/animation.hpp"
#include "ui/elements/elements.hpp"
#include "vemo_ui/src/components/icon/icon.hpp"
#include "vemo_ui/src/components/providers/app.hpp"
#include "vemo_ui/src/components/window/title_bar.hpp"
#include "vemo_ui/src/components/window/window_frame.hpp"

namespace kavrel::setup {

namespace view {

namespace {

using vemo_ui::components::icon::Icon;
namespace window = vemo_ui::components::window;
namespace providers = vemo_ui::components::providers;

// --- Root provider --------------------------------------------------------------------------------

// The library's root provider: `App` "kavrel" in "en" with the toaster "app-toaster", which adds
// the overlay layer, the toasts and the live regions, and keeps the theme in step with the system.
ui::AnyElement root_provider(ui::AnyElement child) {
    providers::App app(ui::ElementId("kavrel"));
    app.locale = providers::locale_of("en");
    app.children.push_back(std::move(child));
    return app;
}

// --- Title bar ------------------------------------------------------------------------------------

ui::AnyElement title_row(const Setup& setup, const Theme& theme) {
    // The zero minimum width lets the row become narrower than its text. The name is the child
    // that may shrink, while the slash and the role word keep their widths, so a long name gives
    // way before it pushes them out.
    ui::Div row =
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(ui::rems(0.5f))
            .min_w(ui::px(0))
            .child(app_icon("title-icon", setup.icon, 18, theme))
            .child(single_line_text(shown_name(setup), kTextSm, theme.text_strong(), ui::FontWeight::bold())
                       .flex_shrink());
    // Null in the two modes without a bundle, which then show the name alone, with neither slash
    // nor role word.
    const char* role = setup.mode.get<LaunchMode::Install>() != nullptr     ? "Setup"
                       : setup.mode.get<LaunchMode::Uninstall>() != nullptr ? "Uninstall"
                                                                            : nullptr;
    if (role != nullptr) {
        row.child(static_text("/", kTextSm, theme.text_faint()).flex_shrink_0());
        row.child(static_text(role, kTextSm, theme.text_soft()).flex_shrink_0());
    }
    return row;
}

ui::AnyElement title_bar(const Setup& setup, const Theme& theme) {
    window::TitleBar bar(ui::ElementId("titlebar"));
    bar.controls = {window::WindowControl::Minimize, window::WindowControl::Close};
    bar.start.push_back(title_row(setup, theme));
    return bar;
}

// --- Header ---------------------------------------------------------------------------------------

struct Identity {
    // An absent value here draws nothing: the header leaves the kana or the whole version line out
    // rather than showing an empty text.
    std::optional<std::string> kana;
    std::optional<std::string> version;
};

Identity identity_of(const Setup& setup) {
    const bundle::Manifest* manifest = nullptr;
    if (const auto* install = setup.mode.get<LaunchMode::Install>()) {
        manifest = &install->bundle->manifest;
    } else if (const auto* uninstall = setup.mode.get<LaunchMode::Uninstall>()) {
        manifest = &uninstall->bundle->manifest;
    }
    if (manifest == nullptr) {
        return {std::string(kProductKana), std::nullopt};
    }
    std::string version = "Version " + manifest->version;
    if (manifest->publisher) {
        version += " · " + *manifest->publisher;
    }
    return {manifest->kana, std::move(version)};
}

// The two flags are independent: the last step of a finished run is both done and current, and a
// step still to come is neither.
struct Phase {
    bool done = false;
    bool current = false;
};

// Step `i` is compared with the current phase `p`. On Working (p = 1) step 0 is done, step 1
// current and step 2 neither. On Done (p = 2) the second condition marks step 2 done as well;
// without it the last step would keep an open ring after the job had finished.
Phase phase_state(std::size_t i, std::size_t p, Screen screen) {
    return {.done = i < p || (i == p && screen == Screen::Done), .current = i == p};
}

// The order of the checks matters. Done comes first because the final step is also current and
// must get the check mark; Failed comes before the plain current case because it differs from it
// only by the screen. What falls through is a later step, drawn as an empty ring.
ui::AnyElement phase_marker(Phase phase, Screen screen, const Theme& theme) {
    ui::Div marker =
        ui::div().size(ui::px(16)).flex_shrink_0().rounded(9999).flex().items_center().justify_center();
    if (phase.done) {
        return std::move(marker)
            .bg(theme.primary())
            .child(Icon("i-lucide-check").size(10).color(theme.text_on_inverse()));
    }
    if (phase.current && screen == Screen::Failed) {
        return std::move(marker)
            .bg(theme.error())
            .child(Icon("i-lucide-x").size(10).color(theme.text_on_inverse()));
    }
    if (phase.current) {
        return std::move(marker)
            .border(1)
            .border_color(theme.primary())
            .child(ui::div().size(ui::px(6)).rounded(9999).bg(theme.primary()));
    }
    return std::move(marker).border(1).border_color(theme.border_emphasis());
}

// Draws the three steps with a connector before each one but the first. The connector leading to
// step `i` is lit when that step has been reached (i <= p), so Working shows the first lit and the
// second muted, and a failed job keeps the same connectors as a running one.
ui::AnyElement stepper(const Setup& setup, const std::array<const char*, 3>& labels, const Theme& theme) {
    const std::size_t p = current_phase(setup.screen);
    ui::Div row =
        ui::div().id("stepper").flex().flex_row().items_center().gap(ui::rems(0.375f)).flex_shrink_0();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            row.child(ui::div()
                          .w(ui::px(12))
                          .h(ui::px(1))
                          .flex_shrink_0()
                          .bg(i <= p ? theme.primary().opacity(0.6f) : theme.border_emphasis()));
        }
        const Phase phase = phase_state(i, p, setup.screen);
        const ui::Hsla label_color = phase.current || phase.done ? theme.text_strong() : theme.text_faint();
        row.child(ui::div()
                      .id(ui::ElementId::named_integer("phase", static_cast<std::int64_t>(i)))
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(ui::rems(0.375f))
                      .child(phase_marker(phase, setup.screen, theme))
                      .child(static_text(labels[i], kTextXs, label_color, ui::FontWeight::medium())));
    }
    return row;
}

// The header's height is fixed by its parts: the 48 px icon, 20 px of padding above and below and
// two 1 px borders make 90 px. The content area gets what the title bar, header and footer leave,
// so a change here moves the screens and the positions the frame tests expect.
ui::AnyElement header(const Setup& setup, const Theme& theme) {
    const Identity identity = identity_of(setup);
    ui::Div name_row =
        ui::div()
            .flex()
            .flex_row()
            .items_baseline()
            .gap(ui::rems(0.5f))
            .min_w(ui::px(0))
            .child(single_line_text(shown_name(setup), kTextLg, theme.text_strong(), ui::FontWeight::bold())
                       .flex_shrink());
    if (identity.kana) {
        name_row.child(static_text(*identity.kana, kTextSm, theme.text_faint()).flex_shrink_0());
    }
    // This column takes the width the icon and stepper leave. Its zero minimum lets it shrink
    // below the name's natural width; otherwise a long name would push the stepper out of the
    // header.
    ui::Div texts = ui::div()
                        .flex()
                        .flex_col()
                        .flex_1()
                        .min_w(ui::px(0))
                        .gap(ui::rems(0.125f))
                        .child(std::move(name_row));
    if (identity.version) {
        texts.child(single_line_text(*identity.version, kTextXs, theme.text_soft()));
    }
    ui::Div row = ui::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(ui::rems(1))
                      .child(app_icon("header-icon", setup.icon, 48, theme))
                      .child(std::move(texts));
    // The modes without a bundle have no labels, and the text column then extends to the header's
    // right padding.
    if (const auto labels = stepper_labels(setup.mode)) {
        row.child(stepper(setup, *labels, theme));
    }
    return ui::div()
        .id("header")
        .flex_col()
        .flex_shrink_0()
        .p_x(ui::rems(2))
        .p_y(ui::rems(1.25f))
        .border_t(1)
        .border_b(1)
        .border_color(theme.border())
        .child(std::move(row));
}

// --- Content and footer ---------------------------------------------------------------------------

// The screen's elements keep their heights: a screen taller than the area scrolls rather than cut
// anything off or slide under the footer.
ui::AnyElement content_area(Screen screen, std::vector<ui::AnyElement> elements) {
    // The area takes the height left between header and footer. The zero minimum height is what
    // makes it scroll: without it the area could not become smaller than its elements and would
    // press on the footer instead.
    ui::Div content = ui::div()
                          .id("content")
                          .flex()
                          .flex_col()
                          .flex_1()
                          .min_h(ui::px(0))
                          .overflow_y_scroll()
                          .gap(ui::rems(kContentGapRem))
                          .p_x(ui::rems(2))
                          .p_t(ui::rems(kContentPaddingTopRem))
                          .p_b(ui::rems(kContentPaddingBottomRem));
    // The wrapper puts the no-shrink rule on whatever element the screen supplied, so a screen
    // need not set it on its own elements.
    for (ui::AnyElement& element : elements) {
        content.child(ui::div().flex_col().flex_shrink_0().child(std::move(element)));
    }
    ui::Animation enter;
    enter.duration = kEnterDuration;
    enter.easing = ease_out_quint;
    // The animation is keyed by the screen's id. A redraw of the same screen finds the same key
    // and carries on, so progress updates on Working don't restart it; a new screen brings a new
    // key and starts from the beginning.
    return ui::with_animation(std::move(content), ui::ElementId(screen_id(screen)), std::move(enter),
                              [](ui::StyleRefinement& style, float t) { enter_transition(style, t); });
}

ui::AnyElement footer(std::vector<ui::AnyElement> buttons, const Theme& theme) {
    // The fixed height keeps the content area's size the same whatever buttons a screen gives,
    // even none. Buttons are packed at the right edge in the order of the vector, so the last one
    // stands outermost.
    return ui::div()
        .id("footer")
        .flex()
        .flex_row()
        .h(ui::px(64))
        .flex_shrink_0()
        .p_x(ui::rems(2))
        .items_center()
        .justify_end()
        .gap(ui::rems(0.5f))
        .border_t(1)
        .border_color(theme.border())
        .children(std::move(buttons));
}

// Working is the one screen built without the handle. The others receive a weak one, so their
// controls don't keep the Setup alive.
ScreenParts screen_parts(const Setup& setup, const ui::WeakEntity<Setup>& handle, const Theme& theme) {
    switch (setup.screen) {
        case Screen::Ready:
            return ready_screen(setup, handle, theme);
        case Screen::Working:
            return working_screen(setup, theme);
        case Screen::Done:
            return done_screen(setup, handle, theme);
        case Screen::Failed:
            return failed_screen(setup, handle, theme);
    }
    // Reached only by a value outside the enumeration; `screen_id` and `current_phase` fall back
    // to Ready in the same way, so the three agree.
    return ready_screen(setup, handle, theme);
}

}  // namespace

// The four ids must stay distinct, since two screens sharing one would not be told apart by the
// entrance animation keyed on it.
const char* screen_id(Screen screen) {
    switch (screen) {
        case Screen::Ready:
            return "ready";
        case Screen::Working:
            return "working";
        case Screen::Done:
            return "done";
        case Screen::Failed:
            return "failed";
    }
    return "ready";
}

// Failed shares the middle phase with Working, so the cross lands on the step that was running and
// the first step keeps its check. The result indexes the three stepper labels and must stay within
// 0 to 2.
std::size_t current_phase(Screen screen) {
    switch (screen) {
        case Screen::Ready:
            return 0;
        case Screen::Working:
        case Screen::Failed:
            return 1;
        case Screen::Done:
            return 2;
    }
    return 0;
}

// The middle label names the job itself, so it is the one marked while the job runs or after it
// fails. `header` takes an empty result as the sign to draw no stepper.
std::optional<std::array<const char*, 3>> stepper_labels(const LaunchMode& mode) {
    if (mode.get<LaunchMode::Install>() != nullptr) {
        return std::array<const char*, 3>{"Choose", "Install", "Done"};
    }
    if (mode.get<LaunchMode::Uninstall>() != nullptr) {
        return std::array<const char*, 3>{"Confirm", "Remove", "Done"};
    }
    return std::nullopt;
}

// The byte is compared with the highest accepted style before the cast, so an out-of-range number
// never becomes an enumerator: 3 gives Square, while 9 gives Default. The input region and
// background keep the defaults of FrameSettings.
FrameSettings frame_settings(const std::array<std::uint8_t, 4>& style) {
    const std::uint8_t corner = style[2];
    return {.corner = corner <= static_cast<std::uint8_t>(window::CornerStyle::Square)
                          ? static_cast<window::CornerStyle>(corner)
                          : window::CornerStyle::Default};
}

}  // namespace view

// Everything is rebuilt from the Setup's current state on each call, so a handler changes the
// picture by changing that state. Content and footer come out of one `screen_parts` call and
// therefore belong to the same screen. The shared pointer keeps the theme alive while the helpers
// read it by reference.
ui::AnyElement Setup::render(ui::Window&, ui::Context<Setup>& cx) {
    const std::shared_ptr<const view::Theme> theme = vemo_ui::theme::theme(cx.app());
    // 1: the screen's parts.
    view::ScreenParts parts = view::screen_parts(*this, cx.weak_entity(), *theme);
    // 8: the window frame (the theme's background and text colours), holding in order the title bar
    // (4, 5), the header (6, 7), the content (2) and the footer (3).
    const view::FrameSettings settings = view::frame_settings(frame_style);
    vemo_ui::components::window::WindowFrame frame;
    frame.input_region = settings.input_region;
    frame.corner = settings.corner;
    frame.background = settings.background;
    // The children stack from top to bottom in the order they are added, and the content is the
    // one that stretches.
    frame.children.push_back(view::title_bar(*this, *theme));
    frame.children.push_back(view::header(*this, *theme));
    frame.children.push_back(view::content_area(screen, std::move(parts.content)));
    frame.children.push_back(view::footer(std::move(parts.footer), *theme));
    // 9: the root provider around it all.
    return view::root_provider(std::move(frame));
}

}  // namespace kavrel::setup
