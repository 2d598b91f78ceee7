#pragma once

#include <cstdint>
#include <string>

namespace ui {

// Why bytes did not become pixels. Every message names what was being read; none of them stops the
// program, since image bytes come from outside.
struct ImageError {
    enum class Kind : std::uint8_t {
        Unsupported,  // a recognised format that is not decoded ("Unsupported image format QOI")
        TooLarge,     // the decoded pixels would pass the 512 MiB limit; nothing was allocated
        Malformed,    // the decoder of the sniffed format refused the bytes
        NotAnImage,   // no known format, and not an SVG document either
    };
    Kind kind = Kind::Malformed;
    std::string message;
    bool operator==(const ImageError&) const = default;
};

// The most bytes of decoded pixels (all frames, 4 bytes a pixel) one image may take.
inline constexpr std::uint64_t kMaxDecodedImageBytes = std::uint64_t{512} * 1024 * 1024;

}  // namespace ui
