// The component library's images on the headless platform (manual clock, real decoders):
//   - a load_image hit: the call a drawn image element makes at each layout and paint, timed
//     inside a render, with the allocations made by those calls (counted by bench_allocations);
//   - 100 cached image elements: a full frame of 100 image elements (64 × 64, each its own
//     picture, all loaded) against the same frame of 100 plain img elements holding the pictures;
//   - the UI-thread work of one load: the call that starts it, the foreground completion (UI
//     thread CPU time while the background decodes) and the first call that finds it ready;
//   - a trimming pass over 1,000 entries last drawn over the last 10 s: about half evicted;
//   - a 4000 × 3000 JPEG decoded and scaled for a 64 × 64 target (background work), decoding alone
//     beside it.
//
// Usage: bench_image_load [--iterations N]   (hits; 200,000 when not given)

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/allocation_count.hpp"
#include "bench/support/options.hpp"
#include "bench/support/timing.hpp"
#include "ui/elements/div.hpp"
#include "ui/elements/media_elements.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/image/decode_image.hpp"
#include "ui/image/tests/image_fixtures.hpp"
#include "ui/runtime/app.hpp"
#include "vemo_ui/src/components/image/image_cache.hpp"
#include "vemo_ui/src/components/image/image_element.hpp"

namespace {

using kavrel::bench::Clock;
using kavrel::bench::median;
using namespace vemo_ui::components::image;
using namespace std::chrono_literals;

double nanoseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::nano>(end - start).count();
}

// CPU time of the calling thread: what the UI thread spent while it also waited for others.
double thread_cpu_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// A picture of `size` × `size` whose colour comes from `seed`, as an encoded PNG source: every seed
// its own bytes, so its own source.
ImageSource png_source(std::uint32_t size, std::uint32_t seed) {
    ui::testing::Picture picture{size, size, {}};
    for (std::uint32_t i = 0; i < size * size; ++i) {
        picture.rgba.insert(picture.rgba.end(),
                            {static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8),
                             static_cast<std::uint8_t>(seed >> 16), 255});
    }
    return ImageSource::encoded(
        EncodedImage::of(ui::ImageFormat::Png, ImageBytes::owned(ui::testing::make_png(picture))));
}

// A view whose render is whatever the benchmark in progress sets.
struct BenchView {
    std::function<ui::AnyElement(ui::Window&, ui::App&)>* render_with;
    ui::AnyElement render(ui::Window& window, ui::Context<BenchView>& cx) {
        return (*render_with)(window, cx);
    }
};

struct Bench {
    std::unique_ptr<ui::App> app;
    ui::HeadlessPlatform* platform = nullptr;
    std::function<ui::AnyElement(ui::Window&, ui::App&)> render_with = [](ui::Window&, ui::App&) {
        return ui::AnyElement();
    };

    Bench() {
        auto owned = std::make_unique<ui::HeadlessPlatform>();
        platform = owned.get();
        app = std::make_unique<ui::App>(std::move(owned));
        ui::WindowOptions options;
        options.bounds = ui::WindowBounds::centered({1200, 800});
        auto window = app->open_window(
            options, [this](ui::Window&, ui::App& a) { return a.new_entity(BenchView{&render_with}); });
        if (!window) {
            std::fprintf(stderr, "the benchmark's window did not open\n");
            std::exit(1);
        }
    }
    void frame() {
        app->refresh_windows();
        platform->draw_frames();
    }
    // Draws until the loads the frames started have finished and been drawn.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            frame();
            platform->run_until_parked();
        }
    }
};

int bench_hits(std::uint64_t iterations) {
    Bench b;
    const ImageSource source = png_source(64, 1);
    constexpr int kCallsPerFrame = 100;
    std::uint64_t calls = 0;
    std::uint64_t allocations = 0;
    double nanoseconds = 0;
    bool measuring = false;
    int ready = 0;
    b.render_with = [&](ui::Window& window, ui::App& app) {
        const auto allocations_before = kavrel::bench::allocations();
        const auto start = Clock::now();
        for (int i = 0; i < kCallsPerFrame; ++i) {
            const auto result = load_image(source, 64, 64, window, app);
            ready += result.has_value() ? 1 : 0;
        }
        const auto end = Clock::now();
        if (measuring) {
            nanoseconds += nanoseconds_between(start, end);
            allocations += kavrel::bench::allocations() - allocations_before;
            calls += kCallsPerFrame;
        }
        return ui::AnyElement();
    };
    b.settle();
    for (int i = 0; i < 1000; ++i) {
        b.frame();
    }
    measuring = true;
    for (std::uint64_t i = 0; i < iterations / kCallsPerFrame; ++i) {
        b.frame();
    }
    std::printf("load_image hit                         %8.1f ns/call   %.3f allocations/call (%llu calls)\n",
                nanoseconds / static_cast<double>(calls),
                static_cast<double>(allocations) / static_cast<double>(calls),
                static_cast<unsigned long long>(calls));
    return allocations == 0 && ready > 0 ? 0 : 1;
}

