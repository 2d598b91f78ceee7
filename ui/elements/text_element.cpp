#include "ui/elements/text_element.hpp"

#include <algorithm>

#include "ui/runtime/app.hpp"

namespace ui {

Text::Text(std::string content, std::vector<TextRun> runs)
    : text_(std::move(content)), runs_(std::move(runs)) {}

Text::Text(Text&& other) noexcept : text_(std::move(other.text_)), runs_(std::move(other.runs_)) {}

LayoutId Text::request_layout(Window& window, App& app) {
    text_style_ = window.text_style();
    text_system_ = &app.text_system();
    cache_ = &window.line_layout_cache();
    const Font base = text_style_.font();
    // Face runs: the caller's runs over the text, the rest in the base face. Without runs of its own
    // the text is one run in the base face and colour, kept in the element (no list to allocate).
    font_run_list_.clear();
    run_colors_.clear();
    if (runs_.empty()) {
        font_runs_ = {};
        if (!text_.empty()) {
            single_run_ = {text_.size(), text_system_->resolve_font(base)};
            font_runs_ = std::span(&single_run_, 1);
        }
    }
    std::size_t covered = runs_.empty() ? text_.size() : 0;
    for (const TextRun& run : runs_) {
        const std::size_t len = std::min(run.len, text_.size() - covered);
        if (len == 0) {
            continue;
        }
        Font font = base;
        if (run.weight) {
            font.weight = *run.weight;
        }
        if (run.style) {
            font.style = *run.style;
        }
        font_run_list_.push_back({len, text_system_->resolve_font(font)});
        run_colors_.push_back(run.color.value_or(text_style_.color));
        covered += len;
    }
    if (covered < text_.size()) {
        font_run_list_.push_back({text_.size() - covered, text_system_->resolve_font(base)});
        run_colors_.push_back(text_style_.color);
    }
    if (!runs_.empty()) {
        font_runs_ = font_run_list_;
    }
    const FontId base_font = font_runs_.empty() ? text_system_->resolve_font(base) : font_runs_.front().font;
    const LineMetrics metrics = text_system_->metrics(base_font, text_style_.font_size);
    const float content = metrics.ascent + metrics.descent;
    switch (text_style_.line_height.kind) {
        case LineHeight::Kind::Normal:
            line_height_ = content + metrics.line_gap;
            break;
        case LineHeight::Kind::Px:
            line_height_ = text_style_.line_height.value;
            break;
        case LineHeight::Kind::Relative:
            line_height_ = text_style_.line_height.value * text_style_.font_size;
            break;
    }
    baseline_ = (line_height_ - content) / 2 + metrics.ascent;
    // A tree laid out again (an animation frame) keeps its shaped text while nothing changed; the
    // cache is told the lines are still in use.
    std::size_t digest = font_runs_.size();
    for (const FontRun& run : font_runs_) {
        digest = digest * 1000003 + run.len * 31 + run.font.value;
    }
    const bool reshaped =
        shaped_size_ != text_style_.font_size || shaped_runs_ != digest || paragraphs_.empty();
    if (reshaped) {
        paragraphs_ = shape_paragraphs(text_, text_style_.font_size, font_runs_, *text_system_, *cache_);
        shaped_size_ = text_style_.font_size;
        shaped_runs_ = digest;
        painted_width_.reset();
    } else {
        for (const ShapedParagraph& paragraph : paragraphs_) {
            cache_->layout_line(
                *text_system_,
                std::string_view(text_).substr(paragraph.start, paragraph.end - paragraph.start),
                shaped_size_, paragraph.runs);
        }
    }
    // Text has no box of its own: every node of it takes the default style.
    static const Style kTextBox;
    return window.request_measured_layout(kTextBox, *this);
}

bool Text::write_key(MeasureKey& key) const {
    // What measure reads. The shaped lines stand for the text and its faces: the line cache keeps
    // every line the last frame used, so one line's address in two passes is one line.
    key.add(std::uint64_t{text_.size()});
    key.add(text_style_.font_size);
    key.add(line_height_);
    key.add(baseline_);
    key.add(std::uint64_t{text_style_.white_space == WhiteSpace::Normal} |
            std::uint64_t{text_style_.text_overflow == TextOverflow::Ellipsis} << 1);
    for (const ShapedParagraph& paragraph : paragraphs_) {
        key.add(paragraph.line.get());
        key.add(std::uint64_t{paragraph.start});
        key.add(std::uint64_t{paragraph.end});
    }
    return true;
}

WrapRequest Text::wrap_request(std::optional<float> width) const {
    WrapRequest request;
    request.text = text_;
    request.font_size = text_style_.font_size;
    request.paragraphs = paragraphs_;
    request.width = width;
    request.wrap = text_style_.white_space == WhiteSpace::Normal;
    request.ellipsis = text_style_.text_overflow == TextOverflow::Ellipsis;
    return request;
}

Measured Text::measure(const MeasureRequest& request) {
    std::optional<float> width = request.known_width;
    if (!width && request.available_width.is_definite()) {
        width = request.available_width.value;
    }
    const bool ellipsis = text_style_.text_overflow == TextOverflow::Ellipsis;
    if (!width && request.available_width.kind == AvailableSpace::Kind::MinContent) {
        const WrapRequest probe = wrap_request(std::nullopt);
        if (probe.wrap) {
            width = longest_word_width(paragraphs_);
        } else if (ellipsis) {
            width = 0;  // a truncating line may shrink to its ellipsis
        }
    }
    Measured measured;
    measured.baseline = baseline_;
    // One paragraph that needs no break: its own width, one line.
    if (paragraphs_.size() == 1 && (!width || paragraphs_[0].line->layout.width <= *width)) {
        measured.size.width = request.known_width.value_or(paragraphs_[0].line->layout.width);
        measured.size.height = request.known_height.value_or(line_height_);
        return measured;
    }
    const TextExtent wrapped = measure_text(wrap_request(width), *text_system_, *cache_);
    measured.size.width = request.known_width ? *request.known_width : wrapped.width;
    if (!request.known_width && width && ellipsis && !wrap_request(width).wrap) {
        measured.size.width = std::min(wrapped.width, *width);
    }
    measured.size.height =
        request.known_height ? *request.known_height : line_height_ * static_cast<float>(wrapped.lines);
    return measured;
}

void Text::prepaint(Bounds bounds, Window&, App&) {
    if (painted_width_ == bounds.size.width) {
        return;
    }
    painted_ = wrap_text(wrap_request(bounds.size.width), *text_system_, *cache_);
    painted_width_ = bounds.size.width;
}

void Text::paint(Bounds bounds, Window& window, App&) {
    // The colour of the byte at `index` of the element's text.
    const auto color_at = [&](std::size_t index) {
        if (run_colors_.empty()) {
            return text_style_.color;  // one run in the text style's colour
        }
        std::size_t at = 0;
        for (std::size_t i = 0; i < font_runs_.size(); ++i) {
            at += font_runs_[i].len;
            if (index < at) {
                return run_colors_[i];
            }
        }
        return run_colors_.empty() ? text_style_.color : run_colors_.back();
    };
    float y = bounds.origin.y;
    for (const TextLine& line : painted_.lines) {
        float x = bounds.origin.x;
        if (text_style_.text_align == TextAlign::Center) {
            x += (bounds.size.width - line.width) / 2;
        } else if (text_style_.text_align == TextAlign::End) {
            x += bounds.size.width - line.width;
        }
        const std::size_t from = line.start - line.layout_start;
        const std::size_t to = line.end - line.layout_start;
        for (const ShapedRun& run : line.layout->runs) {
            for (const ShapedGlyph& glyph : run.glyphs) {
                std::size_t index = 0;
                if (line.truncated_at) {
                    // The ellipsis takes the colour of what it follows.
                    index = line.layout_start +
                            std::min(glyph.index, std::max<std::size_t>(*line.truncated_at, 1) - 1);
                } else if (glyph.index < from || glyph.index >= to) {
                    continue;
                } else {
                    index = line.layout_start + glyph.index;
                }
                const Point origin{x + glyph.position.x - line.x_offset, y + baseline_ + glyph.position.y};
                window.paint_glyph(origin, run.font, glyph.id, text_style_.font_size, color_at(index));
            }
        }
        y += line_height_;
    }
}

}  // namespace ui
