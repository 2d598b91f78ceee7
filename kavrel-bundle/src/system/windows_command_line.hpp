#pragma once

#include <span>
#include <string>
#include <string_view>

// How an argument vector becomes one Windows command line, so that the receiving program's
// argument parser (the C runtime's, CommandLineToArgvW) hands back exactly the same texts.
// Portable: the texts are UTF-8 here and become UTF-16 only where they are handed to Windows.
namespace kavrel::bundle {

// Appends `argument` enclosed in double quotes. Inside them a run of n backslashes followed by a
// double quote becomes 2n + 1 backslashes and the quote; a run of n backslashes at the end becomes
// 2n, so the closing quote stays a quote; every other character is copied unchanged.
void append_quoted_argument(std::string& command_line, std::string_view argument);

// The arguments, each quoted as above, joined by single spaces; an empty list gives "".
std::string windows_command_line(std::span<const std::string> arguments);

}  // namespace kavrel::bundle
