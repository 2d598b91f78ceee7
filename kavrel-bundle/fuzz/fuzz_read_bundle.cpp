// libFuzzer target for the bundle reader.
//
// Each input is read three ways: as a whole program file, and as an archive behind a valid trailer,
// once stored and once compressed. Random bytes almost never carry a matching SHA-256, so the
// wrapped forms are what reach the entry parser and the Zstandard decoder. Seed inputs are in
// read_bundle_seeds/ (remade by make_read_bundle_seeds.sh).
#include <cstddef>
#include <cstdint>

#include "kavrel-bundle/src/format/archive.hpp"

namespace {

using kavrel::bundle::Bytes;
using kavrel::bundle::ByteView;

// Small enough that a run stays fast and within libFuzzer's memory limit; the limit itself is
// exercised like any other.
constexpr std::uint64_t kFuzzDecodedLimit = 16ull << 20;

Bytes behind_trailer(ByteView archive, std::uint64_t flags) {
    Bytes file(archive.begin(), archive.end());
    const auto trailer = kavrel::bundle::make_trailer(archive, flags);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    // The input outlives the call, so the bundle may view it without an owner.
    static_cast<void>(
        kavrel::bundle::read_bundle(kavrel::bundle::SharedBytes(nullptr, input), kFuzzDecodedLimit));
    static_cast<void>(kavrel::bundle::read_bundle(behind_trailer(input, 0), kFuzzDecodedLimit));
    static_cast<void>(kavrel::bundle::read_bundle(behind_trailer(input, kavrel::bundle::kFlagCompressed),
                                                  kFuzzDecodedLimit));
    return 0;
}
