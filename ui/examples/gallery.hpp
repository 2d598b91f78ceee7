#pragma once

// The gallery: one window of the framework's drawing — boxes with borders, radii and shadows,
// text in several sizes and weights with truncation and a kana line, an image, SVG icons, and
// buttons with hover and keyboard-focus styles. The quickest way to look at the framework, and
// the scene of the screenshot tests and of bench/ui_gallery.

#include <filesystem>
#include <memory>
#include <vector>

#include "ui/elements/elements.hpp"
#include "ui/input/focus.hpp"
#include "ui/runtime/app.hpp"
#include "ui/text/freetype_text_system.hpp"

namespace ui::gallery {

// The gallery's window size: 640 × 540 logical pixels.
inline constexpr Size kWindowSize{640, 540};

// The faces it draws with, the same files on every build: DejaVu Sans (regular and bold) and, for
// the kana line, IPAGothic.
std::vector<std::filesystem::path> font_files(const std::filesystem::path& font_dir);

// A text system with just those faces (no system fonts): the same pixels everywhere.
std::expected<std::unique_ptr<FreeTypeTextSystem>, TextError> make_text_system(
    const std::filesystem::path& font_dir);

class Gallery {
  public:
    Gallery();
    AnyElement render(Window& window, Context<Gallery>& cx);

    // The buttons' focus handles, in tab order (tests move focus with them).
    const std::vector<FocusHandle>& buttons() const { return buttons_; }
    int clicks() const { return clicks_; }

  private:
    std::shared_ptr<const RenderImage> picture_;
    std::vector<std::shared_ptr<const SvgSource>> icons_;
    std::vector<FocusHandle> buttons_;
    int clicks_ = 0;
};

// Opens the gallery's window on the App's platform.
std::expected<WindowHandle<Gallery>, PlatformError> open_gallery(App& app);

}  // namespace ui::gallery
