// PNM: plain (text) bitmaps, grey maps and pixmaps (P1, P2, P3), packed bitmaps (P4), binary grey
// maps and pixmaps (P5, P6) and PAM (P7). Samples above 8 bits are scaled down. (stb_image reads
// P5 and P6 too, but past the end of its buffer when 16-bit data is cut short, so all of PNM is
// read here.)

#include <charconv>
#include <optional>
#include <string>

#include "ui/image/decoders.hpp"

namespace ui::image_detail {

namespace {

constexpr std::string_view kPnmName = "PNM";

bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads whitespace-separated header fields, skipping comments.
class Reader {
  public:
    explicit Reader(Bytes bytes) : bytes_(bytes) {}

    // Loops because comments and whitespace may alternate. A comment stops at its newline, which
    // the next turn then consumes as whitespace.
    void skip_space_and_comments() {
        while (at_ < bytes_.size()) {
            if (bytes_[at_] == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n') {
                    ++at_;
                }
            } else if (is_space(bytes_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }

    // Parses an unsigned decimal at the cursor and leaves the cursor just past its last digit, so
    // the separator is still unread. Nothing is returned at the end of the data, on a sign or
    // other non-digit, or for a value beyond 32 bits. Text samples are read through this too, so
    // comments are also skipped between them.
    std::optional<std::uint32_t> number() {
        skip_space_and_comments();
        std::uint32_t value = 0;
        const char* begin = reinterpret_cast<const char*>(bytes_.data() + at_);
        const char* end = reinterpret_cast<const char*>(bytes_.data() + bytes_.size());
        auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc{} || next == begin) {
            return std::nullopt;
        }
        at_ += static_cast<std::size_t>(next - begin);
        return value;
    }

    // One plain bitmap digit: P1 allows digits without separators.
    std::optional<std::uint32_t> bit() {
        skip_space_and_comments();
        if (at_ >= bytes_.size() || (bytes_[at_] != '0' && bytes_[at_] != '1')) {
            return std::nullopt;
        }
        // Takes one character only, so "101" yields three pixels where number() would read a
        // single value.
        return static_cast<std::uint32_t>(bytes_[at_++] - '0');
    }

    // Returns a view into the input bytes, not a copy. It stops before the whitespace that ends
    // the word, which is why a caller that needs the next line must still call skip_line().
    std::optional<std::string_view> word() {
        skip_space_and_comments();
        const std::size_t start = at_;
        while (at_ < bytes_.size() && !is_space(bytes_[at_])) {
            ++at_;
        }
        if (at_ == start) {
            return std::nullopt;
        }
        return std::string_view(reinterpret_cast<const char*>(bytes_.data() + start), at_ - start);
    }

    // After the header: exactly one whitespace byte separates it from binary data.
    bool single_space() {
        if (at_ >= bytes_.size() || !is_space(bytes_[at_])) {
            return false;
        }
        // Only one byte is taken, because a further space or newline may already be a pixel value.
        ++at_;
        return true;
    }

    // Moves past the newline as well, or to the end of the data if there is none.
    void skip_line() {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') {
            ++at_;
        }
        if (at_ < bytes_.size()) {
            ++at_;
        }
    }

    std::size_t remaining() const { return bytes_.size() - at_; }
    Bytes rest() const { return bytes_.subspan(at_); }
    // Not checked against the size: the caller must know that count bytes remain, or remaining()
    // would wrap around.
    void advance(std::size_t count) { at_ += count; }

