#include "bench/support/options.hpp"

#include <cstdlib>

namespace kavrel::bench {

std::optional<std::string_view> option_value(int argc, char** argv, std::string_view name) {
    std::optional<std::string_view> value;
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name) {
            value = argv[i + 1];
        }
    }
    return value;
}

std::uint64_t iterations_option(int argc, char** argv) {
    const auto value = option_value(argc, argv, "--iterations");
    // The view ends an argv string, so strtoull stops at its end.
    return value ? std::strtoull(value->data(), nullptr, 10) : 200'000;
}

}  // namespace kavrel::bench
