/*
 * Turns a growing report file into a sequence of complete lines. `read_report` loads the whole
 * file on each call, and `read_report_text` skips what the reader's `offset` already covers, so a
 * caller can poll repeatedly as long as it passes the same reader. `last_line` is kept even
 * without a handler, because the outcome of the run is taken from it.
 */
#include "src/elevate/report_reader.hpp"

#include <algorithm>

#include "kavrel-bundle/src/core/paths.hpp"
#include "src/elevate/report_file.hpp"

namespace kavrel {

namespace {

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string decoded(std::string_view bytes) {
    if (bundle::is_valid_utf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::string_view rest = bytes;
        if (bundle::decode_utf8(rest)) {
            text.append(bytes.data(), bytes.size() - rest.size());
            bytes = rest;
            continue;
        }
        text.append("\xEF\xBF\xBD");
        // Dropping a single byte lets decoding resume at the next one: a stray 0xFF before "a"
        // gives U+FFFD and then "a".
        bytes.remove_prefix(1);
    }
    return text;
}

}  // namespace

void read_report_text(ReportReader& reader, std::string_view text, const ReportLineHandler& handler) {
    const std::size_t last_newline = text.rfind('\n');
    // For "a\nbc" this is 2: "a" is handed on and "bc" waits for its newline.
    const std::size_t end = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    // A file rewritten shorter by someone else starts over from its new end.
    const std::size_t start = std::min(reader.offset, end);

    std::string_view lines = text.substr(start, end - start);
    while (!lines.empty()) {
        // The range ends just past a newline, so the search can't come back empty.
        const std::size_t newline = lines.find('\n');
        std::string_view line = lines.substr(0, newline);
        lines.remove_prefix(newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        std::string text_line = decoded(line);
        if (handler) {
            handler(text_line);
        }
        reader.last_line = std::move(text_line);
    }
    reader.offset = end;
}

void read_report(ReportReader& reader, const ReportLineHandler& handler) {
    const auto text = read_shared(reader.path);
    if (!text) {
        return;
    }
    read_report_text(reader, *text, handler);
}

}  // namespace kavrel
