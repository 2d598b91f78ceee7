#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/tasks/task.hpp"
#include "ui/tasks/time.hpp"

namespace ui {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A response body longer than this is an error, not a response: a client stops reading there.
    std::optional<std::uint64_t> max_body_bytes;
    // The whole exchange, from connecting to the body's last byte; past it the answer is an error.
    std::optional<Duration> timeout;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The hook through which the framework's users fetch from the web. None is installed by default;
// an application that needs one installs it on the platform.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // The response (any status), or a text saying why there is none. Runs wherever the returned
    // task is awaited or spawned; implementations keep blocking work off the UI thread.
    virtual Task<std::expected<HttpResponse, std::string>> send(HttpRequest request) = 0;
};

}  // namespace ui
