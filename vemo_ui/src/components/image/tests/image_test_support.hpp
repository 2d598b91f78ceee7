/*
 * Runs image loads to their end without a real window or network. A test puts bytes in a file, a
 * fake client or a fake provider, and load() asks for the picture once to start the work, lets the
 * platform run until nothing is left to do, then asks again to read the result from the cache. The
 * fakes count their calls, so a test can tell a cached answer from a new fetch. The clock and
 * frame helpers move time and drawing on by hand, which the cache's trimming depends on.
 */
#pragma once

// What the image tests share: a headless App with one window, a fake HTTP client that counts its
// requests, a provider with chosen bytes, a folder for fixture files, and load() that runs a load
// to its end.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "ui/image/decode_image.hpp"
#include "ui/image/tests/image_fixtures.hpp"
#include "ui/testing/headless_app.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"

namespace vemo_ui::components::image::testing {

using ui::testing::ByteVector;
using ui::testing::Picture;

// The mutex guards the table of responses and the counter is atomic, but ignore_limit is a plain
// flag: set it only while no request is running.
class FakeHttp final : public ui::HttpClient {
  public:
    void serve(std::string url, std::uint16_t status, std::string body) {
        std::scoped_lock lock(mutex_);
        // Serving a URL again replaces its earlier response.
        responses_[std::move(url)] = {status, {}, std::move(body)};
    }
    int requests() const { return requests_.load(); }
    // A client that sends whatever it got, ignoring the request's body limit.
    bool ignore_limit = false;

    ui::Task<std::expected<ui::HttpResponse, std::string>> send(ui::HttpRequest request) override {
        // Counted before the lookup, so requests that end in an error count too.
        ++requests_;
        ui::HttpResponse response;
        {
            // The response is copied under the lock, which is released at the end of this block,
            // before the coroutine returns it.
            std::scoped_lock lock(mutex_);
            const auto found = responses_.find(request.url);
            if (found == responses_.end()) {
                co_return std::unexpected("no route to " + request.url);
            }
            response = found->second;
        }
        // A body exactly as long as the limit passes, and a request without a limit takes any
        // length.
        if (!ignore_limit && request.max_body_bytes && response.body.size() > *request.max_body_bytes) {
            co_return std::unexpected("the response body is longer than the limit");
        }
        co_return response;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, ui::HttpResponse> responses_;
    std::atomic<int> requests_{0};
};

// Answers every path with the same bytes and counts how often it was asked.
class FakeProvider final : public ImageProvider {
  public:
    explicit FakeProvider(ByteVector bytes) : bytes_(std::move(bytes)) {}
    int loads() const { return loads_.load(); }
    ui::Task<std::expected<ImageBytes, std::string>> load(std::string) override {
        ++loads_;
        // Passed without a move, so bytes_ stays whole for later loads.
        co_return ImageBytes::owned(bytes_);
    }

  private:
    ByteVector bytes_;
    std::atomic<int> loads_{0};
};

inline ByteVector premultiplied_bgra(const Picture& picture) {
    // A copy, because the conversion works in place and the caller's picture must stay RGBA.
    ByteVector pixels = picture.rgba;
    ui::premultiply_rgba_to_bgra(pixels);
    return pixels;
}

// A picture of one colour.
inline Picture solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    Picture picture{width, height, {}};
    picture.rgba.reserve(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        picture.rgba.insert(picture.rgba.end(), rgba.begin(), rgba.end());
    }
    return picture;
}

class ImageTest : public ::testing::Test {
  protected:
    ImageTest() {
        http = std::make_shared<FakeHttp>();
        h.platform.set_http_client(http);
        window_id = ui::testing::open_blank_window(h.app);
        // The fixture's address is part of the name, so two fixtures alive at once in one process
        // do not share a folder.
        folder = std::filesystem::temp_directory_path() /
                 ("vemo-image-test-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
    }
    ~ImageTest() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot escape the
        // destructor.
        std::filesystem::remove_all(folder, ignored);
    }

    ui::App& app() { return h.app; }
    ui::Window& window() { return *h.app.find_window(window_id); }
    ImageCache& cache() { return image_cache(h.app); }

    std::filesystem::path write(const std::string& name, const ByteVector& bytes) {
        const auto path = folder / name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // One call of load_image, as a draw makes it.
    std::optional<ImageResult> touch(const ImageSource& source, float width, float height) {
        // Empty while the load is pending; otherwise the picture or its error.
        return h.app.update([&](ui::App& a) { return load_image(source, width, height, window(), a); });
    }
    // Runs the load to its end and answers its result.
    ImageResult load(const ImageSource& source, float width = 64, float height = 64) {
        // A result already in the cache is returned at once, without running the platform.
        if (auto now = touch(source, width, height)) {
            return *now;
        }
        h.platform.run_until_parked();
        auto done = touch(source, width, height);
        EXPECT_TRUE(done.has_value()) << "the load did not complete";
        // A load that is still pending fails the test and gives an error value, so the caller has
        // no empty optional to read.
        return done ? *done : std::unexpected(std::string("pending"));
    }
    void advance(ui::Duration duration) {
        h.platform.advance_clock(duration);
        h.platform.run_until_parked();
    }
    void draw_twice() {
        // Pending work runs after each frame, so what the first frame sets off can finish before
        // the second is drawn.
        for (int i = 0; i < 2; ++i) {
            h.platform.draw_frames();
            h.platform.run_until_parked();
        }
    }

    ui::testing::HeadlessApp h;
    // Shared with the platform, so a test can still serve responses and read the count after the
    // client is installed.
    std::shared_ptr<FakeHttp> http;
    ui::WindowId window_id;
    std::filesystem::path folder;
};

}  // namespace vemo_ui::components::image::testing
