/*
 * Converts link targets to text and resolves hrefs into locations. write_href sends a target to a
 * sink and stops at the first failed write. resolve_href handles hrefs starting with "?" or "#"
 * itself and passes other hrefs to resolve_relative, which cuts off hash and query before
 * normalise_path sees the path. There, segments are split first, decoded second and encoded last,
 * so a decoded "/" or ".." cannot alter the path's structure. Resolution leaves query and hash
 * text as it stands; the hash is encoded only when written.
 */
#include "vemo_ui/router/src/href.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

namespace vemo_router {

namespace {

// --- Percent-encoding ------------------------------------------------------------------------------

enum class EncodeSet : std::uint8_t { Segment, Fragment };

bool is_encoded(unsigned char byte, EncodeSet set) {
    // Controls, the space, DEL and every byte of a multi-byte UTF-8 character are encoded in both
    // sets.
    if (byte >= 0x80 || byte <= 0x20 || byte == 0x7F) {
        return true;
    }
    switch (byte) {
        case '"':
        case '<':
        case '>':
        case '`':
            return true;
        case '#':
        case '%':
        case '/':
        case '?':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '{':
        case '|':
        case '}':
            // These are encoded in a path segment only. There "/", "?" and "#" would be read as
            // separators, and a literal "%" as the start of an escape. A fragment keeps its "%",
            // so a hash that already holds "%20" is not encoded twice.
            return set == EncodeSet::Segment;
        default:
            return false;
    }
}

// Works byte by byte, so one character can give several escapes: "é" is the bytes C3 A9 in UTF-8
// and becomes "%C3%A9".
void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!is_encoded(byte, set)) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Negative, so that it cannot be confused with the digit 0.
    return -1;
}

// "%" and two hexadecimal digits become that byte; any other "%" stays.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: in "%41" the index 0 + 2 is below the size 3 and
        // the result is "A", while "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// Does no checking of its own: surrogates and values above U+10FFFF must not be passed in, and the
// decoder's byte ranges keep them out. U+FFFD takes the three-byte branch and gives EF BF BD.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads the bytes as UTF-8, each invalid sequence (its maximal subpart) replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    char32_t cp = 0;
    int needed = 0;
    int seen = 0;
    // The range allowed for the next continuation byte. Some lead bytes narrow it for the second
    // byte alone, after which it returns to 80..BF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            ++i;
            if (byte < 0x80) {
                out.push_back(static_cast<char>(byte));
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                cp = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
                // would be a surrogate.
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
                cp = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // After F0 a second byte below 90 would be overlong; after F4 one above 8F would
                // pass U+10FFFF.
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                cp = byte & 0x07;
            } else {
                append_utf8(out, kReplacement);
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The sequence so far is one invalid sequence; this byte starts afresh.
            append_utf8(out, kReplacement);
            // `i` is not advanced, so the byte is read again as a possible lead. E2 82 41 thus
            // gives one U+FFFD and then "A", not a lost letter.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (byte & 0x3F);
        if (++seen == needed) {
            append_utf8(out, cp);
            needed = seen = 0;
        }
    }
    // The text ended inside a sequence; the unfinished part counts as one invalid sequence.
    if (needed != 0) {
        append_utf8(out, kReplacement);
    }
    return out;
}

// --- Normalising a joined href ---------------------------------------------------------------------

