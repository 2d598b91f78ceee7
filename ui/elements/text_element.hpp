#pragma once

// text(): a run of text in the inherited text style (family, size, weight, line height, colour,
// alignment, wrapping, truncation), optionally with runs that change the colour, weight or style of
// byte ranges. Lines break at "\n" and, unless the style says no-wrap, after white space where the
// line would pass the width its container gives it; a truncating style cuts its one line with "…".

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/core/color.hpp"
#include "ui/elements/element.hpp"
#include "ui/style/style.hpp"
#include "ui/text/font.hpp"
#include "ui/text/text_layout.hpp"

namespace ui {

struct TextRun {
    std::size_t len = 0;  // bytes
    std::optional<Hsla> color{};
    std::optional<FontWeight> weight{};
    std::optional<FontStyle> style{};
};

class Text final : public Element, private LayoutMeasure {
  public:
    explicit Text(std::string text, std::vector<TextRun> runs = {});
    Text(Text&& other) noexcept;

    const std::string& content() const { return text_; }
    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;
    // The lines of the last paint (tests).
    const WrappedText& lines() const { return painted_; }
    float line_height() const { return line_height_; }

  private:
    Measured measure(const MeasureRequest& request) override;
    bool ignores_available_height() const override { return true; }
    bool write_key(MeasureKey& key) const override;
    WrapRequest wrap_request(std::optional<float> width) const;

    std::string text_;
    std::vector<TextRun> runs_;
    // Per frame.
    TextStyle text_style_;
    std::span<const FontRun> font_runs_;  // into single_run_ or font_run_list_
    FontRun single_run_;
    std::vector<FontRun> font_run_list_;
    std::vector<ShapedParagraph> paragraphs_;
    std::vector<Hsla> run_colors_;  // per font run, when the text has runs of its own
    TextSystem* text_system_ = nullptr;
    LineLayoutCache* cache_ = nullptr;
    float line_height_ = 0;
    float baseline_ = 0;  // from the top of a line box
    WrappedText painted_;
    std::optional<float> painted_width_;  // what painted_ was wrapped at (kept while nothing changes)
    float shaped_size_ = -1;              // what paragraphs_ were shaped with
    std::size_t shaped_runs_ = 0;         // a digest of the face runs they were shaped with
};

inline Text text(std::string content, std::vector<TextRun> runs = {}) {
    return Text(std::move(content), std::move(runs));
}

}  // namespace ui
