/*
 * Builds a fixed demonstration scene and opens it in a window. The constructor prepares what
 * outlives a frame (the decoded picture, the icon sources, the focus handles), and render builds a
 * fresh element tree from them on each call. Buttons act on the gallery through a weak handle: a
 * click raises the counter and calls notify, and nothing drawn here depends on that counter. The
 * text system is made separately and has to be given to the platform before the window opens,
 * since the scene names a family that the listed font files supply.
 */
#include "ui/examples/gallery.hpp"

#include <string_view>

#include "ui/image/decode_image.hpp"

namespace ui::gallery {

namespace {

// Has to name a family among the files of font_files, because the text system is made without
// system fonts to fall back on.
constexpr std::string_view kFamily = "DejaVu Sans";

// Four icons of 24 × 24 drawn with currentColor: a star, a check, a cross and a folder.
constexpr std::string_view kIcons[] = {
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M12 2l3.09 6.26L22 9.27l-5 4.87 "
    "1.18 "
    "6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01z' fill='currentColor'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M20 6 9 17l-5-5' fill='none' "
    "stroke='currentColor' stroke-width='2.5' stroke-linecap='round' stroke-linejoin='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M18 6 6 18M6 6l12 12' fill='none' "
    "stroke='currentColor' stroke-width='2.5' stroke-linecap='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 "
    "1 2 2v10a2 "
    "2 0 0 1-2 2H5a2 2 0 0 1-2-2z' fill='none' stroke='currentColor' stroke-width='2' "
    "stroke-linejoin='round'/></svg>",
};

// The picture: a small PPM decoded like any image file (a 4 × 4 grid of colours), drawn scaled up.
std::shared_ptr<const RenderImage> make_picture() {
    // P3 is the plain-text form of PPM: width, height and largest channel value, then one decimal
    // triple per pixel.
    std::string ppm = "P3\n4 4\n255\n";
    // Row by row, from the top left. Five colours repeat over rows of four, so each row starts one
    // step earlier in the cycle, and the red of entries 0, 5, 10 and 15 runs down the diagonal.
    // The count has to stay 4 × 4 = 16 to match the header.
    const int colours[16][3] = {{230, 57, 70},   {241, 250, 238}, {168, 218, 220}, {69, 123, 157},
                                {29, 53, 87},    {230, 57, 70},   {241, 250, 238}, {168, 218, 220},
                                {69, 123, 157},  {29, 53, 87},    {230, 57, 70},   {241, 250, 238},
                                {168, 218, 220}, {69, 123, 157},  {29, 53, 87},    {230, 57, 70}};
    for (const auto& c : colours) {
        ppm += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
    }
    auto decoded = decode_image(std::span(reinterpret_cast<const std::uint8_t*>(ppm.data()), ppm.size()));
    // The input is constant, so a failure here is a mistake in the program, not bad data. The next
    // line dereferences the result.
    expect(decoded.has_value(), "the gallery's built-in picture decodes");
    return std::make_shared<const RenderImage>(std::move(*decoded));
}

AccessibilityProperties named(AccessibilityRole role, std::string name) {
    AccessibilityProperties properties;
    properties.role = role;
    properties.name = std::move(name);
    return properties;
}

// Returns a new Div by value, so a caller may go on styling it or move it into a parent.
Div card() {
    return div()
        .w(px(128))
        .h(px(72))
        .bg(white())
        .rounded(10)
        .border(1)
        .border_color(rgb(0xdee2e6))
        .shadow({BoxShadow{rgba(0x1a1d2040), {0, 6}, 16, 0}});
}

}  // namespace

// Joins paths without looking at the disk; a file that is absent shows up when make_text_system
// adds it.
std::vector<std::filesystem::path> font_files(const std::filesystem::path& font_dir) {
    return {font_dir / "truetype/dejavu/DejaVuSans.ttf", font_dir / "truetype/dejavu/DejaVuSans-Bold.ttf",
            font_dir / "opentype/ipafont-gothic/ipag.ttf"};
}

std::expected<std::unique_ptr<FreeTypeTextSystem>, TextError> make_text_system(
    const std::filesystem::path& font_dir) {
    auto text = std::make_unique<FreeTypeTextSystem>(make_no_system_fonts());
    const auto files = font_files(font_dir);
    // On failure the half-built text system is destroyed on return and the caller gets the font
    // error unchanged.
    if (auto added = text->add_font_files(files); !added) {
        return std::unexpected(added.error());
    }
    return text;
}

Gallery::Gallery() : picture_(make_picture()) {
    for (std::string_view icon : kIcons) {
        // An icon keeps its own copy of the markup and one id for the gallery's lifetime, so
        // successive renders hand out the same source object.
        icons_.push_back(
            std::make_shared<const SvgSource>(SvgSource{RenderImage::next_id(), std::string(icon)}));
    }
    // The count is tied to the labels in render, which are indexed by the position of the handle:
    // a fourth handle would need a fourth label.
    for (int i = 0; i < 3; ++i) {
        buttons_.push_back(FocusHandle::create());
        buttons_.back().tab_stop(true);
    }
}

AnyElement Gallery::render(Window&, Context<Gallery>& cx) {
    const Hsla ink = rgb(0x212529);
    const Hsla muted = rgb(0x6c757d);
    const Hsla accent = rgb(0x1c7ed6);

    // Boxes: a card with a shadow, per-corner radii and per-edge borders, an inset shadow, a pill.
    Div boxes = div().flex_row().gap(px(20)).items_center();
    boxes.child(card());
    // The four edge widths differ, and so do the four radii, so a mix-up of sides or corners would
    // show.
    boxes.child(div()
                    .w(px(128))
                    .h(px(72))
                    .bg(rgb(0xe7f5ff))
                    .border_t(4)
                    .border_r(1)
                    .border_b(8)
                    .border_l(2)
                    .border_color(accent)
                    .rounded_corners(Corners{0, 24, 8, 32}));
    // (No background: the div paints its shadows before its background, which would cover an inset one.)
    boxes.child(div()
                    .w(px(128))
                    .h(px(72))
                    .rounded(16)
                    .border(1)
                    .border_color(rgb(0xdee2e6))
                    .shadow({BoxShadow{rgba(0x00000066), {0, 2}, 10, 2, true}}));
    // A radius of 20 is half the height of 40, which makes both ends semicircles.
    boxes.child(div()
                    .w(px(128))
                    .h(px(40))
                    .bg(rgb(0x2f9e44))
                    .rounded(20)
                    .shadow({BoxShadow{rgba(0x2f9e4466), {0, 8}, 20, -4}}));

    // Text: sizes, weights, a truncated line and a kana line.
    Div type = div().flex_col().gap(px(4)).text_color(ink);
    // Size and weight go on the enclosing div because a text element has no box of its own and
    // reads the inherited text style at layout.
    type.child(
        div().text_size(px(24)).font_weight(FontWeight::bold()).child(text("Kavrel gallery, 24 px bold")));
    type.child(div().text_size(px(16)).child(text("Sixteen pixels, regular: AV To fi fl")));
    // The loaded DejaVu files are regular and bold, with no face at 600 between them.
    type.child(div()
                   .text_size(px(13))
                   .font_weight(FontWeight::semibold())
                   .text_color(muted)
                   .child(text("Thirteen pixels at weight 600 (the bold face)")));
    type.child(div().text_size(px(12)).child(text("Twelve pixels, regular, for the small print")));
    // The fixed width is what makes the truncation happen: the text is wrapped at the width of its
    // box, and a line that fits would be left whole.
    type.child(div()
                   .w(px(300))
                   .text_size(px(14))
                   .truncate()
                   .bg(rgb(0xf8f9fa))
                   .p(px(4))
                   .rounded(4)
                   .child(text("This sentence is far too long for its box, so it ends with an ellipsis")));
    // DejaVu Sans has no kana, so these glyphs have to come from the IPAGothic file in font_files.
    type.child(div().text_size(px(20)).text_color(rgb(0x862e9c)).child(text("ひらがな・カタカナ・かな")));

    // An image and icons.
    Div media = div().flex_row().gap(px(16)).items_center();
    media.child(img(picture_).size(px(96)).rounded(12));
    // Shares the decoded picture with the image above. A radius of 24 on a 48 pixel square gives a
    // circle.
    media.child(img(picture_).grayscale().size(px(48)).rounded(24));
    // Indexed together with icons_, so it needs an entry for each icon in kIcons.
    const Hsla icon_colours[] = {rgb(0xf59f00), rgb(0x2f9e44), rgb(0xe03131), accent};
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        // The text colour is what currentColor in the icon's markup stands for.
        media.child(svg(icons_[i]).size(px(i == 0 ? 40 : 28)).text_color(icon_colours[i]));
    }

