/*
 * Turns an image source into a decoded picture no larger than its place on screen calls for.
 * load_in_background drives the path: it takes the cached bytes or has fetch get them by kind of
 * source, then passes them to decode_for_target, which decodes and may shrink. Failures travel as
 * text in std::expected, and the first one ends the load. Loads of one source at several sizes can
 * share a SharedDecode, whose mutex guards the single full-size result.
 */
#include "vemo_ui/src/components/image/image_loader.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ui/image/decode_image.hpp"
#include "ui/image/resample.hpp"

namespace vemo_ui::components::image {

namespace {

constexpr double kMaxTargetPixels = 16384;
// A picture is scaled down only when it is more than 1.25 times larger than needed.
constexpr double kResampleBelow = 0.8;

using BytesResult = std::expected<ImageBytes, std::string>;

// Rounds one axis up to a multiple of 32, so nearby sizes give the same target. 100 logical px at
// scale 1.5 is 150 px: (150 + 31) / 32 is 5 in whole numbers, giving 160. An exact multiple such
// as 64 stays as it is.
std::uint32_t target_axis(float logical, float scale) {
    double pixels = logical > 0 ? static_cast<double>(logical) * scale : 1.0;
    // The cap must come before the cast, because converting a double that does not fit in the
    // integer is undefined. 16,384 is itself a multiple of 32, so rounding up cannot pass it.
    if (!(pixels <= kMaxTargetPixels)) {  // also infinity and NaN
        pixels = kMaxTargetPixels;
    }
    const auto whole = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(pixels)), 1);
    return (whole + 31) / 32 * 32;
}

BytesResult read_file(const ImageSource& source, const std::filesystem::path& path) {
    const std::string name = source.display_name();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::unexpected(fmt::format("Could not read {}: {}", name, error.message()));
    }
    // Refuses by the recorded size first, before a buffer of that size is allocated.
    if (size > kMaxSourceBytes) {
        return std::unexpected(too_large_error(source));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::unexpected(fmt::format("Could not open {}", name));
    }
    // The file may have grown since its size was read: read one byte past the cap to know.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    // An unchanged 100-byte file puts 100 bytes in the 101-byte buffer and the short read ends the
    // loop. If it has grown to 150, the first read fills all 101, the buffer doubles to 202 and
    // the second read adds 49. Growth stops at one byte past the cap, which is enough to tell that
    // the file is too large.
    while (file && filled < bytes.size()) {
        file.read(reinterpret_cast<char*>(bytes.data() + filled),
                  static_cast<std::streamsize>(bytes.size() - filled));
        filled += static_cast<std::size_t>(file.gcount());
        if (filled == bytes.size() && filled <= kMaxSourceBytes) {
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMaxSourceBytes + 1));
        }
    }
    // Tests bad() and not fail(), since reaching the end of the file in a short read sets the fail
    // bit too.
    if (file.bad()) {
        return std::unexpected(fmt::format("Could not read {}", name));
    }
    if (filled > kMaxSourceBytes) {
        return std::unexpected(too_large_error(source));
    }
    bytes.resize(filled);
    return ImageBytes::owned(std::move(bytes));
}

// The parameters are references, which a coroutine does not copy into its frame, so they must
// outlive the task. They do here because load_in_background keeps the request in its own frame
// while it awaits.
ui::Task<BytesResult> fetch_url(const ImageSource& source, const std::string& url,
                                const std::shared_ptr<ui::HttpClient>& client) {
    if (client == nullptr) {
        co_return std::unexpected("No HTTP client for " + url);
    }
    ui::HttpRequest request;
    request.url = url;
    request.max_body_bytes = kMaxSourceBytes;
    auto response = co_await client->send(std::move(request));
    if (!response) {
        co_return std::unexpected(std::move(response.error()));
    }
    if (response->status < 200 || response->status > 299) {
        co_return std::unexpected(
            fmt::format("HTTP status {} from {}: {}", response->status, url, response->body));
    }
    // A client that ignored the limit still gets no further.
    if (response->body.size() > kMaxSourceBytes) {
        co_return std::unexpected(too_large_error(source));
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(response->body.data());
    co_return ImageBytes::owned(std::vector<std::uint8_t>(data, data + response->body.size()));
}

ui::Task<BytesResult> load_entry(const ImageSource& source, const ImageSource::ProviderEntry& entry) {
    // Checked before the provider is asked for anything. When both conditions hold, the missing
    // provider is the one reported.
    if (entry.size > kMaxSourceBytes || entry.provider == nullptr) {
        co_return std::unexpected(entry.provider == nullptr ? "No provider for " + entry.path
                                                            : too_large_error(source));
    }
    auto bytes = co_await entry.provider->load(entry.path);
    // The entry's recorded size may be stale or wrong: judge what arrived.
    if (bytes && bytes->size() > kMaxSourceBytes) {
        co_return std::unexpected(too_large_error(source));
    }
    co_return bytes;
}

// The source's bytes, and whether they were fetched (given bytes are not handed back).
ui::Task<BytesResult> fetch(const LoadRequest& request, bool& fetched) {
    fetched = false;
    const ImageSource& source = request.source;
    if (const auto* uri = std::get_if<ImageSource::Uri>(&source.kind())) {
        fetched = true;
        co_return co_await fetch_url(source, uri->url, request.http_client);
    }
    if (const auto* file = std::get_if<ImageSource::File>(&source.kind())) {
        fetched = true;
        co_return read_file(source, file->path);
    }
    if (const auto* embedded = std::get_if<ImageSource::Embedded>(&source.kind())) {
        fetched = true;
        // Having no asset source ends in the same error as a resource that is not found.
        auto bytes = request.assets ? request.assets->load(embedded->path) : std::nullopt;
        if (!bytes) {
            co_return std::unexpected("Embedded resource not found: " + embedded->path);
        }
        co_return std::move(*bytes);
    }
    if (const auto* entry = std::get_if<ImageSource::ProviderEntry>(&source.kind())) {
        fetched = true;
        co_return co_await load_entry(source, *entry);
    }
    co_return std::get<EncodedImage>(source.kind()).bytes;
}

}  // namespace

