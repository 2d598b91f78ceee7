#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ui {

// Names one entity for its whole life: the slot it lives in and the slot's version at the time.
// Versions start at 1 and grow each time a slot is reused, so an id (and every handle carrying it)
// of a released entity never names the slot's next occupant. Version 0 means "no entity".
struct EntityId {
    std::uint32_t index = 0;
    std::uint32_t version = 0;

    constexpr bool is_none() const { return version == 0; }
    // The id as one number: version in the high half, index in the low half.
    constexpr std::uint64_t as_u64() const { return (std::uint64_t{version} << 32) | index; }
    static constexpr EntityId from_u64(std::uint64_t value) {
        return {static_cast<std::uint32_t>(value & 0xFFFFFFFFu), static_cast<std::uint32_t>(value >> 32)};
    }
    constexpr bool operator==(const EntityId&) const = default;
    constexpr auto operator<=>(const EntityId& other) const { return as_u64() <=> other.as_u64(); }
};

struct EntityIdHash {
    std::size_t operator()(EntityId id) const { return std::hash<std::uint64_t>{}(id.as_u64()); }
};

}  // namespace ui