  private:
    Bytes bytes_;
    // Never beyond bytes_.size() as long as advance() is given a valid count; remaining() and
    // rest() depend on that.
    std::size_t at_ = 0;
};

// Maps 0..max_value onto 0..255, rounding to nearest: 7 of 15 gives (1785 + 7) / 15 = 119. Samples
// above the maximum become 255. That early return also bounds the product, since with a maximum of
// 65535 value * 255 stays well inside 32 bits. max_value must not be 0, which both header readers
// refuse.
std::uint8_t scale_sample(std::uint32_t value, std::uint32_t max_value) {
    if (value >= max_value) {
        return 255;
    }
    return static_cast<std::uint8_t>((value * 255 + max_value / 2) / max_value);
}

std::expected<RgbaFrame, ImageError> new_frame(std::uint32_t width, std::uint32_t height) {
    if (auto fits = check_decoded_size(kPnmName, width, height); !fits) {
        return std::unexpected(fits.error());
    }
    RgbaFrame frame{width, height, {}, {}, false};
    // Filling with 255 makes every pixel opaque in advance, so decode_classic writes only the
    // three colour bytes.
    frame.rgba.assign(std::size_t{width} * height * 4, 255);
    return frame;
}

ImageError truncated() {
    return malformed(kPnmName, "the pixel data ends early");
}

// P1 to P6: width, height and (except for bitmaps) the largest sample value.
Frames decode_classic(char kind, Reader& reader) {
    const auto width = reader.number();
    const auto height = reader.number();
    if (!width || !height) {
        return std::unexpected(malformed(kPnmName, "the header lacks the width or height"));
    }
    const bool bitmap = kind == '1' || kind == '4';
    std::uint32_t max_value = 1;
    if (!bitmap) {
        const auto value = reader.number();
        // The upper bound keeps a sample within two bytes, and the zero test protects the division
        // in scale_sample.
        if (!value || *value == 0 || *value > 65535) {
            return std::unexpected(
                malformed(kPnmName, "the largest sample value is missing or out of range"));
        }
        max_value = *value;
    }
    // Comes before the sample and byte counts below, so that an oversized header is refused before
    // its dimensions are multiplied further.
    if (auto fits = check_decoded_size(kPnmName, *width, *height); !fits) {
        return std::unexpected(fits.error());
    }
    const std::uint64_t pixels = std::uint64_t{*width} * *height;
    const std::uint64_t samples = pixels * (kind == '3' || kind == '6' ? 3 : 1);
    // Text samples take at least a byte each; refuse a header the data can't fill before allocating.
    if ((kind == '1' || kind == '2' || kind == '3') && reader.remaining() < samples) {
        // A 10 by 10 P3 needs 300 samples, so fewer than 300 bytes can't be enough. This is only a
        // lower bound, as separators take room too; the reading loop still checks each sample.
        return std::unexpected(truncated());
    }
    // Each P4 row starts on a fresh byte: a width of 10 takes (10 + 7) / 8 = 2 bytes, the last 6
    // bits being padding.
    const std::uint64_t packed_row = (std::uint64_t{*width} + 7) / 8;
    // The order of the tests matters: kind comes first so that other formats don't lose a byte,
    // then single_space() consumes the separator, and only then does remaining() count pixel data
    // alone.
    if (kind == '4' && (!reader.single_space() || reader.remaining() < packed_row * *height)) {
        return std::unexpected(truncated());
    }
    const bool binary = kind == '5' || kind == '6';
    // Sample width follows from the maximum: 255 still fits one byte, 256 and above take two.
    const std::uint64_t sample_bytes = max_value > 255 ? 2 : 1;
    if (binary && (!reader.single_space() || reader.remaining() < samples * sample_bytes)) {
        return std::unexpected(truncated());
    }
    auto frame = new_frame(*width, *height);
    if (!frame) {
        return std::unexpected(frame.error());
    }
    std::uint8_t* out = frame->rgba.data();
    if (kind == '4') {
        const Bytes data = reader.rest();
        for (std::uint32_t y = 0; y < *height; ++y) {
            for (std::uint32_t x = 0; x < *width; ++x) {
                const std::uint8_t byte = data[y * packed_row + x / 8];
                // The leftmost pixel is the highest bit: x = 9 is bit 6 of the row's second byte.
                // A set bit means black, the reverse of grey maps, where 0 is black.
                const bool black = ((byte >> (7 - x % 8)) & 1) != 0;
                std::uint8_t* p = out + (std::size_t{y} * *width + x) * 4;
                p[0] = p[1] = p[2] = black ? 0 : 255;
            }
        }
        return one_frame(std::move(*frame));
    }
    if (binary) {
        const Bytes data = reader.rest();
        const std::uint64_t channels = kind == '6' ? 3 : 1;
        for (std::uint64_t i = 0; i < pixels; ++i) {
            std::uint8_t* p = out + i * 4;
            for (std::uint64_t channel = 0; channel < channels; ++channel) {
                // Samples are packed without row padding, so one running index serves the whole
                // image. In a 16-bit P6, channel 1 of pixel 2 starts at byte (2 * 3 + 1) * 2 = 14.
                const std::size_t at = static_cast<std::size_t>((i * channels + channel) * sample_bytes);
                // Two-byte samples have their high byte first: 0x01 0xff is 511.
                const std::uint32_t raw =
                    sample_bytes == 2 ? (std::uint32_t{data[at]} << 8) | data[at + 1] : data[at];
                p[channel] = scale_sample(raw, max_value);
            }
            if (channels == 1) {
                p[1] = p[2] = p[0];
            }
        }
        return one_frame(std::move(*frame));
    }
    for (std::uint64_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = out + i * 4;
        if (kind == '1') {
            const auto value = reader.bit();
            if (!value) {
                // The frame is dropped when the text runs out or holds something other than a
                // digit, so no partial picture is returned.
                return std::unexpected(truncated());
            }
            p[0] = p[1] = p[2] = *value != 0 ? 0 : 255;
            continue;
        }
        for (int channel = 0; channel < (kind == '3' ? 3 : 1); ++channel) {
            const auto value = reader.number();
            if (!value) {
                return std::unexpected(truncated());
            }
            p[channel] = scale_sample(*value, max_value);
        }
        if (kind == '2') {
            // Grey is read once and copied to the other two channels.
            p[1] = p[2] = p[0];
        }
    }
    return one_frame(std::move(*frame));
}

// P7: named header fields up to ENDHDR, then binary tuples of DEPTH samples.
Frames decode_pam(Reader& reader) {
    // Fields may come in any order, and a repeated one replaces the earlier value. Being optional,
    // they let a missing field be told from one given as 0.
    std::optional<std::uint32_t> width, height, depth, max_value;
    while (true) {
        const auto key = reader.word();
        if (!key) {
            return std::unexpected(malformed(kPnmName, "the PAM header has no ENDHDR"));
        }
        if (*key == "ENDHDR") {
            // Consumes the newline that word() left behind; otherwise every sample would be read
            // one byte off.
            reader.skip_line();
            break;
        }
        // Its value is text, which number() would reject, so the line is skipped. The channel
        // layout is taken from DEPTH alone.
        if (*key == "TUPLTYPE") {
            reader.skip_line();
            continue;
        }
        const auto value = reader.number();
        if (!value) {
            return std::unexpected(malformed(kPnmName, "a PAM header field has no number"));
        }
        if (*key == "WIDTH") {
            width = value;
        } else if (*key == "HEIGHT") {
            height = value;
        } else if (*key == "DEPTH") {
            depth = value;
        } else if (*key == "MAXVAL") {
            max_value = value;
        } else {
            return std::unexpected(malformed(kPnmName, "the PAM header has an unknown field"));
        }
    }
    // A depth of at most 4 keeps the writes to samples[] below within the array.
    if (!width || !height || !depth || !max_value || *depth < 1 || *depth > 4 || *max_value == 0 ||
        *max_value > 65535) {
        return std::unexpected(malformed(kPnmName, "the PAM header lacks a field or has one out of range"));
    }
    if (auto fits = check_decoded_size(kPnmName, *width, *height); !fits) {
        return std::unexpected(fits.error());
    }
    const std::uint64_t sample_bytes = *max_value > 255 ? 2 : 1;
    // Widened to 64 bits before multiplying, as 32-bit dimensions could overflow. Checking this
    // against the data before new_frame means a short file costs no allocation, and the loop needs
    // no bounds checks.
    const std::uint64_t needed = std::uint64_t{*width} * *height * *depth * sample_bytes;
    if (reader.remaining() < needed) {
        return std::unexpected(truncated());
    }
    auto frame = new_frame(*width, *height);
    if (!frame) {
        return std::unexpected(frame.error());
    }
    const Bytes data = reader.rest();
    const std::uint64_t pixels = std::uint64_t{*width} * *height;
    // Depth 1 is grey, 2 grey with alpha, 3 RGB and 4 RGB with alpha. Alpha is scaled by the same
    // maximum as colour.
    const bool has_alpha = *depth == 2 || *depth == 4;
    const bool grey = *depth <= 2;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        std::uint8_t samples[4] = {0, 0, 0, 255};
        for (std::uint32_t s = 0; s < *depth; ++s) {
            const std::size_t at = static_cast<std::size_t>((i * *depth + s) * sample_bytes);
            const std::uint32_t raw =
                sample_bytes == 2 ? (std::uint32_t{data[at]} << 8) | data[at + 1] : data[at];
            samples[s] = scale_sample(raw, *max_value);
        }
        std::uint8_t* p = frame->rgba.data() + i * 4;
        if (grey) {
            p[0] = p[1] = p[2] = samples[0];
            p[3] = has_alpha ? samples[1] : 255;
        } else {
            p[0] = samples[0];
            p[1] = samples[1];
            p[2] = samples[2];
            p[3] = has_alpha ? samples[3] : 255;
        }
    }
    return one_frame(std::move(*frame));
}

}  // namespace

Frames decode_pnm(Bytes bytes) {
    Reader reader(bytes);
    // Steps over the "P" and the digit, so bytes must hold at least two. The digit itself is read
    // directly from bytes[1], and everything other than '7' goes to decode_classic, which has no
    // case for an unknown kind.
    reader.advance(2);
    const char kind = static_cast<char>(bytes[1]);
    if (kind == '7') {
        return decode_pam(reader);
    }
    return decode_classic(kind, reader);
}

}  // namespace ui::image_detail
