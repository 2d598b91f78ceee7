#pragma once

// The background half of image loading: fetching a source's bytes, decoding them and scaling the
// picture down to the size it is drawn at. Nothing here touches the App; everything it needs is
// handed over in the request, so it runs on the background executor.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "ui/runtime/asset_source.hpp"
#include "ui/runtime/http_client.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/tasks/task.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"

namespace vemo_ui::components::image {

// The pixel size a picture is decoded for: whole multiples of 32, from 32 to 16,384 on each axis.
struct TargetSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const TargetSize&) const = default;
};

// The target for an element of `width` × `height` logical pixels at `scale_factor`: each axis in
// device pixels (a size that is not a positive number counts as 1 px; at most 16,384 px), rounded
// up to a whole pixel and then to the next multiple of 32.
TargetSize target_size(float width, float height, float scale_factor);

// The most bytes a source may have (files, HTTP bodies, provider entries).
inline constexpr std::uint64_t kMaxSourceBytes = 67'108'864;

// A finished load: the picture, and the source bytes when this load fetched them.
struct LoadedImage {
    std::shared_ptr<const ui::RenderImage> image;
    std::optional<ImageBytes> fetched;
};
using ImageLoadResult = std::expected<LoadedImage, std::string>;

using DecodeResult = std::expected<std::shared_ptr<const ui::RenderImage>, std::string>;

// The one decode of a source's picture that its loads at several target sizes share while they
// run: the first to arrive decodes, the others wait for it and scale its picture. Any thread.
class SharedDecode {
  public:
    SharedDecode() = default;
    // Already decoded: get() answers this.
    explicit SharedDecode(DecodeResult result) : result_(std::move(result)) {}
    DecodeResult get(std::span<const std::uint8_t> bytes);

  private:
    std::mutex mutex_;
    std::optional<DecodeResult> result_;
};

struct LoadRequest {
    ImageSource source;
    TargetSize target;
    std::optional<ImageBytes> cached;  // bytes kept from an earlier load of the source
    std::shared_ptr<ui::HttpClient> http_client;
    std::shared_ptr<const ui::AssetSource> assets;
    std::shared_ptr<SharedDecode> decode;  // none: this load decodes on its own
};

// Fetches (unless cached), decodes and scales. Background thread.
ui::Task<ImageLoadResult> load_in_background(LoadRequest request);

// Decodes `bytes` for `target`: an SVG document is rendered at the target (in proportion), a
// single-frame picture more than 1.25 times larger than the target in both directions is scaled
// down with a triangle filter; an animation keeps its size.
DecodeResult decode_for_target(std::span<const std::uint8_t> bytes, TargetSize target,
                               SharedDecode* shared = nullptr);

// "<name> is too large to preview".
std::string too_large_error(const ImageSource& source);

}  // namespace vemo_ui::components::image