std::string normalise_path(std::string_view joined) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    // With no further slash, `end` is the size and `start` becomes size + 1, which ends the loop.
    // "/a/b/../c" yields an empty segment, "a", "b", ".." and "c", and the result is "/a/c".
    while (start <= joined.size()) {
        const std::size_t slash = joined.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? joined.size() : slash;
        const std::string_view segment = joined.substr(start, end - start);
        start = end + 1;
        // "." and ".." are tested as written, before decoding.
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // At the root there is nothing to remove, so surplus ".." steps are ignored.
            if (!segments.empty()) {
                segments.pop_back();
            }
            continue;
        }
        // The segment is already cut out, so "a%2Fb" decodes to "a/b" as one segment and is
        // written back as "a%2Fb". A stray "%", as in "100%", comes out as "100%25".
        if (segment.find('%') != std::string_view::npos) {
            segments.push_back(replace_invalid_utf8(percent_decode(segment)));
        } else {
            segments.emplace_back(segment);
        }
    }
    if (segments.empty()) {
        return "/";
    }
    std::string path;
    for (const std::string& segment : segments) {
        path.push_back('/');
        if (segment == "." || segment == "..") {
            // Decoded from %2E: written so that it is never read as a step.
            for (std::size_t i = 0; i < segment.size(); ++i) {
                path.append("%2E");
            }
            continue;
        }
        append_encoded(path, segment, EncodeSet::Segment);
    }
    return path;
}

Location resolve_relative(std::string_view href, const Location& current) {
    std::string joined = current.path;
    joined.push_back('/');
    joined.append(href);
    Location resolved;
    std::string_view rest = joined;
    // The hash is cut first, so a "?" after the "#" belongs to the hash. From "/a/b", the href
    // "../c?x=1#y" gives the path "/a/c", the query "x=1" and the hash "y".
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        resolved.hash = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const auto query = rest.find('?'); query != std::string_view::npos) {
        resolved.query = rest.substr(query + 1);
        rest = rest.substr(0, query);
    }
    resolved.path = normalise_path(rest);
    return resolved;
}

}  // namespace

// A location is written in up to four pieces, so after an error the sink may already hold the
// earlier ones.
std::expected<void, SinkError> write_href(const LinkTarget& target, TextSink& sink) {
    if (const auto* href = std::get_if<LinkTarget::Href>(&target.kind)) {
        return sink.write(href->text.view());
    }
    if (const auto* url = std::get_if<LinkTarget::Url>(&target.kind)) {
        return sink.write(url->text.view());
    }
    if (const auto* history = std::get_if<LinkTarget::History>(&target.kind)) {
        std::array<char, 16> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), history->step);
        std::string text = "history(";
        // `written.ptr` points just past the last character, so only the number is copied: a step
        // of -1 gives "history(-1)".
        text.append(digits.data(), written.ptr);
        text.push_back(')');
        return sink.write(text);
    }
    const Location& location = std::get<LinkTarget::Location>(target.kind).location;
    if (auto written = sink.write(location.path); !written) {
        return written;
    }
    if (!location.query.empty()) {
        if (auto written = sink.write("?"); !written) {
            return written;
        }
        if (auto written = sink.write(location.query); !written) {
            return written;
        }
    }
    if (!location.hash.empty()) {
        std::string hash = "#";
        append_encoded(hash, location.hash, EncodeSet::Fragment);
        return sink.write(hash);
    }
    return {};
}

std::optional<Location> resolve_href(const LinkTarget& target, const Location& current) {
    if (const auto* location = std::get_if<LinkTarget::Location>(&target.kind)) {
        return location->location;
    }
    const auto* href = std::get_if<LinkTarget::Href>(&target.kind);
    if (href == nullptr) {
        return std::nullopt;  // a URL or a history step
    }
    const std::string_view text = href->text.view();
    if (text.starts_with('?')) {
        // The path is kept without normalising, and the old query and hash are dropped. At
        // "/a?x=1#top", the href "?y=2" gives "/a" with the query "y=2" and no hash.
        Location resolved{.path = current.path};
        const std::string_view rest = text.substr(1);
        const auto hash = rest.find('#');
        // Without a "#", `hash` is npos and substr takes the whole rest.
        resolved.query = rest.substr(0, hash);
        if (hash != std::string_view::npos) {
            resolved.hash = rest.substr(hash + 1);
        }
        return resolved;
    }
    if (text.starts_with('#')) {
        // Keeps the current query, which joining through resolve_relative would lose.
        return Location{.path = current.path, .query = current.query, .hash = std::string(text.substr(1))};
    }
    // An empty href also arrives here and yields the current path, normalised, without its query
    // or hash.
    return resolve_relative(text, current);
}

}  // namespace vemo_router
