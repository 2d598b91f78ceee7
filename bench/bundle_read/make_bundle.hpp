#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kavrel::bench {

// The benchmark's bundle, made once and kept in a cache folder.
struct BenchBundle {
    std::filesystem::path file;     // program bytes, compressed archive, trailer
    std::filesystem::path archive;  // the same archive bytes alone (one Zstandard frame)
    std::uint64_t file_size = 0;
    std::uint64_t archive_size = 0;
    std::uint64_t decoded_size = 0;  // the archive after decompression
    std::uint64_t entries = 0;
};

// Reuses the bundle in `cache` when it was made with the same recipe, else makes it: about 200 MiB
// of app files (generated text, the system's own binaries, incompressible data standing in for
// already-compressed media) compressed at `level` with every core.
std::expected<BenchBundle, std::string> ensure_bench_bundle(const std::filesystem::path& cache, int level);

}  // namespace kavrel::bench
