#pragma once

// Private to the manifest sources: the TOML string forms of the writer and the escapes that keep
// the reader's messages on one line.

#include <string>
#include <string_view>

namespace kavrel::bundle {

// Appends the basic-string escape of one control character: \b, \t, \n, \f, \r, or \u and four
// upper-case hexadecimal digits.
void append_control_escape(std::string& out, char32_t c);

// `text` with every control character (U+0000 to U+001F, U+007F to U+009F) written as its escape and
// every byte that isn't UTF-8 as U+FFFD; everything else unchanged. Used for the keys and words that
// messages quote, so a message is always one line of text.
std::string escape_control_characters(std::string_view text);

// `text` as a TOML string value, in the first of the writer's five forms that fits it.
std::string toml_string(std::string_view text);

}  // namespace kavrel::bundle
