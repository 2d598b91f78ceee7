#pragma once

// Doubles for the font tests: an HTTP client that answers from a table and records what it was
// asked, a text system that records the faces handed to it, and an environment variable set for
// the length of a test.

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ui/runtime/http_client.hpp"
#include "ui/text/fixed_text_system.hpp"

namespace vemo_ui::theme::fonts::testing {

// Answers by URL; an unknown URL gets a 404. Called on the background executor.
class FakeHttpClient final : public ui::HttpClient {
  public:
    void answer(std::string url, std::uint16_t status, std::string body) {
        std::lock_guard lock(mutex_);
        answers_[std::move(url)] = ui::HttpResponse{.status = status, .headers = {}, .body = std::move(body)};
    }
    void fail(std::string url, std::string error) {
        std::lock_guard lock(mutex_);
        answers_[std::move(url)] = std::unexpected(std::move(error));
    }
    std::vector<ui::HttpRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> urls;
        for (const ui::HttpRequest& request : requests()) {
            urls.push_back(request.url);
        }
        return urls;
    }

    ui::Task<std::expected<ui::HttpResponse, std::string>> send(ui::HttpRequest request) override {
        std::expected<ui::HttpResponse, std::string> answer =
            ui::HttpResponse{.status = 404, .headers = {}, .body = {}};
        {
            std::lock_guard lock(mutex_);
            if (const auto found = answers_.find(request.url); found != answers_.end()) {
                answer = found->second;
            }
            requests_.push_back(std::move(request));
        }
        co_return answer;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::expected<ui::HttpResponse, std::string>> answers_;
    std::vector<ui::HttpRequest> requests_;
};

// FixedTextSystem's metrics, a settable list of installed families, and every add_fonts call kept.
class RecordingTextSystem final : public ui::TextSystem {
  public:
    using Faces = std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>;

    std::vector<std::string> installed;
    std::optional<std::string> add_error;  // add_fonts fails with it
    std::vector<Faces> added;
    int family_reads = 0;

    std::expected<void, ui::TextError> add_fonts(
        std::span<const std::shared_ptr<const std::vector<std::uint8_t>>> fonts) override {
        added.emplace_back(fonts.begin(), fonts.end());
        if (add_error) {
            return std::unexpected(ui::TextError{*add_error});
        }
        return {};
    }
    std::vector<std::string> font_families() const override {
        ++const_cast<RecordingTextSystem*>(this)->family_reads;
        return installed;
    }
    ui::FontId resolve_font(const ui::Font& font) override { return fixed_.resolve_font(font); }
    ui::LineMetrics metrics(ui::FontId font, float font_size) override {
        return fixed_.metrics(font, font_size);
    }
    ui::LineLayout layout_line(std::string_view text, float font_size,
                               std::span<const ui::FontRun> runs) override {
        return fixed_.layout_line(text, font_size, runs);
    }
    std::optional<ui::Bounds> glyph_raster_bounds(const ui::GlyphSpriteKey& key) override {
        return fixed_.glyph_raster_bounds(key);
    }

  private:
    ui::FixedTextSystem fixed_;
};

// Sets (or, with none, unsets) one environment variable, and restores it at the end.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes a variable on Windows; the tests that need one set but empty
        // read a lookup of their own.
        const auto wide = [](const std::string& text) {
            return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
        };
        _wputenv_s(wide(name_).c_str(), value ? wide(*value).c_str() : L"");
#else
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("vemo-fonts-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A font file's first bytes, enough for the cache and the download to take it for a face.
inline std::string fake_face(std::string_view tag) {
    return std::string("\x00\x01\x00\x00", 4) + std::string(tag);
}

}  // namespace vemo_ui::theme::fonts::testing
