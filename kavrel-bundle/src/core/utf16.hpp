#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// UTF-16, the encoding of every text handed to Windows and of the texts inside its file formats
// (registry values, shell links). Portable, so the formats can be written and tested on any host.
// Conversions never fail: what can't be converted becomes U+FFFD.
namespace kavrel::bundle {

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

// UTF-16 from UTF-8; every byte that doesn't start or continue a well-formed sequence (overlong
// forms and encoded surrogates included) becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// UTF-8 from UTF-16; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

// The same text with every unpaired surrogate replaced by U+FFFD, so that it is valid UTF-16.
std::u16string replace_unpaired_surrogates(std::u16string_view text);

// A path as text for a Windows format (a registry value, a shell link): its UTF-16 name with every
// unpaired surrogate replaced by U+FFFD. On POSIX the path's UTF-8 name is converted.
std::u16string utf16_path_text(const std::filesystem::path& path);

// A path from its UTF-16 name, unchanged on Windows; through UTF-8 elsewhere.
std::filesystem::path path_from_utf16(std::u16string_view name);

}  // namespace kavrel::bundle