void bench_elements() {
    Bench b;
    constexpr int kElements = 100;
    std::vector<ImageSource> sources;
    for (int i = 0; i < kElements; ++i) {
        sources.push_back(png_source(64, 1000 + static_cast<std::uint32_t>(i)));
    }
    bool plain = false;
    std::vector<std::shared_ptr<const ui::RenderImage>> pictures;
    b.render_with = [&](ui::Window&, ui::App&) {
        ui::Div grid = ui::div().flex().flex_wrap().size_full();
        for (int i = 0; i < kElements; ++i) {
            if (plain) {
                grid.child(ui::img(pictures[static_cast<std::size_t>(i)]).size(ui::px(64)));
            } else {
                grid.child(image_element(sources[static_cast<std::size_t>(i)], 64, 64).size(ui::px(64)));
            }
        }
        return ui::AnyElement(std::move(grid));
    };
    b.settle();
    for (const ImageSource& source : sources) {
        const auto found = image_cache(*b.app).images.find(ImageKey{source, {64, 64}});
        if (found == image_cache(*b.app).images.end() || found->second.image == nullptr) {
            std::fprintf(stderr, "a picture did not load\n");
            std::exit(1);
        }
        pictures.push_back(found->second.image);
    }
    const auto frames = [&](bool plain_elements) {
        plain = plain_elements;
        for (int i = 0; i < 200; ++i) {
            b.frame();
        }
        std::vector<double> times;
        for (int i = 0; i < 2000; ++i) {
            const auto start = Clock::now();
            b.frame();
            times.push_back(nanoseconds_between(start, Clock::now()) / 1e6);
        }
        return median(times);
    };
    // Alternating runs, so that a change in the machine's load falls on both.
    std::vector<double> with_images;
    std::vector<double> with_img;
    for (int round = 0; round < 5; ++round) {
        with_images.push_back(frames(false));
        with_img.push_back(frames(true));
    }
    const double images_ms = median(with_images);
    const double img_ms = median(with_img);
    std::printf("100 image elements, full frame         %8.3f ms   (100 plain img: %.3f ms; added %.3f ms)\n",
                images_ms, img_ms, images_ms - img_ms);
}

void bench_one_load() {
    Bench b;
    constexpr int kLoads = 500;
    std::vector<ImageSource> sources;
    for (int i = 0; i < kLoads; ++i) {
        sources.push_back(png_source(64, 5000 + static_cast<std::uint32_t>(i)));
    }
    const ImageSource* current = nullptr;
    double call_ns = 0;
    b.render_with = [&](ui::Window& window, ui::App& app) {
        const auto start = Clock::now();
        (void)load_image(*current, 64, 64, window, app);
        call_ns = nanoseconds_between(start, Clock::now());
        return ui::AnyElement();
    };
    std::vector<double> starts;
    std::vector<double> completions;
    std::vector<double> firsts;
    std::vector<double> totals;
    for (int i = 0; i < kLoads; ++i) {
        current = &sources[static_cast<std::size_t>(i)];
        b.frame();  // starts the load
        const double start_ns = call_ns;
        const double cpu_before = thread_cpu_nanoseconds();
        b.platform->run_until_parked();  // the background decodes; the UI thread completes the result
        const double completion_ns = thread_cpu_nanoseconds() - cpu_before;
        b.frame();  // finds it ready and keeps it
        const double first_ns = call_ns;
        if (i >= 50) {  // the first ones warm the caches and the executor up
            starts.push_back(start_ns / 1e3);
            completions.push_back(completion_ns / 1e3);
            firsts.push_back(first_ns / 1e3);
            totals.push_back((start_ns + completion_ns + first_ns) / 1e3);
        }
    }
    std::printf(
        "one load, UI thread                    %8.1f us   (start %.1f, completion %.1f, first ready call "
        "%.1f; "
        "medians of %zu)\n",
        median(totals), median(starts), median(completions), median(firsts), totals.size());
}

