#pragma once

#include <string>
#include <string_view>

// Names as Windows compares them, on every build: one UTF-16 unit at a time, in upper case by the
// simple mappings of the Basic Multilingual Plane ("a.txt" and "A.TXT" are one name, "ß" and "SS"
// are two). The packer and the bundle reader use this, so what one build accepts the other does.
namespace kavrel::bundle {

// The comparison key of one name given as UTF-8 (a byte that isn't UTF-8 counts as U+FFFD).
std::string windows_name_key(std::string_view name);

// The key of a relative path: its names' keys joined with "/", "/" and "\" alike, empty parts
// dropped.
std::string windows_path_key(std::string_view relative);

}  // namespace kavrel::bundle
