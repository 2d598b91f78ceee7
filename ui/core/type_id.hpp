#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace ui {

// The name of a type as the compiler spells it ("kavrel::setup::Setup"), known at compile time.
template <class T>
constexpr std::string_view type_name() {
    std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    const auto start = pretty.find(marker) + marker.size();
    const auto end = pretty.find_first_of(";]", start);
    return pretty.substr(start, end - start);
}

namespace detail {
struct TypeRecord {
    std::string_view name;
};
template <class T>
inline constexpr TypeRecord type_record{type_name<T>()};
}  // namespace detail

// Identity of a type within one program, with its name for messages. Keys globals, events and
// asset kinds without RTTI.
class TypeId {
  public:
    constexpr TypeId() = default;  // no type

    template <class T>
    static constexpr TypeId of() {
        return TypeId(&detail::type_record<T>);
    }

    constexpr std::string_view name() const { return record_ ? record_->name : std::string_view("<none>"); }
    constexpr bool operator==(const TypeId&) const = default;
    std::size_t hash() const { return std::hash<const void*>{}(record_); }

  private:
    constexpr explicit TypeId(const detail::TypeRecord* record) : record_(record) {}
    const detail::TypeRecord* record_ = nullptr;
};

struct TypeIdHash {
    std::size_t operator()(TypeId id) const { return id.hash(); }
};

}  // namespace ui
