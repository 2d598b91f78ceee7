/*
 * Gives image sources their identity and their names. from_text sorts a caller's text into a URL
 * or a file, and the constructor hashes the chosen kind once and freezes both behind a shared
 * pointer. Equality relies on that hash to reject quickly before it compares contents, so what
 * hash_kind mixes in must agree with what the kinds compare.
 */
#include "vemo_ui/src/components/image/image_source.hpp"

#include "ui/core/fnv1a.hpp"

#include <algorithm>
#include <cstring>

namespace vemo_ui::components::image {

namespace {

std::uint64_t hash_text(std::string_view text, std::uint64_t hash) {
    return ui::fnv1a_64(text, hash);
}

// Feeds the lowest byte first whatever the machine's byte order: 0x0102 goes in as 02, 01 and six
// zeros.
std::uint64_t hash_number(std::uint64_t value, std::uint64_t hash) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return ui::fnv1a_64(bytes, hash);
}

std::uint64_t hash_kind(const ImageSource::Kind& kind) {
    // The kind's index goes in first, so a URL and an embedded path with the same text start from
    // different hashes.
    std::uint64_t hash = hash_number(kind.index(), ui::kFnv1a64Offset);
    return std::visit(
        [hash](const auto& source) {
            using T = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<T, ImageSource::Uri>) {
                return hash_text(source.url, hash);
            } else if constexpr (std::is_same_v<T, ImageSource::File>) {
                // Hashes the path's native characters as raw bytes; the size is multiplied because
                // they are wider than one byte on Windows.
                return hash_text(
                    source.path.native().empty()
                        ? std::string_view()
                        : std::string_view(reinterpret_cast<const char*>(source.path.native().data()),
                                           source.path.native().size() * sizeof(source.path.native()[0])),
                    hash);
            } else if constexpr (std::is_same_v<T, ImageSource::Embedded>) {
                return hash_text(source.path, hash);
            } else if constexpr (std::is_same_v<T, ImageSource::ProviderEntry>) {
                // The provider counts by its address, so this hash holds only within one run.
                // `modified` is left out: entries that differ only there share a hash and are told
                // apart by ==.
                std::uint64_t h = hash_number(reinterpret_cast<std::uintptr_t>(source.provider.get()), hash);
                h = hash_text(source.path, h);
                return hash_number(source.size, h);
            } else {
                return hash_number(source.id, hash);
            }
        },
        kind);
}

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

}  // namespace

EncodedImage EncodedImage::of(ui::ImageFormat format, ImageBytes bytes) {
    // The id must be taken before `bytes` is moved from on the next line.
    const std::uint64_t id = ui::fnv1a_64(bytes.bytes());
    return EncodedImage{format, std::move(bytes), id};
}

bool EncodedImage::operator==(const EncodedImage& other) const {
    if (id != other.id || bytes.size() != other.bytes.size()) {
        return false;
    }
    const auto mine = bytes.bytes();
    const auto theirs = other.bytes.bytes();
    // Shared storage needs no comparison. Otherwise the sizes are known to match, which this form
    // of std::equal needs to stay within `theirs`.
    return mine.data() == theirs.data() || std::equal(mine.begin(), mine.end(), theirs.begin());
}

bool is_url(std::string_view text) {
    const std::size_t colon = text.find(':');
    // "C:\a.png" has its colon at 1 and fails; "https:" fails because nothing follows the colon.
    if (colon == std::string_view::npos || colon < 2 || colon + 1 >= text.size()) {
        return false;
    }
    const char first = text[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char);
}

ImageSource ImageSource::from_text(std::string_view text) {
    if (is_url(text)) {
        return uri(std::string(text));
    }
    // Going through char8_t makes the path read the text as UTF-8 and not in the system's narrow
    // encoding. A file name such as "notes:1" passes is_url and never gets here, while "./notes:1"
    // does.
    const std::u8string utf8(reinterpret_cast<const char8_t*>(text.data()), text.size());
    return file(std::filesystem::path(utf8));
}

ImageSource::ImageSource(Kind kind) {
    // Hashed before the next line moves `kind` away.
    const std::uint64_t hash = hash_kind(kind);
    data_ = std::make_shared<const Data>(Data{std::move(kind), hash});
}

std::string ImageSource::display_name() const {
    return std::visit(
        [](const auto& source) -> std::string {
            using T = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<T, Uri>) {
                return source.url;
            } else if constexpr (std::is_same_v<T, File>) {
                const std::u8string utf8 = source.path.u8string();
                return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
            } else if constexpr (std::is_same_v<T, Embedded> || std::is_same_v<T, ProviderEntry>) {
                return source.path;
            } else {
                return "the built-in " + std::string(ui::image_format_info(source.format).name) + " image";
            }
        },
        data_->kind);
}

}  // namespace vemo_ui::components::image
