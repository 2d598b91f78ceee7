#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavrel::bench {

// The value after the last `name` among the arguments. Every argument is looked at and the others
// are passed over, so flags may come in any order.
std::optional<std::string_view> option_value(int argc, char** argv, std::string_view name);

// `--iterations N` of the per-operation benchmarks; 200,000 when not given.
std::uint64_t iterations_option(int argc, char** argv);

// Walks the arguments as `--name value` pairs, in order, handing each to
// `on_option(std::string_view name, const char* value)`, which returns false for a name it does not
// take. Returns that first name not taken; a lone last argument is passed over.
template <class OnOption>
std::optional<std::string_view> read_option_pairs(int argc, char** argv, OnOption&& on_option) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (!on_option(name, static_cast<const char*>(argv[i + 1]))) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace kavrel::bench
