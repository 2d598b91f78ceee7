#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace vemo_router {

namespace detail {
inline constexpr std::size_t kInlineTextSize = 22;
struct InlineText {
    std::array<char, kInlineTextSize> bytes{};
    std::uint8_t size = 0;
};
}  // namespace detail

// An immutable text that is cheap to copy: short texts are stored inline, longer ones shared by a
// counted reference, and texts in static storage referred to.
class SharedText {
  public:
    SharedText() = default;
    // A copy of `text`: inline when short, else shared.
    explicit SharedText(std::string_view text) {
        if (text.size() <= detail::kInlineTextSize) {
            Inline small;
            text.copy(small.bytes.data(), text.size());
            small.size = static_cast<std::uint8_t>(text.size());
            text_ = small;
        } else {
            text_ = std::make_shared<const std::string>(text);
        }
    }
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    // Refers to text that lives for the whole process (a literal).
    static SharedText from_static(std::string_view text) {
        SharedText shared;
        shared.text_ = text;
        return shared;
    }

    std::string_view view() const {
        if (const auto* small = std::get_if<Inline>(&text_)) {
            return {small->bytes.data(), small->size};
        }
        if (const auto* literal = std::get_if<std::string_view>(&text_)) {
            return *literal;
        }
        return *std::get<std::shared_ptr<const std::string>>(text_);
    }
    bool operator==(const SharedText& other) const { return view() == other.view(); }

  private:
    using Inline = detail::InlineText;
    std::variant<Inline, std::string_view, std::shared_ptr<const std::string>> text_;
};

}  // namespace vemo_router
