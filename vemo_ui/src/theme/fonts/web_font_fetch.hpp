#pragma once

// The web path's background half: the faces of one family, read from the cache or downloaded
// through the stylesheet service. It touches only its inputs, the HTTP client and the cache files,
// so it runs on the background executor; every failure only leaves a face out.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/runtime/http_client.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/time.hpp"

namespace vemo_ui::theme::fonts {

using FaceBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// What the service may send: a stylesheet is text of at most 1 MiB; a face is max_face_bytes.
inline constexpr std::uint64_t max_stylesheet_bytes = 1u << 20;
inline constexpr ui::Duration stylesheet_timeout = std::chrono::seconds(20);
inline constexpr ui::Duration face_timeout = std::chrono::seconds(60);

// One face a stylesheet names.
struct StylesheetFace {
    std::uint16_t weight = 0;
    std::string url;
    bool operator==(const StylesheetFace&) const = default;
};

// The address of the stylesheet for `weights` ("500;600"): service + "css2?family=" + the family
// with spaces as "+" (other characters outside the URL's unreserved set percent-encoded) +
// ":wght@" + weights. A service without a trailing "/" gets one.
std::string stylesheet_url(std::string_view service, std::string_view family, std::string_view weights);

// The faces of a stylesheet, one per "@font-face" piece that has a numeric "font-weight:" and an
// http or https "url(…)" (one pair of matching quotes around it removed), in the order written.
std::vector<StylesheetFace> parse_stylesheet(std::string_view css);

struct WebFontFetch {
    std::string family;
    std::vector<std::uint16_t> weights;      // the weights to load, in order
    std::shared_ptr<ui::HttpClient> client;  // none: nothing is downloaded
    std::string service;                     // the stylesheet service's address; empty: nothing is downloaded
    std::optional<std::filesystem::path> cache_folder;  // none: nothing is read or written
};

// The faces found: cached ones first (in the order of `weights`), then downloaded ones, at most
// one a weight, each the bytes of a font.
ui::Task<std::vector<FaceBytes>> fetch_web_faces(WebFontFetch fetch);

}  // namespace vemo_ui::theme::fonts
