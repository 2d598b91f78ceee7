/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a decoder reads at a shared
 * index and moves it on, and an encoder appends the result. Each decoder call consumes at least
 * one unit, which is what ends the loops, and malformed input turns into U+FFFD instead of an
 * error. The encoders check nothing themselves; they rely on the decoders yielding only valid
 * scalar values. The path functions pick their route by platform, as native names are wide on
 * Windows and bytes elsewhere.
 */
#include "kavrel-bundle/src/core/utf16.hpp"

#include <cstdint>

namespace kavrel::bundle {

namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // Above U+FFFF the 20 bits left after the subtraction are split in two halves. U+1F600 leaves
    // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void append_utf8(std::string& out, char32_t c) {
    const auto byte = [&out](char32_t value) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(value)));
    };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 gives 0xC3, then 0xA9.
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// Decodes one scalar value at `i` and moves past it; an ill-formed byte is consumed alone and
// yields U+FFFD.
char32_t next_scalar(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    // Continuation bytes, the lead's payload bits, and the smallest value that needs this length.
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead from 0xF8 up, neither of which can start a sequence.
        return kReplacementCharacter;
    }
    // The index is already past the lead and at most the text's size, so the subtraction can't
    // wrap. This check also keeps the loop below inside the text.
    if (text.size() - i < length) {
        return kReplacementCharacter;
    }
    for (std::size_t k = 0; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return kReplacementCharacter;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: 0xC0 0xAF decodes to 0x2F, below 0x80, so each of its
    // two bytes ends up as its own U+FFFD.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    // Moves on only once the sequence is accepted. After a failure the next call starts right
    // behind the lead, so 0xE2 followed by "A" yields U+FFFD and then "A".
    i += length;
    return value;
}

// Decodes one code point at `i` and moves past it; an unpaired surrogate yields U+FFFD.
char32_t next_code_point(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    // A high surrogate at the end of the text, or before anything but a low one, is not paired;
    // the unit after it stays unread for the next call.
    if (is_high_surrogate(unit) && i < text.size() && is_low_surrogate(text[i])) {
        const char16_t low = text[i++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
        return kReplacementCharacter;
    }
    return unit;
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes become one unit, four bytes become two, and a
    // malformed byte becomes one.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        append_utf16(out, next_scalar(text, i));
    }
    return out;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    // Only a starting size, as a single unit can need three bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        append_utf8(out, next_code_point(text, i));
    }
    return out;
}

std::u16string replace_unpaired_surrogates(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        append_utf16(out, next_code_point(text, i));
    }
    return out;
}

std::u16string utf16_path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& name = path.native();
    return replace_unpaired_surrogates(std::u16string(name.begin(), name.end()));
#else
    return utf16_from_utf8(path.native());
#endif
}

std::filesystem::path path_from_utf16(std::u16string_view name) {
#ifdef _WIN32
    // Unpaired surrogates are kept here, so the path still names the same file; the POSIX branch
    // turns them into U+FFFD.
    return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
    return std::filesystem::path(utf8_from_utf16(name));
#endif
}

}  // namespace kavrel::bundle
