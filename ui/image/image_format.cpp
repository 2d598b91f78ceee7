/*
 * Identifies an image's format from its leading bytes alone, without parsing any further. The
 * checks in sniff_image_format run top to bottom and the first match wins. Most are plain prefixes
 * compared by starts_with, while PNM, icon and AVIF have small predicates of their own because a
 * fixed prefix can't describe them. Input too short for a signature simply fails that test, so
 * empty input falls through to nullopt.
 */
#include "ui/image/image_format.hpp"

#include <algorithm>

namespace ui {

namespace {

// The length is tested first, so the comparison never runs past the span. Signature characters are
// cast to unsigned because a signed char '\x89' is negative and would never equal the byte 0x89.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view signature, std::size_t at = 0) {
    if (bytes.size() < at + signature.size()) {
        return false;
    }
    return std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

// The byte after the digit must be whitespace or a comment mark, so text such as "P5x" is not
// taken for an image.
bool is_pnm(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7') {
        return false;
    }
    const std::uint8_t after = bytes[2];
    return after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '#';
}

// An icon directory: reserved 0, type 1 (icon), at least one entry.
bool is_ico(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0) {
        return false;
    }
    return bytes[4] != 0 || bytes[5] != 0;
}

// An ISO base media file whose major or first compatible brand is AVIF.
bool is_avif(std::span<const std::uint8_t> bytes) {
    if (!starts_with(bytes, "ftyp", 4)) {
        return false;
    }
    // The box size fills bytes 0 to 3 and "ftyp" 4 to 7, which puts the major brand at 8, the
    // minor version at 12 and the first compatible brand at 16.
    return starts_with(bytes, "avif", 8) || starts_with(bytes, "avis", 8) || starts_with(bytes, "avif", 16);
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) {
        return ImageFormat::Png;
    }
    if (starts_with(bytes, "\xff\xd8\xff"sv)) {
        return ImageFormat::Jpeg;
    }
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) {
        return ImageFormat::Gif;
    }
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
        return ImageFormat::Webp;
    }
    if (is_pnm(bytes)) {
        return ImageFormat::Pnm;
    }
    // The sv suffix keeps the embedded zero: as a plain C string "MM\0*" would shrink to "MM" and
    // match far too much.
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) {
        return ImageFormat::Tiff;
    }
    if (starts_with(bytes, "BM")) {
        return ImageFormat::Bmp;
    }
    if (is_ico(bytes)) {
        return ImageFormat::Ico;
    }
    if (starts_with(bytes, "DDS ")) {
        return ImageFormat::Dds;
    }
    if (starts_with(bytes, "#?RADIANCE") || starts_with(bytes, "#?RGBE")) {
        return ImageFormat::RadianceHdr;
    }
    if (is_avif(bytes)) {
        return ImageFormat::Avif;
    }
    if (starts_with(bytes, "\x76\x2f\x31\x01"sv)) {
        return ImageFormat::OpenExr;
    }
    if (starts_with(bytes, "qoif")) {
        return ImageFormat::Qoi;
    }
    if (starts_with(bytes, "farbfeld")) {
        return ImageFormat::Farbfeld;
    }
    if (starts_with(bytes, "8BPS")) {
        return ImageFormat::Psd;
    }
    return std::nullopt;
}

}  // namespace ui
