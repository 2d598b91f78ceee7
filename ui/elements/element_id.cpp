/*
 * Builds, hashes and prints element ids and the paths made of them. A path's hash is folded from
 * its ids in order, starting at 0, so it can be extended by one id or computed without building
 * the path, with equal results.
 */
#include "ui/elements/element_id.hpp"

#include <functional>

namespace ui {

namespace {
// The result depends on the order of the values, so a/b and b/a normally hash differently.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}
}  // namespace

ElementId ElementId::named_integer(std::string_view name, std::int64_t number) {
    ElementId id(name);
    id.kind_ = Kind::NamedInteger;
    id.number_ = number;
    return id;
}

ElementId ElementId::entity(EntityId entity) {
    ElementId id;
    id.kind_ = Kind::Entity;
    // The version goes in the high 32 bits and the index in the low ones: index 7 with version 1
    // is stored as 4294967303, which to_string splits back into "view-7v1".
    id.number_ = static_cast<std::int64_t>((std::uint64_t{entity.version} << 32) | entity.index);
    return id;
}

std::size_t ElementId::hash() const {
    // Seeding with the kind separates ids that share a number, such as an integer and an entity.
    std::size_t h = static_cast<std::size_t>(kind_);
    if (kind_ == Kind::Name || kind_ == Kind::NamedInteger) {
        h = mix(h, std::hash<std::string>{}(name_));
    }
    return mix(h, std::hash<std::int64_t>{}(number_));
}

std::string ElementId::to_string() const {
    switch (kind_) {
        case Kind::Name:
            return name_;
        case Kind::Integer:
            return std::to_string(number_);
        case Kind::NamedInteger:
            return name_ + "-" + std::to_string(number_);
        case Kind::Entity: {
            const auto bits = static_cast<std::uint64_t>(number_);
            return "view-" + std::to_string(bits & 0xFFFFFFFFu) + "v" + std::to_string(bits >> 32);
        }
    }
    return {};
}

GlobalElementId::GlobalElementId(std::vector<ElementId> path) : path_(std::move(path)) {
    hash_ = hash_of(path_);
}

std::size_t GlobalElementId::hash_of(std::span<const ElementId> path, const ElementId* last) {
    std::size_t hash = 0;
    for (const ElementId& id : path) {
        hash = mix(hash, id.hash());
    }
    return last != nullptr ? mix(hash, last->hash()) : hash;
}

GlobalElementId GlobalElementId::child(const ElementId& child) const {
    GlobalElementId result;
    result.path_.reserve(path_.size() + 1);
    result.path_ = path_;
    result.path_.push_back(child);
    // One more step on the stored hash gives what hash_of would return for the whole new path.
    result.hash_ = mix(hash_, child.hash());
    return result;
}

std::string GlobalElementId::to_string() const {
    std::string text;
    for (const ElementId& id : path_) {
        if (!text.empty()) {
            text += '/';
        }
        text += id.to_string();
    }
    return text;
}

}  // namespace ui
