#include "vemo_ui/src/components/image/image_cache.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace vemo_ui::components::image {

namespace {

using namespace std::chrono_literals;

// How long a picture off screen is kept (while it fits the budget).
constexpr ui::Duration kLifetime = 5s;
// A pass for an entry at exactly last use + 5 s would keep it and meet the same instant again.
constexpr ui::Duration kPastLifetime = kLifetime + 1ms;

std::shared_ptr<ImageCache> shared_cache(ui::App& app) {
    return app.ensure_global<ImageCacheGlobal>().cache;
}

// The windows a pass still waits for, shared by their frame callbacks.
struct TrimCountdown {
    ui::Instant threshold;
    int remaining = 0;
};

// One counted window's place in the countdown. Dropped without having counted down (its window
// closed before the second frame), it counts down all the same, so the pass still ends.
class TrimTicket {
  public:
    TrimTicket(std::shared_ptr<TrimCountdown> countdown, ui::App& app)
        : countdown_(std::move(countdown)), app_(&app) {}
    TrimTicket(const TrimTicket&) = delete;
    TrimTicket& operator=(const TrimTicket&) = delete;
    ~TrimTicket() {
        if (!counted_ || done_ || app_->is_quitting()) {
            return;
        }
        if (--countdown_->remaining == 0) {
            app_->defer([threshold = countdown_->threshold](ui::App& app) {
                trim_image_cache(threshold, std::nullopt, app);
            });
        }
    }

    void set_counted() { counted_ = true; }
    // The second frame of `window` has begun: counts down, and trims when it was the last.
    void count_down(ui::Window& window, ui::App& app) {
        done_ = true;
        if (--countdown_->remaining == 0) {
            trim_image_cache(countdown_->threshold, ui::AnyWindowHandle(window.id()), app);
        }
    }

  private:
    std::shared_ptr<TrimCountdown> countdown_;
    ui::App* app_;
    bool counted_ = false;
    bool done_ = false;
};

void run_trim_pass(ui::App& app) {
    const auto cache = shared_cache(app);
    // This very task: let it finish on its own rather than cancel it by dropping its handle.
    if (cache->trim_task) {
        std::move(*cache->trim_task).detach();
        cache->trim_task.reset();
    }
    auto views = std::move(cache->views);
    cache->views.clear();
    for (const ui::EntityId view : views) {
        app.notify(view);
    }
    auto countdown = std::make_shared<TrimCountdown>(TrimCountdown{app.clock().now(), 0});
    for (const ui::AnyWindowHandle& handle : app.windows()) {
        auto ticket = std::make_shared<TrimTicket>(countdown, app);
        const auto reached = handle.update(app, [&](ui::Window& window, ui::App&) {
            window.on_next_frame([ticket](ui::Window& first, ui::App&) {
                first.on_next_frame(
                    [ticket](ui::Window& second, ui::App& a) { ticket->count_down(second, a); });
            });
        });
        if (reached) {
            ticket->set_counted();
            ++countdown->remaining;
        }
    }
    if (countdown->remaining == 0) {
        trim_image_cache(countdown->threshold, std::nullopt, app);
    }
}

// The decode the running loads of `source` share, made if none is running; a picture handed for
// the source serves as that decode.
std::shared_ptr<SharedDecode> take_shared_decode(ImageCache& cache, const ImageSource& source) {
    std::shared_ptr<SharedDecode> decode = cache.decodes[source].lock();
    if (const auto handed = cache.handed.find(source); decode == nullptr && handed != cache.handed.end()) {
        decode = std::move(handed->second);
        cache.handed.erase(handed);
        cache.decodes[source] = decode;
    }
    if (decode == nullptr) {
        std::erase_if(cache.decodes, [](const auto& entry) { return entry.second.expired(); });
        decode = std::make_shared<SharedDecode>();
        cache.decodes[source] = decode;
    }
    return decode;
}

}  // namespace

ImageCache& image_cache(ui::App& app) {
    return *shared_cache(app);
}

std::uint64_t image_byte_length(const ui::RenderImage& image) {
    std::uint64_t length = 0;
    for (const ui::ImageFrame& frame : image.frames) {
        length += frame.bgra.size();
    }
    return length;
}

