// libFuzzer target: any bytes given to the manifest reader. A failure must be one line of UTF-8;
// a manifest that reads must write back to a text that reads back equal.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/manifest.hpp"

namespace {

using kavrel::bundle::decode_utf8;
using kavrel::bundle::is_control_character;

bool is_one_line(std::string_view text) {
    while (!text.empty()) {
        const auto c = decode_utf8(text);
        if (!c || is_control_character(*c)) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto manifest = kavrel::bundle::parse_manifest(text);
    if (!manifest) {
        const auto* error = manifest.error().get<kavrel::bundle::InstallError::Manifest>();
        if (error == nullptr) {
            fail("not a manifest error", {});
        }
        if (!is_one_line(error->reason)) {
            fail("reason is not one line of text", error->reason);
        }
        return 0;
    }
    const std::string written = kavrel::bundle::write_manifest_toml(*manifest);
    const auto again = kavrel::bundle::parse_manifest(written);
    if (!again) {
        fail("written manifest doesn't read back", written);
    }
    if (*again != *manifest) {
        fail("written manifest reads back different", written);
    }
    return 0;
}
