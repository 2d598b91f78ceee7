/*
 * Collects the faces of one family: cached files first, then downloads for the weights still
 * missing. fetch_web_faces drives it: it asks the service for a stylesheet, parses it into weight
 * and address pairs, downloads the ones it wants one at a time and hands each to the cache. A
 * failed download or stylesheet is not reported; the caller gets whatever was gathered, possibly
 * nothing. Work is awaited in sequence, so the result order is cached faces, then downloads in
 * stylesheet order.
 */
#include "vemo_ui/src/theme/fonts/web_font_fetch.hpp"

#include <algorithm>
#include <charconv>
#include <expected>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "ui/core/utf8.hpp"
#include "vemo_ui/src/theme/fonts/font_cache.hpp"

namespace vemo_ui::theme::fonts {
namespace {

bool is_unreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f";
    const std::size_t first = text.find_first_not_of(space);
    // An all-space text must return here: with no first character, the subtraction below would
    // have nothing to start from.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The text after `key` up to `end` (or the piece's end); none when the piece lacks `key`.
std::optional<std::string_view> declaration(std::string_view piece, std::string_view key, char end) {
    const std::size_t at = piece.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = piece.substr(at + key.size());
    // With no end character, find gives npos and substr keeps the rest, so a last weight without a
    // semicolon is still read.
    return value.substr(0, value.find(end));
}

std::optional<std::uint16_t> parse_weight(std::string_view text) {
    text = trim(text);
    // from_chars does not accept a leading plus, so one is taken off here. It also stops at the
    // first character that is not a digit, so the end check below refuses 400 700, and the error
    // check refuses 65536 as too large for 16 bits.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::uint16_t weight = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return weight;
}

std::string_view unquote(std::string_view text) {
    text = trim(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

bool is_web_address(std::string_view url) {
    const auto starts_with_nocase = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   // Only the address is folded to lower case, so a prefix passed in must already
                   // be lower case.
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    return starts_with_nocase("https://") || starts_with_nocase("http://");
}

std::string join_weights(std::span<const std::uint16_t> weights) {
    return fmt::format("{}", fmt::join(weights, ";"));
}

std::vector<std::uint16_t> weights_of(std::string_view text) {
    std::vector<std::uint16_t> weights;
    // For 400;700, start goes 0, 4, 8; passing the size of 7 ends the loop. The <= allows for an
    // empty last part, which parse_weight refuses.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (const auto weight = parse_weight(text.substr(start, end - start))) {
            weights.push_back(*weight);
        }
        start = end + 1;
    }
    return weights;
}

bool is_success(const ui::HttpResponse& response) {
    return response.status >= 200 && response.status <= 299;
}

ui::HttpRequest get(std::string url, std::uint64_t max_body_bytes, ui::Duration timeout) {
    ui::HttpRequest request;
    request.url = std::move(url);
    request.max_body_bytes = max_body_bytes;
    request.timeout = timeout;
    return request;
}

// The first stylesheet the service answers with, trying the weights texts in order.
ui::Task<std::optional<std::pair<std::string, std::string>>> fetch_stylesheet(
    const WebFontFetch& fetch, std::span<const std::string> attempts) {
    for (const std::string& weights : attempts) {
        auto answer = co_await fetch.client->send(get(stylesheet_url(fetch.service, fetch.family, weights),
                                                      max_stylesheet_bytes, stylesheet_timeout));
        // The size is checked again because the request limit relies on the client to keep it.
        if (answer && is_success(*answer) && answer->body.size() <= max_stylesheet_bytes &&
            ui::utf8::is_valid(answer->body)) {
            // The weights go back with the body because the caller must know which attempt was
            // answered: it downloads only those.
            co_return std::pair{weights, std::move(answer->body)};
        }
    }
    co_return std::nullopt;
}

ui::Task<std::optional<FaceBytes>> download_face(const WebFontFetch& fetch, const std::string& url) {
    auto answer = co_await fetch.client->send(get(url, max_face_bytes, face_timeout));
    if (!answer || !is_success(*answer) || answer->body.size() > max_face_bytes) {
        co_return std::nullopt;
    }
    const std::string& body = answer->body;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(body.begin(), body.end());
    if (!has_font_signature(*bytes)) {
        co_return std::nullopt;
    }
    co_return bytes;
}

}  // namespace

std::string stylesheet_url(std::string_view service, std::string_view family, std::string_view weights) {
    std::string url(service);
    if (!url.empty() && !url.ends_with('/')) {
        url += '/';
    }
    url += "css2?family=";
    for (const char byte : family) {
        // char may be signed; the cast keeps a byte such as 0xC3 positive, so it formats as %C3.
        const auto c = static_cast<unsigned char>(byte);
        if (c == ' ') {
            url += '+';
        } else if (is_unreserved(c)) {
            url += byte;
        } else {
            url += fmt::format("%{:02X}", c);
        }
    }
    url += ":wght@";
    url += weights;
    return url;
}

std::vector<StylesheetFace> parse_stylesheet(std::string_view css) {
    constexpr std::string_view marker = "@font-face";
    std::vector<StylesheetFace> faces;
    for (std::size_t start = 0; start <= css.size();) {
        std::size_t end = css.find(marker, start);
        if (end == std::string_view::npos) {
            end = css.size();
        }
        const std::string_view piece = css.substr(start, end - start);
        // Steps past the marker, so the loop moves on each time. After the last piece, end is the
        // text size and start passes it.
        start = end + marker.size();
        const auto weight_text = declaration(piece, "font-weight:", ';');
        const auto source = declaration(piece, "url(", ')');
        if (!weight_text || !source) {
            continue;
        }
        const auto weight = parse_weight(*weight_text);
        const std::string_view url = unquote(*source);
        if (!weight || !is_web_address(url)) {
            continue;
        }
        faces.push_back({*weight, std::string(url)});
    }
    return faces;
}

// Takes fetch by value: it then lives in the coroutine's frame, where the helpers' references and
// the lambda's capture stay valid across each co_await.
ui::Task<std::vector<FaceBytes>> fetch_web_faces(WebFontFetch fetch) {
    std::vector<FaceBytes> faces;
    std::vector<std::uint16_t> loaded;
    std::vector<std::uint16_t> to_fetch;
    const auto cache_path = [&](std::uint16_t weight) -> std::optional<std::filesystem::path> {
        if (!fetch.cache_folder) {
            return std::nullopt;
        }
        return *fetch.cache_folder / font_file_name(fetch.family, weight);
    };
    for (const std::uint16_t weight : fetch.weights) {
        const auto path = cache_path(weight);
        auto cached = path ? read_cached_face(*path) : std::nullopt;
        if (!cached) {
            to_fetch.push_back(weight);
            continue;
        }
        faces.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(*cached)));
        loaded.push_back(weight);
    }
    // Cached faces are still returned when there is no client or service to ask for the rest.
    if (to_fetch.empty() || fetch.client == nullptr || fetch.service.empty()) {
        co_return faces;
    }

    // Later attempts may name weights already loaded; with 400 and 700 cached, an answer to
    // 400;700 brings no download.
    const std::string attempts[] = {join_weights(to_fetch), "400;700", "400"};
    auto stylesheet = co_await fetch_stylesheet(fetch, attempts);
    if (!stylesheet) {
        co_return faces;
    }
    // Only the weights asked for and not loaded yet, one download each: whatever the stylesheet
    // says, a fetch makes at most four downloads.
    const std::vector<std::uint16_t> asked = weights_of(stylesheet->first);
    std::vector<std::uint16_t> tried = loaded;
    for (const StylesheetFace& face : parse_stylesheet(stylesheet->second)) {
        if (std::ranges::find(asked, face.weight) == asked.end() ||
            std::ranges::find(tried, face.weight) != tried.end()) {
            continue;
        }
        // Marked before the download, so a failed weight is not tried again at another address
        // from the same stylesheet.
        tried.push_back(face.weight);
        auto bytes = co_await download_face(fetch, face.url);
        if (!bytes) {
            continue;
        }
        // Must come before the move below, which empties the pointer held in bytes. A face with no
        // cache path is still returned.
        if (const auto path = cache_path(face.weight)) {
            write_cached_face(*path, **bytes);
        }
        faces.push_back(std::move(*bytes));
    }
    co_return faces;
}

}  // namespace vemo_ui::theme::fonts
