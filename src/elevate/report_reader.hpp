#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kavrel {

// Called with each complete report line, in order, without its line end.
using ReportLineHandler = std::function<void(std::string_view line)>;

// The parent's reading state for one report file.
struct ReportReader {
    std::filesystem::path path;
    std::size_t offset = 0;  // just past the last complete line handed on
    std::string last_line;   // the last complete line handed on
};

// Hands every complete line written since the last call to `handler` and moves the reader past it.
// A line whose "\n" has not arrived yet waits for a later call. Only complete lines are decoded
// (an ill-formed UTF-8 sequence becomes U+FFFD), so a partly written character never spoils the
// read, and a failed read leaves the reader where it was: no line is ever handed twice.
void read_report(ReportReader& reader, const ReportLineHandler& handler);

// The same over text already read: the whole file as it stands.
void read_report_text(ReportReader& reader, std::string_view text, const ReportLineHandler& handler);

}  // namespace kavrel
