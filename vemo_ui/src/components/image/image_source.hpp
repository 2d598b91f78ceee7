#pragma once

// Where a picture comes from: a URL, a file, an application resource, an entry of a provider, or
// bytes already in memory (the setup window's brand icon). An ImageSource is an immutable value
// behind one shared pointer, so copying it into a cache key or a closure never allocates; its hash
// is computed once, when it is made.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ui/image/image_format.hpp"
#include "ui/runtime/asset_source.hpp"
#include "ui/tasks/task.hpp"

namespace vemo_ui::components::image {

// Shared, immutable bytes.
using ImageBytes = ui::AssetBytes;

// Something that hands out the bytes of its entries by path (an archive, a virtual file system).
class ImageProvider {
  public:
    virtual ~ImageProvider() = default;
    // The bytes at `path`, or a text saying why there are none. The task runs on a background thread.
    virtual ui::Task<std::expected<ImageBytes, std::string>> load(std::string path) = 0;
};

// Bytes of a known format built into the program. Equal by id (their hash) and, should two hashes
// meet, by the bytes themselves.
struct EncodedImage {
    ui::ImageFormat format = ui::ImageFormat::Png;
    ImageBytes bytes = ImageBytes::borrowed({});
    std::uint64_t id = 0;

    static EncodedImage of(ui::ImageFormat format, ImageBytes bytes);
    bool operator==(const EncodedImage& other) const;
};

class ImageSource {
  public:
    struct Uri {
        std::string url;
        bool operator==(const Uri&) const = default;
    };
    struct File {
        std::filesystem::path path;
        bool operator==(const File&) const = default;
    };
    struct Embedded {
        std::string path;
        bool operator==(const Embedded&) const = default;
    };
    struct ProviderEntry {
        std::shared_ptr<ImageProvider> provider;
        std::string path;
        std::uint64_t size = 0;
        std::optional<std::chrono::system_clock::time_point> modified;
        // The same provider object, and equal path, size and modification time.
        bool operator==(const ProviderEntry&) const = default;
    };
    using Kind = std::variant<Uri, File, Embedded, ProviderEntry, EncodedImage>;

    // A caller's text: an absolute URL whose scheme has two letters or more ("https://…",
    // "data:…") is a Uri; anything else, "C:\a.png" among them, is a File.
    static ImageSource from_text(std::string_view text);
    static ImageSource uri(std::string url) { return ImageSource(Uri{std::move(url)}); }
    static ImageSource file(std::filesystem::path path) { return ImageSource(File{std::move(path)}); }
    static ImageSource embedded(std::string path) { return ImageSource(Embedded{std::move(path)}); }
    static ImageSource provider_entry(ProviderEntry entry) { return ImageSource(std::move(entry)); }
    static ImageSource encoded(EncodedImage image) { return ImageSource(std::move(image)); }

    const Kind& kind() const { return data_->kind; }
    std::uint64_t hash() const { return data_->hash; }
    // How the source is named in an error ("<path> is too large to preview").
    std::string display_name() const;

    bool operator==(const ImageSource& other) const {
        return data_ == other.data_ || (data_->hash == other.data_->hash && data_->kind == other.data_->kind);
    }

  private:
    struct Data {
        Kind kind;
        std::uint64_t hash = 0;
    };
    explicit ImageSource(Kind kind);
    std::shared_ptr<const Data> data_;
};

// True when `text` is an absolute URL whose scheme has at least two characters.
bool is_url(std::string_view text);

}  // namespace vemo_ui::components::image
