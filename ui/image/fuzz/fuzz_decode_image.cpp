// Sniffing and every decoder: any bytes give pixels of the declared size or an error, never a
// crash, and never more than the decoded-size limit. SVG fallback included; resampling of what
// decoded, with both filters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/image/decode_image.hpp"
#include "ui/image/resample.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto image = ui::decode_image(bytes, {.svg_size = ui::Size{64, 64}});
    if (!image) {
        return 0;
    }
    for (const ui::ImageFrame& frame : image->frames) {
        if (frame.bgra.size() != std::size_t{frame.width} * frame.height * 4) {
            std::abort();
        }
    }
    const ui::ImageFrame& first = image->frames.front();
    if (std::uint64_t{first.width} * first.height <= 256 * 256) {
        const auto filter = size % 2 == 0 ? ui::ResampleFilter::Triangle : ui::ResampleFilter::Lanczos3;
        (void)ui::resample(first, first.width / 2 + 1, first.height / 3 + 1, filter);
    }
    return 0;
}