std::optional<ImageResult> load_image(const ImageSource& source, float width, float height,
                                      ui::Window& window, ui::App& app) {
    const auto cache = shared_cache(app);
    const ImageKey key{source, target_size(width, height, window.scale_factor())};
    // The decode is taken when the load is asked for, not when its task first runs: loads asked
    // for before any of them has ended then share one even if the first ends at once. A load
    // already asked for starts nothing, so it takes none.
    std::shared_ptr<SharedDecode> decode;
    if (!app.asset_cache().find<ImageAsset>(key)) {
        decode = take_shared_decode(*cache, key.source);
    }
    auto result = app.load_asset<ImageAsset>(
        key, [cache, key, decode](ui::App& a) mutable -> ui::Task<ImageLoadResult> {
            LoadRequest request{key.source,       key.target,       std::nullopt, a.platform().http_client(),
                                a.asset_source(), std::move(decode)};
            if (const auto found = cache->sources.find(key.source); found != cache->sources.end()) {
                request.cached = found->second.bytes;
            }
            // Named, not a temporary inside the co_await: GCC 12 released the captured request twice
            // there (seen under AddressSanitizer).
            auto job = a.background_spawn([request] { return load_in_background(request); });
            ImageLoadResult loaded = co_await std::move(job);
            co_return loaded;
        });
    result.notify_when_ready(window.current_view());
    const ImageLoadResult* ready = result.get();

    const ui::Instant now = app.clock().now();
    if (const ui::EntityId view = window.current_view(); !view.is_none()) {
        cache->views.insert(view);
    }
    if (const auto found = cache->sources.find(source); found != cache->sources.end()) {
        found->second.last_use = now;
    } else if (ready != nullptr && ready->has_value() && (*ready)->fetched) {
        const ImageBytes& bytes = *(*ready)->fetched;
        cache->sources.emplace(source, ImageCache::Source{bytes, bytes.size(), now, source});
        cache->source_bytes += bytes.size();
    }
    const std::shared_ptr<const ui::RenderImage>* picture =
        ready != nullptr && ready->has_value() ? &(*ready)->image : nullptr;
    if (const auto found = cache->images.find(key); found != cache->images.end()) {
        ImageCache::Image& entry = found->second;
        entry.last_use = now;
        if (entry.image == nullptr && picture != nullptr) {
            entry.image = *picture;
            cache->image_bytes += image_byte_length(*entry.image);
        }
    } else {
        ImageCache::Image entry{now, picture != nullptr ? *picture : nullptr, source, key.target};
        cache->image_bytes += entry.image ? image_byte_length(*entry.image) : 0;
        cache->images.emplace(key, std::move(entry));
        schedule_image_trim(now + kLifetime, app);
    }

    if (ready == nullptr) {
        return std::nullopt;
    }
    if (!ready->has_value()) {
        return std::unexpected(ready->error());
    }
    return (*ready)->image;
}

void share_decoded_picture(const ImageSource& source, std::shared_ptr<const ui::RenderImage> picture,
                           ui::App& app) {
    ImageCache& cache = image_cache(app);
    cache.handed[source] = std::make_shared<SharedDecode>(DecodeResult(std::move(picture)));
    schedule_image_trim(app.clock().now() + kLifetime, app);
}

void schedule_image_trim(ui::Instant at, ui::App& app) {
    ImageCache& cache = image_cache(app);
    if (cache.trim_task) {
        return;
    }
    const ui::Duration delay = std::max<ui::Duration>(at - app.clock().now(), ui::Duration::zero());
    cache.trim_task = app.spawn([delay](ui::App& a) -> ui::Task<void> {
        co_await a.timer(delay);
        run_trim_pass(a);
    });
}

void trim_image_cache(ui::Instant threshold, std::optional<ui::AnyWindowHandle> window, ui::App& app) {
    (void)window;  // the renderer frees a picture's texture once its last handle is dropped, in every window
    const auto cache = shared_cache(app);
    const ImageCacheLimits limits =
        app.has_global<ImageCacheLimits>() ? app.global<ImageCacheLimits>() : ImageCacheLimits{};
    const ui::Instant now = app.clock().now();

    // 1. Pictures: the most recent first, within the budget and the lifetime.
    std::vector<decltype(cache->images)::iterator> order;
    order.reserve(cache->images.size());
    for (auto it = cache->images.begin(); it != cache->images.end(); ++it) {
        order.push_back(it);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->second.last_use > b->second.last_use; });
    std::vector<ImageKey> evicted;
    std::uint64_t budget_sum = 0;
    std::uint64_t remaining_bytes = 0;
    std::optional<ui::Instant> earliest_kept;
    for (const auto& it : order) {
        const ImageCache::Image& entry = it->second;
        const std::uint64_t length = entry.image ? image_byte_length(*entry.image) : 0;
        bool keep = entry.last_use >= threshold;
        if (!keep && now - entry.last_use <= kLifetime && budget_sum + length <= limits.image_budget_bytes) {
            keep = true;
            budget_sum += length;
        }
        if (!keep) {
            evicted.push_back(it->first);
            continue;
        }
        remaining_bytes += length;
        // Pictures drawn since the threshold count too: once they leave the screen, only a later
        // pass can let them go.
        earliest_kept = earliest_kept ? std::min(*earliest_kept, entry.last_use) : entry.last_use;
    }
    cache->image_bytes = remaining_bytes;

    // 2. Source bytes, only when over their budget.
    if (cache->source_bytes > limits.source_budget_bytes) {
        std::vector<decltype(cache->sources)::iterator> sources;
        for (auto it = cache->sources.begin(); it != cache->sources.end(); ++it) {
            sources.push_back(it);
        }
        std::stable_sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) {
            return a->second.last_use > b->second.last_use;
        });
        std::uint64_t total = 0;
        std::vector<ImageSource> dropped;
        for (const auto& it : sources) {
            const ImageCache::Source& entry = it->second;
            if (entry.last_use >= threshold || total + entry.length <= limits.source_budget_bytes) {
                total += entry.length;
            } else {
                dropped.push_back(it->first);
            }
        }
        for (const ImageSource& source : dropped) {
            cache->sources.erase(source);
        }
        cache->source_bytes = total;
    }

    // Pictures handed over for a load that never came.
    cache->handed.clear();

    // 3. The next pass, for the oldest picture still kept.
    if (earliest_kept) {
        schedule_image_trim(*earliest_kept + kPastLifetime, app);
    }

    // 4. Evicted pictures leave the asset cache too, so that a later draw loads them again.
    for (const ImageKey& key : evicted) {
        app.asset_cache().remove<ImageAsset>(key);
        cache->images.erase(key);
    }
    if (!evicted.empty()) {
        compact_heap(app);
    }
}

void compact_heap(ui::App& app) {
    app.background_spawn([platform = &app.platform()]() -> ui::Task<void> {
           platform->compact_heap();
           co_return;
       })
        .detach();
}

}  // namespace vemo_ui::components::image
