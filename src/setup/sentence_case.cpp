#include "src/setup/sentence_case.hpp"

#include "kavrel-bundle/src/core/paths.hpp"
#include "ui/core/utf8.hpp"
#include "ui/unicode/upper_case.hpp"

namespace kavrel::setup {

namespace {

// The bytes of the text's first character: one well-formed UTF-8 sequence, or its first byte alone.
std::size_t first_character_size(std::string_view text) {
    std::string_view rest = text;
    if (bundle::decode_utf8(rest)) {
        return text.size() - rest.size();
    }
    return 1;
}

bool ends_a_sentence(char c) {
    return c == '.' || c == '!' || c == '?';
}

}  // namespace

std::string capitalize_first(std::string_view first, std::string_view rest) {
    std::string out;
    std::string_view character = first;
    const auto decoded = bundle::decode_utf8(character);
    if (!decoded || !character.empty()) {
        out.append(first);
    } else {
        const ui::UpperCase upper = ui::upper_case(*decoded);
        for (std::uint8_t i = 0; i < upper.length; ++i) {
            ui::utf8::append(out, upper.characters[i]);
        }
    }
    out.append(rest);
    return out;
}

std::string sentence_case(std::string_view text) {
    if (text.empty()) {
        return ".";
    }
    const std::size_t first = first_character_size(text);
    std::string sentence = capitalize_first(text.substr(0, first), text.substr(first));
    // A multi-byte UTF-8 character never ends in an ASCII byte, so the last byte decides.
    if (!ends_a_sentence(sentence.back())) {
        sentence += '.';
    }
    return sentence;
}

}  // namespace kavrel::setup