    // Buttons with hover, press and keyboard-focus styles.
    Div buttons = div().flex_row().gap(px(12));
    // In the order of the focus handles. A label is also the end of its button's element id, such
    // as button-Cancel, and test scripts find the button by that id.
    const char* labels[] = {"Install", "Options", "Cancel"};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The first button alone is filled with the accent colour and has no border; the hover and
        // press colours follow the same choice.
        const bool primary = i == 0;
        buttons.child(
            div()
                .id(ElementId(std::string("button-") + labels[i]))
                .track_focus(buttons_[i])
                .accessibility(named(AccessibilityRole::Button, labels[i]))
                .p_x(px(16))
                .h(px(36))
                .items_center()
                .justify_center()
                .rounded(8)
                .text_size(px(14))
                .font_weight(FontWeight::semibold())
                .bg(primary ? accent : white())
                .text_color(primary ? white() : ink)
                .border(primary ? 0 : 1)
                .border_color(rgb(0xced4da))
                .cursor_pointer()
                .hover(
                    [primary](StyleRefinement& s) { s.background = primary ? rgb(0x1971c2) : rgb(0xf1f3f5); })
                .active(
                    [primary](StyleRefinement& s) { s.background = primary ? rgb(0x1864ab) : rgb(0xe9ecef); })
                .focus_visible([](StyleRefinement& s) {
                    // With no offset and no blur, a spread of 3 draws a solid ring around the
                    // button. Being a shadow, it leaves the layout as it was, where a wider border
                    // could shift the label.
                    s.box_shadows = std::vector<BoxShadow>{BoxShadow{rgba(0x4dabf7cc), {0, 0}, 0, 3}};
                })
                .on_click([handle = cx.weak_entity()](const ClickEvent&, Window&, App& app) {
                    (void)handle.update(app, [](Gallery& gallery, Context<Gallery>& c) {
                        // All the buttons share this handler, so clicks on different ones add up.
                        // The handle is weak so that the callback doesn't keep the gallery alive,
                        // and the result of update is dropped because there is nothing to count
                        // once the gallery is gone.
                        ++gallery.clicks_;
                        c.notify();
                    });
                })
                .child(text(labels[i])));
    }

    // The family, size and colour set here are inherited by the text below unless a nearer div
    // overrides them. The sections are moved in, so their variables are spent afterwards.
    return div()
        .size_full()
        .flex_col()
        .gap(px(20))
        .p(px(24))
        .bg(rgb(0xf1f3f5))
        .font_family(std::string(kFamily))
        .text_size(px(14))
        .text_color(ink)
        .accessibility(named(AccessibilityRole::Group, "Gallery"))
        .child(std::move(boxes))
        .child(std::move(type))
        .child(std::move(media))
        .child(std::move(buttons));
}

// A failure to open the window is passed to the caller, who decides whether to quit.
std::expected<WindowHandle<Gallery>, PlatformError> open_gallery(App& app) {
    WindowOptions options;
    options.bounds = WindowBounds::centered(kWindowSize);
    options.titlebar = TitlebarOptions{"Kavrel UI gallery", true};
    options.decorations = WindowDecorations::Client;
    // A fixed size keeps the layout at kWindowSize, which the reference screenshots rely on.
    options.is_resizable = false;
    options.inactive_frame_interval = std::chrono::milliseconds(100);
    return app.open_window(options, [](Window&, App& a) { return a.new_entity(Gallery()); });
}

}  // namespace ui::gallery