void bench_trim() {
    Bench b;
    constexpr int kEntries = 1000;
    std::vector<ImageSource> sources;
    for (int i = 0; i < kEntries; ++i) {
        sources.push_back(png_source(16, 20000 + static_cast<std::uint32_t>(i)));
    }
    std::size_t batch = 0;
    bool drawing = true;
    b.render_with = [&](ui::Window& window, ui::App& app) {
        for (std::size_t i = batch * 100; drawing && i < (batch + 1) * 100; ++i) {
            (void)load_image(sources[i], 16, 16, window, app);
        }
        return ui::AnyElement();
    };
    ImageCache& cache = image_cache(*b.app);
    std::vector<double> times;
    std::vector<double> evicted_counts;
    for (int round = 0; round < 20; ++round) {
        // Ten batches of 100 entries, drawn 1 s apart: last uses from 9 s ago to now. The passes
        // the new entries schedule are dropped before they run: only the timed one trims.
        drawing = true;
        for (batch = 0; batch < 10; ++batch) {
            b.settle();
            cache.trim_task.reset();
            if (batch < 9) {
                b.platform->advance_clock(1s);
            }
        }
        drawing = false;
        b.settle();
        const std::size_t before = cache.images.size();
        const auto start = Clock::now();
        trim_image_cache(b.app->clock().now(), std::nullopt, *b.app);
        times.push_back(nanoseconds_between(start, Clock::now()) / 1e6);
        evicted_counts.push_back(static_cast<double>(before - cache.images.size()));
        b.platform->run_until_parked();
        // Empty the cache for the next round.
        b.platform->advance_clock(10s);
        cache.trim_task.reset();
        trim_image_cache(b.app->clock().now(), std::nullopt, *b.app);
        cache.trim_task.reset();
        b.platform->run_until_parked();
        if (!cache.images.empty()) {
            std::fprintf(stderr, "the cache did not empty\n");
            std::exit(1);
        }
    }
    std::printf("trim pass over 1,000 entries           %8.3f ms   (%.0f evicted; median of %zu)\n",
                median(times), median(evicted_counts), times.size());
}

void bench_large_jpeg() {
    ui::testing::Picture picture{4000, 3000, {}};
    picture.rgba.reserve(std::size_t{4000} * 3000 * 4);
    for (std::uint32_t y = 0; y < 3000; ++y) {
        for (std::uint32_t x = 0; x < 4000; ++x) {
            picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(x * 255 / 3999),
                                                     static_cast<std::uint8_t>((x ^ y) & 0xff),
                                                     static_cast<std::uint8_t>(y * 255 / 2999), 255});
        }
    }
    const ui::testing::ByteVector jpeg = ui::testing::make_jpeg(picture, 90);
    picture = {};
    std::vector<double> decoded;
    std::vector<double> scaled;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        const auto plain = ui::decode_image(jpeg);
        decoded.push_back(nanoseconds_between(start, Clock::now()) / 1e6);
        start = Clock::now();
        const auto image = decode_for_target(jpeg, {64, 64});
        scaled.push_back(nanoseconds_between(start, Clock::now()) / 1e6);
        if (!plain || !image) {
            std::fprintf(stderr, "the JPEG did not decode\n");
            std::exit(1);
        }
        width = (*image)->frames.front().width;
        height = (*image)->frames.front().height;
    }
    std::printf(
        "4000 x 3000 JPEG for 64 x 64           %8.1f ms   (decoding alone %.1f ms; %.1f MB file; "
        "scaled to %u x %u; medians of %zu)\n",
        median(scaled), median(decoded), static_cast<double>(jpeg.size()) / 1e6, width, height,
        scaled.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = kavrel::bench::iterations_option(argc, argv);
    std::printf("images on the headless platform (Release)\n");
    const int status = bench_hits(iterations);
    bench_elements();
    bench_one_load();
    bench_trim();
    bench_large_jpeg();
    return status;
}