TargetSize target_size(float width, float height, float scale_factor) {
    // A scale of zero, below zero, infinity or NaN counts as 1. At scale 2, 100 × 50 becomes 200 ×
    // 100 px and then a target of 224 × 128.
    const float scale = scale_factor > 0 && std::isfinite(scale_factor) ? scale_factor : 1.0f;
    return {target_axis(width, scale), target_axis(height, scale)};
}

std::string too_large_error(const ImageSource& source) {
    return source.display_name() + " is too large to preview";
}

DecodeResult SharedDecode::get(std::span<const std::uint8_t> bytes) {
    // Held through the decode itself, which is what makes later callers wait instead of decoding
    // again. Failures are stored as well, so a broken picture is tried once. After the first call
    // `bytes` is ignored: callers sharing this object must pass the bytes of the same source.
    const std::lock_guard lock(mutex_);
    if (!result_) {
        auto decoded = ui::decode_image(bytes);
        result_ = decoded ? DecodeResult(std::make_shared<const ui::RenderImage>(std::move(*decoded)))
                          : DecodeResult(std::unexpected(std::move(decoded.error().message)));
    }
    return *result_;
}

DecodeResult decode_for_target(std::span<const std::uint8_t> bytes, TargetSize target, SharedDecode* shared) {
    std::shared_ptr<const ui::RenderImage> image;
    // An SVG document is drawn for each target; a raster picture is decoded once and scaled.
    if (shared != nullptr && ui::sniff_image_format(bytes)) {
        auto decoded = shared->get(bytes);
        if (!decoded) {
            return decoded;
        }
        image = std::move(*decoded);
    } else {
        ui::DecodeImageOptions options;
        options.svg_size = ui::Size{static_cast<float>(target.width), static_cast<float>(target.height)};
        auto decoded = ui::decode_image(bytes, options);
        if (!decoded) {
            return std::unexpected(std::move(decoded.error().message));
        }
        image = std::make_shared<const ui::RenderImage>(std::move(*decoded));
    }
    // Past this point there is exactly one frame, so front() is valid; a picture with no frames is
    // returned untouched too.
    if (image->frames.size() != 1) {
        return image;
    }
    const ui::ImageFrame& frame = image->frames.front();
    // The larger ratio wins, so the scaled picture still covers the target on both axes and keeps
    // its proportions. A 1024 × 512 picture for 224 × 160 has ratios 0.21875 and 0.3125, and
    // becomes 320 × 160.
    const double factor = std::max(static_cast<double>(target.width) / frame.width,
                                   static_cast<double>(target.height) / frame.height);
    // A 40 × 40 picture for 32 × 32 gives exactly 0.8 and is kept. The negated test also returns
    // the picture as it is when the factor is NaN.
    if (!(factor < kResampleBelow)) {
        return image;
    }
    const auto scaled = [factor](std::uint32_t length) {
        // The minimum of 1 matters for a default TargetSize of 0 × 0, where the factor is 0.
        return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(factor * length)), 1);
    };
    auto resampled =
        ui::resample(frame, scaled(frame.width), scaled(frame.height), ui::ResampleFilter::Triangle);
    if (!resampled) {
        return std::unexpected(std::move(resampled.error().message));
    }
    // The scaled frame goes into a new picture, because the decoded one is const and may be in use
    // by other loads.
    auto result = std::make_shared<ui::RenderImage>();
    result->frames.push_back(std::move(*resampled));
    result->scale_factor = image->scale_factor;
    return result;
}

ui::Task<ImageLoadResult> load_in_background(LoadRequest request) {
    std::optional<ImageBytes> fetched;
    std::optional<ImageBytes> bytes = std::move(request.cached);
    if (!bytes) {
        bool was_fetched = false;
        auto got = co_await fetch(request, was_fetched);
        if (!got) {
            co_return std::unexpected(std::move(got.error()));
        }
        bytes = std::move(*got);
        if (was_fetched) {
            // Copied and not moved, as the decode below still reads `bytes`. When the decode
            // fails, only the error is returned and the fetched bytes are dropped.
            fetched = bytes;
        }
    }
    auto image = decode_for_target(bytes->bytes(), request.target, request.decode.get());
    if (!image) {
        co_return std::unexpected(std::move(image.error()));
    }
    co_return LoadedImage{std::move(*image), std::move(fetched)};
}

}  // namespace vemo_ui::components::image
