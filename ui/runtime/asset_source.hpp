#pragma once

// Where an application's own resources come from: `AssetSource::load(path)` gives the bytes at a
// path, or none. Bytes built into the program are handed out as they are, never copied; a source
// that reads them from elsewhere keeps them alive in the result. Sources are immutable once made,
// so `load` may be called from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// Bytes of an asset: a view of static data, or of a buffer it shares ownership of.
class AssetBytes {
  public:
    // Static bytes (built into the program): viewed, not copied.
    static AssetBytes borrowed(std::span<const std::uint8_t> bytes) { return AssetBytes(bytes, nullptr); }
    static AssetBytes owned(std::vector<std::uint8_t> bytes) {
        auto buffer = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        return AssetBytes(*buffer, buffer);
    }

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

  private:
    AssetBytes(std::span<const std::uint8_t> bytes, std::shared_ptr<const std::vector<std::uint8_t>> owner)
        : bytes_(bytes), owner_(std::move(owner)) {}
    std::span<const std::uint8_t> bytes_;
    std::shared_ptr<const std::vector<std::uint8_t>> owner_;
};

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // The bytes at `path`, or none when there is no such asset. Any thread.
    virtual std::optional<AssetBytes> load(std::string_view path) const = 0;
};

// Assets built into the program (see cmake/KavrelEmbed.cmake): each path names static bytes.
class EmbeddedAssetSource final : public AssetSource {
  public:
    EmbeddedAssetSource() = default;
    explicit EmbeddedAssetSource(
        std::initializer_list<std::pair<std::string_view, std::span<const std::uint8_t>>> files) {
        for (const auto& [path, bytes] : files) {
            add(path, bytes);
        }
    }
    // A later file under the same path replaces the earlier one.
    void add(std::string_view path, std::span<const std::uint8_t> bytes) {
        files_.insert_or_assign(std::string(path), bytes);
    }
    std::optional<AssetBytes> load(std::string_view path) const override {
        const auto found = files_.find(path);
        if (found == files_.end()) {
            return std::nullopt;
        }
        return AssetBytes::borrowed(found->second);
    }

  private:
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> files_;
};

}  // namespace ui
