#pragma once

// Loading images through the App's asset cache, and the application-wide ImageCache that keeps
// what was drawn recently and releases the rest a few seconds after it left the screen.
//
//   load_image          what an image element calls at each layout and paint
//   schedule_image_trim makes sure a trimming pass runs at an instant
//   trim_image_cache    one pass: the two byte budgets and the 5-second lifetime
//   compact_heap        after a pass released pictures, the heap's free pages go back (Windows)
//
// Everything here runs on the UI thread; fetching, decoding and scaling run on the background
// executor and reach the UI thread only through the load's result.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ui/runtime/app.hpp"
#include "ui/runtime/entity_id.hpp"
#include "ui/scene/render_image.hpp"
#include "ui/tasks/task.hpp"
#include "ui/tasks/time.hpp"
#include "ui/window/window.hpp"
#include "ui/window/window_handle.hpp"
#include "vemo_ui/src/components/image/image_loader.hpp"
#include "vemo_ui/src/components/image/image_source.hpp"

namespace vemo_ui::components::image {

// A source at a target size: what one decoded picture is for.
struct ImageKey {
    ImageSource source;
    TargetSize target;
    bool operator==(const ImageKey&) const = default;
};
struct ImageKeyHash {
    std::size_t operator()(const ImageKey& key) const {
        return static_cast<std::size_t>(key.source.hash() ^ (std::uint64_t{key.target.width} << 40) ^
                                        (std::uint64_t{key.target.height} << 20));
    }
};
struct ImageSourceHash {
    std::size_t operator()(const ImageSource& source) const {
        return static_cast<std::size_t>(source.hash());
    }
};

// The asset kind of image loads: keyed by the whole (source, target); the hash only buckets.
struct ImageAsset {
    using Key = ImageKey;
    using Output = ImageLoadResult;
    static std::size_t hash(const Key& key) { return ImageKeyHash{}(key); }
};

// The budgets of a trimming pass. An application may install one as a global; none does.
struct ImageCacheLimits {
    std::uint64_t image_budget_bytes = 8'388'608;    // decoded pictures drawn in the last 5 s
    std::uint64_t source_budget_bytes = 16'777'216;  // fetched bytes kept for other sizes
};

// What was drawn through load_image and is still kept. Entries are looked up on every draw, so
// they are held in hash maps; a pass sorts them by last use.
struct ImageCache {
    struct Image {
        ui::Instant last_use;
        std::shared_ptr<const ui::RenderImage> image;  // none while pending or after a failure
        ImageSource source;
        TargetSize target;
    };
    struct Source {
        ImageBytes bytes;
        std::uint64_t length = 0;
        ui::Instant last_use;
        ImageSource source;
    };

    std::unordered_map<ImageKey, Image, ImageKeyHash> images;
    std::unordered_map<ImageSource, Source, ImageSourceHash> sources;
    // The decode each source's running loads share; gone once the last of them has ended.
    std::unordered_map<ImageSource, std::weak_ptr<SharedDecode>, ImageSourceHash> decodes;
    // Pictures decoded elsewhere, each held for the next load of its source.
    std::unordered_map<ImageSource, std::shared_ptr<SharedDecode>, ImageSourceHash> handed;
    std::optional<ui::Task<void>> trim_task;                   // at most one pass is scheduled
    std::unordered_set<ui::EntityId, ui::EntityIdHash> views;  // drew through the cache since the last pass
    std::uint64_t image_bytes = 0;                             // all frames of all pictures in `images`
    std::uint64_t source_bytes = 0;                            // all bytes in `sources`
};

// The App global: the cache behind one pointer, so that draws change it without an update of the
// global (which would redraw every window that reads it).
struct ImageCacheGlobal {
    std::shared_ptr<ImageCache> cache = std::make_shared<ImageCache>();
};

// The cache, made empty on first use.
ImageCache& image_cache(ui::App& app);

// The pixel-data length of all frames of a picture.
std::uint64_t image_byte_length(const ui::RenderImage& image);

using ImageResult = std::expected<std::shared_ptr<const ui::RenderImage>, std::string>;

// The picture of `source` for an element of `width` × `height` logical pixels in `window`: none
// while it loads (the view being drawn is notified when it is ready), else the picture or why
// there is none. Starts one shared background load per source and target size.
std::optional<ImageResult> load_image(const ImageSource& source, float width, float height,
                                      ui::Window& window, ui::App& app);

// Hands a picture the caller decoded from `source`'s bytes (with decode_image's defaults) to the
// next load of that source, which scales it instead of decoding again. A pass releases it when no
// load took it.
void share_decoded_picture(const ImageSource& source, std::shared_ptr<const ui::RenderImage> picture,
                           ui::App& app);

// Makes sure a trimming pass runs at `at` (at once when it has passed).
void schedule_image_trim(ui::Instant at, ui::App& app);

// One trimming pass's work: evicts what was not drawn since `threshold` and does not fit the
// budgets or the lifetime, and schedules the next pass while any picture remains. `window` is
// the window whose frame ended the wait (none when no window was waited for).
void trim_image_cache(ui::Instant threshold, std::optional<ui::AnyWindowHandle> window, ui::App& app);

// Compacts the process heap on the background executor, detached.
void compact_heap(ui::App& app);

}  // namespace vemo_ui::components::image
